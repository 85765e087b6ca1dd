// Rows loaded into a table through the client library's local-infile handler on a connection of
// their own, without waiting for the server.
#include "infile_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <errmsg.h>
#include <poll.h>
#include <vector>

#include "lock_wait.h"

namespace quav {

InfileLoad::~InfileLoad() {
  // A connection in the middle of a load takes no further statement.
  if (busy()) handle_.discard();
}

bool InfileLoad::open(const DbCredentials& credentials, const std::string& database) {
  // When the handle cannot be opened it is handed back at once, so the object holds no connection
  // and open() reports false.
  if (!handle_.open(LentHandle::Kind::kInfile, credentials, database)) {
    handle_.give_back();
    return false;
  }
  mysql_ = handle_.get();
  // The four static callbacks receive `this` as their user data: infile_init passes it on as the
  // handle, and infile_read uses that handle to reach data_ and sent_.
  mysql_set_local_infile_handler(mysql_, infile_init, infile_read, infile_end, infile_error, this);
  return true;
}

void InfileLoad::start(const std::string& statement, const std::string& data) {
  data_ = &data;
  statement_ = statement;
  // sent_ and result_ are reset so that each load streams `data` from its first byte and reports
  // only its own outcome.
  sent_ = 0;
  result_ = 0;
  // The returned MYSQL_WAIT_* flags are what busy() tests: 0 means the statement finished at once
  // and result_ already holds its outcome.
  wait_ = mysql_real_query_start(&result_, mysql_, statement.data(), statement.size());
}

int InfileLoad::socket() const { return static_cast<int>(mysql_get_socket(mysql_)); }

short InfileLoad::wanted_events() const {
  short events = 0;
  if (wait_ & MYSQL_WAIT_READ) events |= POLLIN;
  if (wait_ & MYSQL_WAIT_WRITE) events |= POLLOUT;
  if (wait_ & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
  return events;
}

void InfileLoad::resume(short ready_events) {
  int status = 0;
  // A hang-up or error is reported as both readable and writable, so the library meets the failure
  // on its next call and does not go on waiting for an event that will never come.
  if (ready_events & (POLLIN | POLLHUP | POLLERR)) status |= MYSQL_WAIT_READ;
  if (ready_events & (POLLOUT | POLLHUP | POLLERR)) status |= MYSQL_WAIT_WRITE;
  if (ready_events & POLLPRI) status |= MYSQL_WAIT_EXCEPT;
  // No ready events means poll() ran out of time, so the library is told of a timeout and can end
  // the load by its own rule.
  if (status == 0) status = MYSQL_WAIT_TIMEOUT;
  wait_ = mysql_real_query_cont(&result_, mysql_, status);
}

int InfileLoad::timeout_ms() const {
  // -1 is poll()'s value for waiting without limit, so progress() can pass this value on as it is.
  return (wait_ & MYSQL_WAIT_TIMEOUT) ? static_cast<int>(mysql_get_timeout_value_ms(mysql_)) : -1;
}

unsigned int InfileLoad::error_number() const { return mysql_errno(mysql_); }
std::string InfileLoad::error_text() const {
  return lock_wait_text(mysql_error(mysql_), static_cast<int>(mysql_errno(mysql_)), statement_);
}
unsigned long long InfileLoad::rows() const { return mysql_affected_rows(mysql_); }
unsigned int InfileLoad::warnings() const { return mysql_warning_count(mysql_); }

bool InfileLoad::execute(const std::string& statement) {
  statement_ = statement;
  if (mysql_real_query(mysql_, statement.data(), statement.size()) != 0) return false;
  // Any result set is read and freed; the connection can take another statement only after that.
  if (MYSQL_RES* result = mysql_store_result(mysql_)) mysql_free_result(result);
  return true;
}

// ---- the infile handler: the rows in memory stand for the file ----

int InfileLoad::infile_init(void** handle, const char*, void* self) {
  *handle = self;
  return 0;
}

int InfileLoad::infile_read(void* handle, char* buffer, unsigned int size) {
  auto* self = static_cast<InfileLoad*>(handle);
  // n never exceeds what is left. For 10000 bytes and a 4096-byte buffer the calls return 4096,
  // 4096, 1808 and then 0, and that 0 tells the library the "file" has ended.
  const std::size_t n = std::min<std::size_t>(size, self->data_->size() - self->sent_);
  std::memcpy(buffer, self->data_->data() + self->sent_, n);
  self->sent_ += n;
  return static_cast<int>(n);
}

void InfileLoad::infile_end(void*) {}

int InfileLoad::infile_error(void*, char* buffer, unsigned int size) {
  std::snprintf(buffer, size, "the rows in memory could not be read");
  // The library asks for this text when a callback reports failure; infile_init always returns 0,
  // and infile_read never returns a negative count.
  return CR_UNKNOWN_ERROR;
}

void progress(InfileLoad* const* loads, int count, bool wait) {
  std::vector<pollfd> fds;
  std::vector<InfileLoad*> waiting;
  // A timeout of 0 makes poll() only check which sockets are ready, without blocking.
  int timeout = wait ? -1 : 0;
  for (int i = 0; i < count; ++i) {
    if (!loads[i]->busy()) continue;
    fds.push_back({loads[i]->socket(), loads[i]->wanted_events(), 0});
    waiting.push_back(loads[i]);
    // A read or write timeout from the option files: the load must hear when it runs out.
    const int own = loads[i]->timeout_ms();
    // The smallest limit among the busy loads wins: with limits of 30000 ms and 5000 ms, poll()
    // waits at most 5000 ms.
    if (wait && own >= 0 && (timeout < 0 || own < timeout)) timeout = own;
  }
  if (fds.empty()) return;
  const int ready = poll(fds.data(), fds.size(), timeout);
  // No load is resumed here, so each one keeps the wait flags it had before this call.
  if (ready < 0) return;  // a signal: the caller asks again
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // When a waiting poll() times out, every load that has its own limit is resumed with no
    // events, which resume() turns into MYSQL_WAIT_TIMEOUT; loads without a limit stay as they
    // are.
    if (fds[i].revents != 0 || (wait && ready == 0 && waiting[i]->timeout_ms() >= 0)) {
      waiting[i]->resume(fds[i].revents);
    }
  }
}

}  // namespace quav
