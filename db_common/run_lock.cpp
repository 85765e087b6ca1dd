// One run per output database: the server lock on the name of the database, or of a table, that a
// run replaces, and the reader locks of a database or table that runs read while none rebuilds it.
#include "run_lock.h"

#include <mysql++/mysql++.h>

#include <algorithm>
#include <chrono>

#include "database_names.h"
#include "db_connect.h"
#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Takes the lock named `prefix` and the digest `digest_sql` (lock names are at most 64 characters
// and compared exactly), waiting kRunLockWaitSeconds at most.
bool claim(mysqlpp::Connection& conn, const std::string& prefix, const std::string& digest_sql) {
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult result =
      store_statement(query, "select get_lock(concat(" + sql_quote(conn, prefix) + ", " +
                                 digest_sql + "), " + std::to_string(kRunLockWaitSeconds) + ")");
  const mysqlpp::String& got = result.at(0).at(0);
  return !got.is_null() && std::string(got.data(), got.length()) == "1";
}

// The digest that names the locks of `table` of `database`: the database's digest has a fixed
// length, so no other pair of names gives the same text.
std::string table_digest_sql(mysqlpp::Connection& conn, const std::string& database,
                             const std::string& table) {
  const std::string folded = server_folded(conn, {database}).front();
  return "md5(concat(md5(" + sql_quote(conn, folded) + "), " + sql_quote(conn, table) + "))";
}

const char* const kTableLock = "quav table ";
const char* const kOutputLock = "quav output ";

// The name of reader lock `slot` (1 to kTableReaderLocks) of the database or table whose digest is
// `digest`.
std::string reader_lock_sql(mysqlpp::Connection& conn, int slot, const std::string& digest) {
  return "concat(" + sql_quote(conn, "quav reader " + std::to_string(slot) + " ") + ", " +
         digest + ")";
}

// One value of a select that returns one row.
std::string select_value(mysqlpp::Connection& conn, const std::string& expression) {
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult result = store_statement(query, "select " + expression);
  const FieldText field = field_text(result.at(0).at(0));
  return field ? std::string(*field) : std::string();
}

// The connection id of the session that holds the lock `name_sql`, or 0 when none does now.
long long lock_holder(mysqlpp::Connection& conn, const std::string& name_sql) {
  const std::string holder = select_value(conn, "is_used_lock(" + name_sql + ")");
  return parse_integer(holder).value_or(0);
}

void release(mysqlpp::Connection& conn, const std::string& name_sql) {
  select_value(conn, "release_lock(" + name_sql + ")");
}

// The locks of a database or table that one run rebuilds and others read: its own lock, named
// `own_prefix` followed by the digest; the mark of a rebuild's claim; and the reader locks. The
// digests of databases and of tables differ in what they digest, so their locks never meet.
struct SharedLocks {
  std::string own_prefix;
  std::string digest;  // SQL text of a fixed-length digest of the database or table

  std::string own(mysqlpp::Connection& conn) const {
    return "concat(" + sql_quote(conn, own_prefix) + ", " + digest + ")";
  }
  std::string rebuild_mark(mysqlpp::Connection& conn) const {
    return "concat(" + sql_quote(conn, "quav rebuild ") + ", " + digest + ")";
  }
  std::string reader(mysqlpp::Connection& conn, int slot) const {
    return reader_lock_sql(conn, slot, digest);
  }
};

SharedLocks database_locks(mysqlpp::Connection& conn, const std::string& database) {
  const std::string folded = server_folded(conn, {database}).front();
  return {kOutputLock, "md5(" + sql_quote(conn, folded) + ")"};
}

SharedLocks table_locks(mysqlpp::Connection& conn, const std::string& database,
                        const std::string& table) {
  return {kTableLock, table_digest_sql(conn, database, table)};
}

// The claim refused by another session that holds the own lock: a rebuild's when that session
// also holds the mark of one.
TableClaim own_lock_refusal(mysqlpp::Connection& conn, const SharedLocks& locks) {
  const long long holder = lock_holder(conn, locks.own(conn));
  const bool rebuild = holder != 0 && lock_holder(conn, locks.rebuild_mark(conn)) == holder;
  return {rebuild ? TableClaimState::kRebuilt : TableClaimState::kLocked, holder, "", 0};
}

TableClaim claim_to_rebuild(mysqlpp::Connection& conn, const SharedLocks& locks) {
  require_connected(conn);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLockWaitSeconds);
  if (!claim(conn, locks.own_prefix, locks.digest)) return own_lock_refusal(conn, locks);
  // Only the holder of the own lock takes the mark, so it is free; readers that find the own lock
  // held read it to tell a rebuild from another session.
  select_value(conn, "get_lock(" + locks.rebuild_mark(conn) + ", 0)");
  // No reader can take a reader lock from now on: each one takes the own lock first.
  for (int slot = 1; slot <= kTableReaderLocks; ++slot) {
    const std::string reader = locks.reader(conn, slot);
    if (lock_holder(conn, reader) == 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        deadline - std::chrono::steady_clock::now());
    if (select_value(conn, "get_lock(" + reader + ", " +
                               std::to_string(std::max<long long>(left.count(), 0)) + ")") ==
        "1") {
      release(conn, reader);
      continue;
    }
    const long long other = lock_holder(conn, reader);
    release(conn, locks.rebuild_mark(conn));
    release(conn, locks.own(conn));
    TableClaim refused;
    refused.state = TableClaimState::kRead;
    refused.other = other;
    return refused;
  }
  return {};
}

