// The connections a run holds at once, opened before it replaces anything and lent to its steps.
#include "connection_reserve.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "bulk_insert.h"

namespace quav {

namespace {

// Where a connection of the reserve waits between steps: a database that holds none of the run's
// tables, which every user may use, so that a statement that names a table without its database
// fails there rather than meeting the table of the step before.
const char* const kIdleDatabase = "information_schema";

struct PooledConnection {
  std::unique_ptr<mysqlpp::Connection> conn;
  bool lent = false;
};

struct PooledHandle {
  MYSQL* mysql = nullptr;
  LentHandle::Kind kind = LentHandle::Kind::kBulk;
  bool lent = false;
};

// The reserve of this process's run. A program is one run and starts no thread.
struct Reserve {
  std::vector<PooledConnection> connections;
  std::vector<PooledHandle> handles;
  std::vector<mysqlpp::Connection*> program;  // the program's own, attached by connect_to

  ~Reserve() { close(); }
  void close() {
    for (PooledHandle& h : handles) mysql_close(h.mysql);
    handles.clear();
    connections.clear();
    program.clear();
  }
};

Reserve& the_reserve() {
  static Reserve reserve;
  return reserve;
}

// ---- a handle's local infile, refused between the steps that load rows ----

int refuse_init(void** handle, const char*, void*) {
  *handle = nullptr;
  return 1;
}
int refuse_read(void*, char*, unsigned int) { return -1; }
void refuse_end(void*) {}
int refuse_error(void*, char* buffer, unsigned int size) {
  std::snprintf(buffer, size, "no file is read on this connection");
  return CR_UNKNOWN_ERROR;
}

// A handle that loads rows takes the server's request for a file from its loader alone: between
// loads the request is refused, whatever the server asks.
void refuse_files(MYSQL* mysql) {
  mysql_set_local_infile_handler(mysql, refuse_init, refuse_read, refuse_end, refuse_error,
                                 nullptr);
}

// A handle of `kind`, not connected yet; null when the client library has no memory for one.
MYSQL* unconnected_handle(LentHandle::Kind kind) {
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql != nullptr && kind == LentHandle::Kind::kInfile) {
    // Asked for when the connection is made: the option files, read then, have the last word.
    const unsigned int on = 1;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &on);
  }
  return mysql;
}

// A connection the server refused, and why.
struct Refusal {
  std::string text;
  int errnum = 0;
};

