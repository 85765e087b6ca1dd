// Rows loaded into a table through the client library's local-infile handler on a connection of
// their own, without waiting for the server: the program goes on with its work (or starts a load
// on another connection) while the server takes the rows in.
#pragma once

#include <mysql.h>
#include <string>

#include "connection_reserve.h"
#include "db_connect.h"

namespace quav {

class InfileLoad {
 public:
  InfileLoad() = default;
  ~InfileLoad();
  // The client library keeps a pointer to the object for its infile handler.
  InfileLoad(const InfileLoad&) = delete;
  InfileLoad& operator=(const InfileLoad&) = delete;

  // Connects to `database`: the run's reserve lends a connection, else it is made the way every
  // connection of the programs is made (default host, the client section of the option files
  // read). Local infile is asked for, but an option file may refuse it, as the server may: a load
  // then fails with the refusal. Returns false when no connection can be had.
  bool open(const DbCredentials& credentials, const std::string& database);

  // Starts `statement` (a "load data local infile" statement) with `data` standing for the file,
  // whatever name the statement or the server gives it: no file is ever read. `data` must stay as
  // it is until the load is finished.
  void start(const std::string& statement, const std::string& data);
  bool busy() const { return wait_ != 0; }
  // The socket and the events the load waits for, for poll(); and the load moved on by them.
  int socket() const;
  short wanted_events() const;
  void resume(short ready_events);
  // How long the load may wait before it must hear that time ran out; -1 when it has no limit.
  int timeout_ms() const;

  // The outcome of the last load, once it is no longer busy.
  bool failed() const { return result_ != 0; }
  unsigned int error_number() const;
  // The server's text, naming the statement when it gave up waiting for a lock.
  std::string error_text() const;
  unsigned long long rows() const;
  unsigned int warnings() const;

  // Runs a statement and waits for it. Returns false on failure (error_text() then tells).
  bool execute(const std::string& statement);

 private:
  static int infile_init(void** handle, const char* file_name, void* self);
  static int infile_read(void* handle, char* buffer, unsigned int size);
  static void infile_end(void* handle);
  static int infile_error(void* handle, char* buffer, unsigned int size);

  LentHandle handle_;
  MYSQL* mysql_ = nullptr;  // handle_'s
  const std::string* data_ = nullptr;
  std::string statement_;  // the last one started or run, for error_text()
  std::size_t sent_ = 0;
  int wait_ = 0;    // MYSQL_WAIT_* flags of the load in progress, 0 when none is
  int result_ = 0;  // of the last load: 0 success
};

// Moves on each busy load that can move on: with `wait`, after waiting until one can (or until a
// timeout of its own runs out); without, only those that can at once.
void progress(InfileLoad* const* loads, int count, bool wait);

}  // namespace quav
