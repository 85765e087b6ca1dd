// What the database tests of the noncancer metrics share: scratch databases for the risk
// inhalation results, the microenvironmental data, the risk metrics (with its fixed tables) and
// the Ombrel population; a run object whose dimensions a test sets as set-up would; and calls of
// its operations with what they printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_table.h"
#include "db_support.h"
#include "metrics_db.h"
#include "metrics_generator.h"

namespace quav::noncancer_test {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

// The layouts in which hh_risk writes its risk tables and builds `per_results`.
inline const char* const kOmbrelRiskTable =
    "create table noncancer_risk (recnum int not null auto_increment, p_recnum int not null "
    "default 0, run_id int not null default 1, person_num int unsigned not null, year_num smallint "
    "unsigned not null, hsect int unsigned not null default 0, StudyAreaID smallint unsigned, "
    "FacilityID smallint unsigned, SourceTypeID smallint unsigned, chemical_num smallint unsigned "
    "not null, risk_value float not null, primary key (recnum))";
inline const char* const kPerResultsTable =
    "create table per_results (recnum int not null auto_increment, RunID int, person int, "
    "StudyAreaID smallint unsigned, FacilityID smallint unsigned, SourceTypeID smallint unsigned, "
    "chemical_num smallint, hsect int, risk_timestep smallint, AvgExp float, age smallint, gender "
    "char(1) not null, RaceID tinyint not null, primary key (recnum))";
inline const char* const kPondrelRiskTable =
    "create table noncancer_risk (recnum int not null auto_increment, p_recnum int not null "
    "default 0, run_id int not null default 1, person_num int unsigned not null, demo_grp tinyint "
    "not null, year_num smallint unsigned not null, hsect int unsigned not null, state_id tinyint "
    "not null, county_id mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint "
    "unsigned, chemical_num smallint unsigned not null, risk_value float not null, primary key "
    "(recnum))";

struct Call {
  int status = -1;
  std::string err;
};

class NoncancerDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(credentials_from_env(credentials_), 0);
    run_ = std::make_unique<MetricsGenerator>(credentials_);
    create_metrics_tables(metrics_.conn());
    mysqlpp::Query query = metrics_.conn().query();
    query.exec(
        "insert into races values ('C', 1, 'White', 'W'), ('NC', 1, 'White', 'W'), "
        "('C', 4, 'Pacific Isl', 'P'), ('NC', 4, 'Pacific Isl', 'P')");
  }

  MetricsGenerator& run() { return *run_; }

  // A selected chemical as set-up records it.
  void add_chemical(int number, const std::string& cas, bool noncancer, int organ) {
    ChemicalRecord c;
    c.set_number(number);
    c.set_cas(cas);
    c.isNoncancer = noncancer;
    c.set_target_organ_id(noncancer ? organ : 0);
    run().chemical_list.push_back(c);
  }

  // The chemical dimension of the noncancer metrics as set-up builds it from the chemicals and
  // the aggregation options: single chemicals, then the organ groups ascending, then all.
  void build_chemical_groups() {
    MetricsGenerator& g = run();
    g.chemical_groups_nc.clear();
    g.organ_groups.clear();
    for (const ChemicalRecord& c : g.chemical_list) {
      if (g.aggregate_none && c.isNoncancer) {
        PersonValue v;
        v.set_number(c.number());
        g.chemical_groups_nc.push_back(v);
      }
    }
    if (g.aggregate_organ) {
      std::vector<int> organs;
      for (const ChemicalRecord& c : g.chemical_list) {
        if (c.isNoncancer) organs.push_back(c.TargetOrgan_ID());
      }
      std::sort(organs.begin(), organs.end());
      organs.erase(std::unique(organs.begin(), organs.end()), organs.end());
      for (int o : organs) {
        OrganGroup group;
        group.set_number(o);
        g.organ_groups.push_back(group);
        PersonValue v;
        v.set_age(o);
        g.chemical_groups_nc.push_back(v);
      }
    }
    if (g.aggregate_all) g.chemical_groups_nc.push_back(PersonValue());
  }

  void add_group(int a, int f, int s) {
    SourceGroup g;
    g.set_study_area_id(a);
    g.set_facility_id(f);
    g.set_source_type_id(s);
    run().source_groups.push_back(g);
  }

  void add_demo_group(int demo_grp, const std::string& gender, int race, int agebin) {
    DemoGroup d;
    d.set_demo_grp(demo_grp);
    d.set_gender(gender);
    d.set_race_id(race);
    d.set_agebin(agebin);
    run().demo_groups_nc.push_back(d);
  }

  // Genders and races as set-up reads the options "gender" and "race".
  void set_genders(const std::string& option) {
    MetricsGenerator& g = run();
    g.gender_choice_nc = option;
    g.sum_genders_nc = option == "all";
    g.genders_nc = option == "all"    ? std::vector<std::string>{" "}
                   : option == "each" ? std::vector<std::string>{"M", "F"}
                   : option == "m"    ? std::vector<std::string>{"M"}
                                      : std::vector<std::string>{"F"};
  }
  void set_races(const std::string& option, const std::vector<int>& races) {
    MetricsGenerator& g = run();
    g.race_choice_nc = option;
    g.sum_races_nc = option == "all";
    g.races_nc = option == "all" ? std::vector<int>{0} : races;
  }

  // The hazard age bins of the metrics: maxima 4, 17, 29, 49, 69 unless given.
  void set_age_bins(const std::vector<int>& maxima = {4, 17, 29, 49, 69}) {
    int previous = -1;
    for (int i = 0; i < AgeBinSet::kBins; ++i) {
      run().age_bins_nc.set_bin(i, maxima[i], maxima[i] - previous);
      previous = maxima[i];
    }
  }

  // Runs `op` with standard error captured.
  template <class Op>
  Call call(Op op) {
    Call c;
    ::testing::internal::CaptureStderr();
    c.status = op();
    c.err = ::testing::internal::GetCapturedStderr();
    return c;
  }

  Rows rows(const std::string& sql) { return qt::query_rows(metrics_.conn(), sql); }
  std::string value(const std::string& sql) { return qt::query_value(metrics_.conn(), sql); }
  bool table_exists(const std::string& table) {
    return value(
               "select count(*) from information_schema.tables where table_schema = "
               "database() and table_name = '" +
               table + "'") == "1";
  }

  DbCredentials credentials_;
  std::unique_ptr<MetricsGenerator> run_;
  qt::ScratchDb results_{"nc_res"};
  qt::ScratchDb micro_{"nc_mic"};
  qt::ScratchDb metrics_{"nc_met"};
  qt::ScratchDb population_{"nc_pop"};
};

}  // namespace quav::noncancer_test