// A handle made as connect_nonblocking makes one, attached to `database`; null, with `refusal`
// set, when it cannot be made.
MYSQL* new_handle(LentHandle::Kind kind, const DbCredentials& credentials,
                  const std::string& database, Refusal& refusal) {
  MYSQL* mysql = unconnected_handle(kind);
  if (mysql == nullptr) {
    refusal = {"Out of memory making a database connection", 0};
    return nullptr;
  }
  if (!connect_nonblocking(mysql, credentials, database)) {
    refusal = {mysql_error(mysql), static_cast<int>(mysql_errno(mysql))};
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

// Connects `conn` as connect_to does, attached to `database`; false, with `refusal` set, when the
// server refuses it.
bool connected(mysqlpp::Connection& conn, const DbCredentials& credentials,
               const std::string& database, Refusal& refusal) {
  try {
    connect_to(conn, credentials, database);
  } catch (const mysqlpp::ConnectionFailed& e) {
    refusal = {e.what(), e.errnum()};
    return false;
  } catch (const mysqlpp::Exception& e) {
    refusal = {e.what(), 0};
    return false;
  }
  return true;
}

// Whether the server refused a connection for its count of connections: the server's
// max_connections, or the user's max_user_connections (of the server, or of its account).
bool refused_for_count(int errnum) {
  return errnum == ER_CON_COUNT_ERROR || errnum == ER_TOO_MANY_USER_CONNECTIONS ||
         errnum == ER_USER_LIMIT_REACHED;
}

// A session the run has just closed (a check's, before the reserve) is counted by the server
// until it has ended it, a moment after the client has gone: a connection refused for the count
// is asked for again until this long after the reserve began.
constexpr std::chrono::milliseconds kCountedSessionsEnd{2000};
constexpr std::chrono::milliseconds kAskAgainAfter{50};

// What a step left on a session, taken away: an open transaction rolled back, the session
// attached to the idle database. False when the session cannot take a statement (lost, or a
// result left unread).
bool cleaned(mysqlpp::Connection& conn) {
  if (!conn.connected()) return false;
  try {
    conn.query().exec("rollback");
    conn.select_db(kIdleDatabase);
  } catch (const mysqlpp::Exception&) {
    return false;
  }
  return true;
}

bool cleaned(MYSQL* mysql, LentHandle::Kind kind) {
  if (kind == LentHandle::Kind::kInfile) refuse_files(mysql);
  return mysql_query(mysql, "rollback") == 0 && mysql_select_db(mysql, kIdleDatabase) == 0;
}

std::string ordinal(int n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// The opening of a reserve: each connection asked of the server in turn, one refused for the
// server's count asked for again until kCountedSessionsEnd after the opening began; on the first
// refusal everything opened here is closed again.
class ReserveOpening {
 public:
  ReserveOpening(const DbCredentials& credentials, Reserve& reserve, int needed)
      : credentials_(credentials), reserve_(reserve), needed_(needed) {}

  // The program's own connections, those not connected yet connected here.
  bool add_program(const std::vector<mysqlpp::Connection*>& program) {
    for (mysqlpp::Connection* conn : program) {
      if (!conn->connected()) {
        if (!obtain([&](Refusal& r) { return connected(*conn, credentials_, "", r); })) {
          return false;
        }
        connected_here_.push_back(conn);
      } else {
        ++given_;
      }
      reserve_.program.push_back(conn);
    }
    return true;
  }

  bool add_connections(int count) {
    for (int i = 0; i < count; ++i) {
      auto made = std::make_unique<mysqlpp::Connection>(true);
      if (!obtain([&](Refusal& r) { return connected(*made, credentials_, kIdleDatabase, r); })) {
        return false;
      }
      reserve_.connections.push_back({std::move(made), false});
    }
    return true;
  }

  bool add_handles(LentHandle::Kind kind, int count) {
    for (int i = 0; i < count; ++i) {
      MYSQL* mysql = nullptr;
      if (!obtain([&](Refusal& r) {
            mysql = new_handle(kind, credentials_, kIdleDatabase, r);
            return mysql != nullptr;
          })) {
        return false;
      }
      if (kind == LentHandle::Kind::kInfile) refuse_files(mysql);
      if (kind == LentHandle::Kind::kBulk && i == 0) bulk_offered_ = bulk_execution_offered(mysql);
      reserve_.handles.push_back({mysql, kind, false});
    }
    return true;
  }

  // Whether the server offers bulk execution, as the first bulk handle found.
  bool bulk_offered() const { return bulk_offered_; }
  void need_more(int count) { needed_ += count; }

  // Closes what was opened here, and says why.
  std::string refused() {
    close_connection_reserve();
    for (mysqlpp::Connection* conn : connected_here_) conn->disconnect();
    return "The run needs " + std::to_string(needed_) +
           " connections to the server at once, and the server refused the " +
           ordinal(given_ + 1) + ": " + refusal_.text + ".";
  }

 private:
  // Makes a connection with `make` (true when made), asked for again while the server refuses it
  // for its count and the deadline has not passed.
  bool obtain(const std::function<bool(Refusal&)>& make) {
    while (!make(refusal_)) {
      if (!refused_for_count(refusal_.errnum) || std::chrono::steady_clock::now() >= deadline_) {
        return false;
      }
      std::this_thread::sleep_for(kAskAgainAfter);
    }
    ++given_;
    return true;
  }

  const DbCredentials& credentials_;
  Reserve& reserve_;
  int needed_;
  int given_ = 0;
  bool bulk_offered_ = true;
  Refusal refusal_;
  std::vector<mysqlpp::Connection*> connected_here_;
  const std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + kCountedSessionsEnd;
};

}  // namespace

std::string open_connection_reserve(const DbCredentials& credentials, const ReserveSize& size,
                                    const std::vector<mysqlpp::Connection*>& program) {
  close_connection_reserve();
  ReserveOpening opening(credentials, the_reserve(),
                         run_connections(static_cast<int>(program.size()), size));
  if (!opening.add_program(program) || !opening.add_connections(size.connections) ||
      !opening.add_handles(LentHandle::Kind::kBulk, size.bulk_handles) ||
      !opening.add_handles(LentHandle::Kind::kInfile, size.infile_handles)) {
    return opening.refused();
  }
  if (size.bulk_handles > 0 && !opening.bulk_offered()) {
    opening.need_more(size.connections_without_bulk);
    if (!opening.add_connections(size.connections_without_bulk)) return opening.refused();
  }
  return "";
}

void close_connection_reserve() { the_reserve().close(); }

bool attach_reserved(mysqlpp::Connection& conn, const std::string& database) {
  Reserve& reserve = the_reserve();
  const bool reserved =
      std::find(reserve.program.begin(), reserve.program.end(), &conn) != reserve.program.end() ||
      std::any_of(reserve.connections.begin(), reserve.connections.end(),
                  [&](const PooledConnection& p) { return p.conn.get() == &conn; });
  if (!reserved || !conn.connected()) return false;
  conn.select_db(database.empty() ? kIdleDatabase : database);
  return true;
}

// ---- LentConnection ----

LentConnection::LentConnection() = default;

LentConnection::LentConnection(const mysqlpp::Connection& like) : like_(&like) {}

LentConnection::~LentConnection() { give_back(); }

mysqlpp::Connection& LentConnection::get() {
  if (lent_ != nullptr) return *lent_;
  if (own_) return *own_;
  for (PooledConnection& pooled : the_reserve().connections) {
    if (pooled.lent) continue;
    pooled.lent = true;
    lent_ = pooled.conn.get();
    return *lent_;
  }
  own_ = like_ != nullptr ? std::make_unique<mysqlpp::Connection>(*like_)
                          : std::make_unique<mysqlpp::Connection>(true);
  return *own_;
}

void LentConnection::give_back() {
  own_.reset();
  if (lent_ == nullptr) return;
  std::vector<PooledConnection>& pool = the_reserve().connections;
  const auto at = std::find_if(pool.begin(), pool.end(), [&](const PooledConnection& p) {
    return p.conn.get() == lent_;
  });
  lent_ = nullptr;
  if (at == pool.end()) return;
  if (cleaned(*at->conn)) {
    at->lent = false;
  } else {
    pool.erase(at);
  }
}

// ---- LentHandle ----

LentHandle::~LentHandle() { give_back(); }

bool LentHandle::open(Kind kind, const DbCredentials& credentials, const std::string& database) {
  give_back();
  for (PooledHandle& pooled : the_reserve().handles) {
    if (pooled.lent || pooled.kind != kind) continue;
    pooled.lent = true;
    mysql_ = pooled.mysql;
    lent_ = true;
    return mysql_select_db(mysql_, database.empty() ? kIdleDatabase : database.c_str()) == 0;
  }
  mysql_ = unconnected_handle(kind);
  return mysql_ != nullptr && connect_nonblocking(mysql_, credentials, database);
}

void LentHandle::discard() {
  if (lent_) {
    std::vector<PooledHandle>& pool = the_reserve().handles;
    const auto at = std::find_if(pool.begin(), pool.end(),
                                 [&](const PooledHandle& p) { return p.mysql == mysql_; });
    if (at != pool.end()) pool.erase(at);
    lent_ = false;
  }
  if (mysql_ != nullptr) mysql_close(mysql_);
  mysql_ = nullptr;
}

void LentHandle::give_back() {
  if (!lent_) {
    discard();
    return;
  }
  std::vector<PooledHandle>& pool = the_reserve().handles;
  const auto at = std::find_if(pool.begin(), pool.end(),
                               [&](const PooledHandle& p) { return p.mysql == mysql_; });
  if (at != pool.end() && cleaned(at->mysql, at->kind)) {
    at->lent = false;
    lent_ = false;
    mysql_ = nullptr;
    return;
  }
  discard();
}

}  // namespace quav