TableClaim claim_to_read(mysqlpp::Connection& conn, const SharedLocks& locks,
                         int run_connections) {
  require_connected(conn);
  const int readers = readers_admitted(conn, run_connections);
  if (!claim(conn, locks.own_prefix, locks.digest)) return own_lock_refusal(conn, locks);
  TableClaim claim_made;
  claim_made.state = TableClaimState::kTooManyReaders;
  claim_made.readers = readers;
  for (int slot = 1; slot <= readers; ++slot) {
    const std::string reader = locks.reader(conn, slot);
    if (select_value(conn, "get_lock(" + reader + ", 0)") == "1") {
      claim_made = TableClaim{};
      claim_made.reader_lock = select_value(conn, reader);
      break;
    }
  }
  release(conn, locks.own(conn));
  return claim_made;
}

}  // namespace

int readers_admitted(mysqlpp::Connection& conn, int run_connections) {
  // The session value of max_user_connections is the user's own limit where its account has one,
  // else the server's for every user; 0 is none.
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult limits =
      store_statement(query, "select @@max_connections, @@session.max_user_connections");
  long long connections = integer_field(field_text(limits.at(0).at(0)), "max_connections");
  const long long per_user =
      integer_field(field_text(limits.at(0).at(1)), "max_user_connections");
  if (per_user > 0) connections = std::min(connections, per_user);
  const long long runs = connections / std::max(run_connections, 1);
  return static_cast<int>(std::clamp<long long>(runs, 1, kTableReaderLocks));
}

bool claim_output_database(mysqlpp::Connection& conn, const std::string& name) {
  require_connected(conn);
  const SharedLocks locks = database_locks(conn, name);
  return claim(conn, locks.own_prefix, locks.digest);
}

bool claim_output_table(mysqlpp::Connection& conn, const std::string& database,
                        const std::string& table) {
  require_connected(conn);
  return claim(conn, kTableLock, table_digest_sql(conn, database, table));
}

TableClaim claim_table_to_rebuild(mysqlpp::Connection& conn, const std::string& database,
                                  const std::string& table) {
  require_connected(conn);
  return claim_to_rebuild(conn, table_locks(conn, database, table));
}

TableClaim claim_table_to_read(mysqlpp::Connection& conn, const std::string& database,
                               const std::string& table, int run_connections) {
  require_connected(conn);
  return claim_to_read(conn, table_locks(conn, database, table), run_connections);
}

TableClaim claim_database_to_rebuild(mysqlpp::Connection& conn, const std::string& database) {
  require_connected(conn);
  TableClaim made = claim_to_rebuild(conn, database_locks(conn, database));
  made.of_database = true;
  return made;
}

TableClaim claim_database_to_read(mysqlpp::Connection& conn, const std::string& database,
                                  int run_connections) {
  require_connected(conn);
  TableClaim made = claim_to_read(conn, database_locks(conn, database), run_connections);
  made.of_database = true;
  return made;
}

TableClaim output_database_refusal(mysqlpp::Connection& conn, const std::string& name) {
  require_connected(conn);
  TableClaim refused = own_lock_refusal(conn, database_locks(conn, name));
  refused.of_database = true;
  return refused;
}

std::string claim_holder(const TableClaim& refused) {
  if (refused.other == 0) return "held by another session, which has let it go since";
  const std::string connection = "server connection " + std::to_string(refused.other);
  switch (refused.state) {
    case TableClaimState::kRebuilt:
      // hh_risk and hh_metrics mark the databases they replace so, and hh_risk the per_results
      // it rebuilds.
      return "claimed by " + connection + " (as a run that " +
             (refused.of_database ? "replaces" : "rebuilds") + " it claims it)";
    case TableClaimState::kRead:
      return "claimed for reading by " + connection + " (as an hh_metrics run claims it)";
    case TableClaimState::kLocked:
      // The lock of the name alone: Verdance's claim on its output database; no run takes a
      // table's so.
      return "locked by " + connection +
             (refused.of_database ? " (as a Verdance run locks its output database)"
                                  : " (not as a run claims it)");
    default:
      return "";
  }
}

void give_back_table_claim(mysqlpp::Connection& conn, TableClaim& held) {
  if (held.state != TableClaimState::kHeld || held.reader_lock.empty()) return;
  if (conn.connected()) release(conn, sql_quote(conn, held.reader_lock));
  held.reader_lock.clear();
}

}  // namespace quav
