// What the cancer calculator tests share: a small study loaded into scratch databases (results,
// microenvironmental, chemical properties, Ombrel population and residency percentile databases),
// a run object set up on a fresh risk metrics database with chosen options, and its driver run
// with standard error captured.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db_support.h"
#include "metrics_generator.h"

namespace quav::cancer_testing {

using Rows = std::vector<std::vector<std::string>>;
using Options = std::map<std::string, std::string>;

// One set-up and driver run on its own risk metrics database.
struct CancerRun {
  std::unique_ptr<quav::testing::ScratchDb> metrics;
  std::unique_ptr<MetricsGenerator> run;
  int setup_status = -1;
  int status = -1;  // the driver's
  std::string err;  // everything both printed

  Rows rows(const std::string& sql) { return quav::testing::query_rows(metrics->conn(), sql); }
  std::string value(const std::string& sql) {
    return quav::testing::query_value(metrics->conn(), sql);
  }
  // Whether the risk metrics database holds the table (as the server compares names).
  bool table_exists(const std::string& name);
};

enum class Model { ombrel, pondrel };

class CancerStudy {
 public:
  // Loads the fixtures of the model (tests/fixtures of this folder).
  explicit CancerStudy(Model model);

  // The options of a run that asks for the annual cancer risk alone.
  Options options() const;

  // Set-up with the options (an empty value removes a key), then the model's cancer driver (for
  // Pondrel after `pondrel_people` is built as the dispatch builds it). The driver does not run
  // when set-up fails.
  CancerRun run(const Options& changes = {});

  quav::testing::ScratchDb& results() { return results_; }
  quav::testing::ScratchDb& micro() { return micro_; }
  quav::testing::ScratchDb& population() { return population_; }
  quav::testing::ScratchDb& residency() { return residency_; }

 private:
  Model model_;
  DbCredentials credentials_;
  quav::testing::ScratchDb results_{"hhc_res"};
  quav::testing::ScratchDb micro_{"hhc_mic"};
  quav::testing::ScratchDb chem_{"hhc_chem"};
  quav::testing::ScratchDb population_{"hhc_pop"};
  quav::testing::ScratchDb residency_{"hhc_ed"};
};

// A risk metrics database with its fixed tables, and a run object whose members a test sets itself
// (cancer bins at 1e-6, 1e-5, ..., 1; age bins ending at 4, 17, 39, 59, 69; genders and races
// summed), for calling one calculator on tables the test writes.
struct BareRun {
  BareRun();
  std::unique_ptr<quav::testing::ScratchDb> metrics;
  std::unique_ptr<MetricsGenerator> run;

  void exec(const std::string& script) { quav::testing::exec_script(metrics->conn(), script); }
  Rows rows(const std::string& sql) { return quav::testing::query_rows(metrics->conn(), sql); }
  std::string value(const std::string& sql) {
    return quav::testing::query_value(metrics->conn(), sql);
  }
};

// A value of a float column as the test reads it, compared with a hand-worked value to the float's
// own precision.
double real(const std::string& text);
bool near(const std::string& text, double expected);

// Rows whose last field is a risk, compared key by key and the risk with near(); `what` names them
// in a failure.
void expect_risks(const Rows& actual, const Rows& expected, const std::string& what);

}  // namespace quav::cancer_testing
