// The connections a run holds at once, obtained before it replaces anything: a server whose
// connections cannot serve the run (its max_connections, the user's max_user_connections) refuses
// it while every previous output is as it was, rather than a step in mid-run. The steps borrow
// the reserve's connections instead of connecting, and give each back clean.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db_connect.h"

namespace mysqlpp { class Connection; }
typedef struct st_mysql MYSQL;

namespace quav {

// What the steps of a run hold at once at most, by kind, beside the program's own connections.
struct ReserveSize {
  int connections = 0;     // the wrapper's connections, lent as LentConnection
  int bulk_handles = 0;    // client library handles for bulk execution (LentHandle::kBulk)
  int infile_handles = 0;  // handles that load rows through local infile (LentHandle::kInfile)
  // Further wrapper connections where the server offers no bulk execution (a MySQL server), for
  // a writer that then sends statements on a connection of its own instead.
  int connections_without_bulk = 0;
};

// Opens the reserve of the run of this process (its programs run one run each, and start no
// thread): `size`, each connection made as connect_to makes one and each handle as
// connect_nonblocking does, attached to no database; and the program's own connections
// `program` that are not connected yet, each of which a control-file line connects after the
// drop (connect_to then attaches it on the session made here, rather than connecting anew). A
// reserve opened before is closed first. Returns an empty text, or why the server cannot serve
// the run: "The run needs 10 connections to the server at once, and the server refused the 8th:
// Too many connections." (the program's connections in `program` that are open count among
// them); what it opened is then closed again.
std::string open_connection_reserve(const DbCredentials& credentials, const ReserveSize& size,
                                    const std::vector<mysqlpp::Connection*>& program);

// Closes the reserve's own connections and lets go of the program's; every lent one must have
// been given back. For a test that opened one.
void close_connection_reserve();

// The number of connections the run needs at once: `program` of the program's own and `size`
// (where the server offers bulk execution, as a MariaDB server does).
constexpr int run_connections(int program, const ReserveSize& size) {
  return program + size.connections + size.bulk_handles + size.infile_handles;
}

// Called by connect_to first: when `conn` is one of the reserve's connections, lent or held for a
// line of the control file, and its session is open, attaches it to `database` on that session
// (to information_schema for none, a database that holds none of the run's tables) and returns
// true; raises the wrapper's exception as a connection refused that database would. False for
// any other connection, which connect_to connects anew.
bool attach_reserved(mysqlpp::Connection& conn, const std::string& database);

// A connection for a step, from its first use to the end of the object (or give_back()): one of
// the run's reserve while it has one free, else one of its own, unconnected (or, when made `like`
// another, connected with that one's parameters), as steps made before a reserve existed: in a
// test of a step, in the checks before the reserve is opened, or for a step the reserve's size
// does not count, which then connects in mid-run. connect_to attaches a lent connection on its
// session. A lent connection is given back clean: its transaction, if one is open, rolled back
// (a step commits what it keeps), attached to information_schema; a step that makes a temporary
// table or changes a session setting on one undoes it first. One whose session was lost, or that
// cannot be cleaned (a result left unread), is closed, and the reserve has one fewer.
class LentConnection {
 public:
  LentConnection();
  explicit LentConnection(const mysqlpp::Connection& like);
  ~LentConnection();
  LentConnection(const LentConnection&) = delete;
  LentConnection& operator=(const LentConnection&) = delete;

  mysqlpp::Connection& get();
  operator mysqlpp::Connection&() { return get(); }
  mysqlpp::Connection* operator->() { return &get(); }

  // Gives the connection back, or closes one of its own, before the object ends; a later use
  // borrows anew.
  void give_back();

 private:
  const mysqlpp::Connection* like_ = nullptr;
  mysqlpp::Connection* lent_ = nullptr;  // the reserve's
  std::unique_ptr<mysqlpp::Connection> own_;
};

// A handle of the client library for a step, with its non-blocking calls: one of the reserve's
// while it has one of the kind free, else one of its own, made then. Given back as a
// LentConnection is, unless discard() closed it first.
class LentHandle {
 public:
  enum class Kind {
    kBulk,    // bulk execution of a prepared insert
    kInfile,  // rows loaded through local infile, which is asked for when it connects
  };

  LentHandle() = default;
  ~LentHandle();
  LentHandle(const LentHandle&) = delete;
  LentHandle& operator=(const LentHandle&) = delete;

  // Attaches a handle of `kind` to `database`: the reserve's, or one made then as
  // connect_nonblocking makes one. False when none can be had: mysql_error(get()) says why, or
  // get() is null when the client library had no memory for one.
  bool open(Kind kind, const DbCredentials& credentials, const std::string& database);
  MYSQL* get() const { return mysql_; }
  explicit operator bool() const { return mysql_ != nullptr; }

  // Gives the handle back, or closes one of its own, before the object ends.
  void give_back();
  // Closes the handle rather than giving it back: for one left in the middle of a statement.
  void discard();

 private:
  MYSQL* mysql_ = nullptr;
  bool lent_ = false;
};

}  // namespace quav
