// Output rows of the calculators and the report of a failure part way.
#include "output_rows.h"

#include <iostream>
#include <optional>

#include "population_failure.h"

namespace quav {

namespace {

void print_write_failure(const StopMessages& messages, const char* error) {
  std::cerr << messages.write << error << std::endl;
  if (!messages.write_note.empty()) std::cerr << messages.write_note << std::endl;
}

}  // namespace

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

int report_stop(const std::exception& e, const std::vector<PendingRows*>& tables,
                const StopMessages& messages) {
  for (const PendingRows* t : tables) {
    if (t->failed()) {
      print_write_failure(messages, e.what());
      return 1;
    }
  }
  std::optional<std::string> lost;  // the error of a send that failed too
  for (PendingRows* t : tables) {
    try {
      t->flush();
    } catch (const mysqlpp::Exception& w) {
      lost = w.what();
      break;
    }
  }
  // A refused population read carries its whole message; the read under way is another.
  const bool population = dynamic_cast<const PopulationReadFailure*>(&e) != nullptr;
  std::cerr << (population ? "" : messages.read) << e.what() << std::endl;
  if (lost) print_write_failure(messages, lost->c_str());
  return 1;
}

}  // namespace quav
