// Output rows of the calculators and the report of a failure part way.
#include "output_rows.h"

#include <iostream>

namespace quav {

namespace {

// Prints the write message with the error, then the note only when one is given.
void print_write_failure(const StopMessages& messages, const char* error) {
  std::cerr << messages.write << error << std::endl;
  if (!messages.write_note.empty()) std::cerr << messages.write_note << std::endl;
}

}  // namespace

// failed_ is set before rethrowing so report_stop can tell a write failure from a read failure.
void OutputRows::add(const std::string& tuple) {
  try {
    rows_.add(tuple);
  } catch (const mysqlpp::Exception&) {
    failed_ = true;
    throw;
  }
}

void OutputRows::flush() {
  try {
    rows_.flush();
  } catch (const mysqlpp::Exception&) {
    failed_ = true;
    throw;
  }
}

// If any table already failed to write, only that failure is reported. Otherwise each table's
// pending rows are flushed in order, stopping at the first failed flush. The read error is then
// printed, followed by any flush error. The function returns 1 in every case.
int report_stop(const std::exception& e, const std::vector<OutputRows*>& tables,
                const StopMessages& messages) {
  for (const OutputRows* t : tables) {
    if (t->failed()) {
      print_write_failure(messages, e.what());
      return 1;
    }
  }
  bool sent = true;
  std::string lost;  // the error of the send that failed
  for (OutputRows* t : tables) {
    try {
      t->flush();
    } catch (const mysqlpp::Exception& w) {
      sent = false;
      lost = w.what();
      break;
    }
  }
  std::cerr << messages.read << e.what() << std::endl;
  if (!sent) print_write_failure(messages, lost.c_str());
  return 1;
}

}  // namespace quav
