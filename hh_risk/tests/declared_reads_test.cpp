// What hh_risk reads against what it declares it reads (input_tables.h), on the test server that
// logs every statement: each run, with every reader of its options at work, run by a user who may
// read exactly the declared columns and make the run's outputs with exactly the privileges the
// check before the drop asks (output_rights.h). A read the declaration lacks is refused by the
// server and ends the run; a declared read that no statement makes is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_support.h"
#include "input_tables.h"
#include "output_rights.h"

namespace quav {
namespace {

namespace qt = quav::testing;
namespace it = input_tables;

const std::string kExe = HH_RISK_EXE;
const std::string kFixtures = HH_RISK_FIXTURES;

// The privileges of `rights`, as a grant statement lists them.
std::string privileges(const std::vector<TableRight>& rights) {
  std::string list;
  for (TableRight right : rights) {
    list += (list.empty() ? "" : ", ") + std::string(privilege_name(right));
  }
  return list;
}

class DeclaredReads : public ::testing::Test {
 protected:
  void SetUp() override { qt::connect(admin_); }

  // Grants the user the declared reads of `reads` in `source`, in database `db`.
  void grant(const std::vector<RunRead>& reads, InputSource source, const std::string& db) {
    qt::grant_reads(admin_, user_.account(), db, it::reads_in(reads, source));
  }

  // Grants `rights` on every table of `db`, as the check before the drop asks them.
  void grant_rights(const std::vector<TableRight>& rights, const std::string& db) {
    qt::exec_script(admin_, "grant " + privileges(rights) + " on `" + db + "`.* to " +
                                user_.account());
  }

  // Runs hh_risk on `control` as the user; whether it completed.
  bool run(const std::string& control) {
    dir_.write("control.txt", control);
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", user_.login());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0;
  }

  // The declared reads that none of the user's statements made.
  std::vector<std::string> unused(const std::vector<RunRead>& reads) {
    std::vector<TableRead> all;
    for (const RunRead& r : reads) all.push_back(*r.read);
    return qt::unused_reads(qt::logged_statements(admin_, user_.name()), all);
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchUser user_{"hh_declared"};
  qt::ScratchDir dir_;
};

TEST_F(DeclaredReads, TheInhalationRunOfEachModelReadsWhatItDeclares) {
  for (const bool ombrel : {true, false}) {
    SCOPED_TRACE(ombrel ? "ombrel" : "pondrel");
    qt::ScratchDb micro("hh_dr_micro"), chem("hh_dr_chem");
    const std::string results = qt::unique_db_name("hh_dr_risk");
    qt::DropOnExit drop({results});
    qt::exec_script_file(micro.conn(), kFixtures + "/inhalation/tests/fixtures/micro_" +
                                           (ombrel ? "ombrel" : "pondrel") + ".sql");
    qt::exec_script_file(chem.conn(), kFixtures + "/inhalation/tests/fixtures/micro_chemprops.sql");
    std::vector<RunRead> reads = it::inhalation_opening_reads();
    for (const RunRead& r : it::inhalation_reads(ombrel)) reads.push_back(r);
    qt::exec_script(admin_, "revoke all privileges, grant option from " + user_.account());
    grant(reads, InputSource::kInhalation, micro.name());
    grant(reads, InputSource::kChemicalProperties, chem.name());
    grant_rights(results_db_rights(true), results);
    // Where an Ombrel run rebuilds per_results: the rights on every table of the input database,
    // which let the user read all of it.
    if (ombrel) grant_rights(per_results_rights(), micro.name());
    ASSERT_TRUE(run("overwrite output database=true\ninhalation=true\nmicro database=" +
                    micro.name() + "\nrisk database micro=" + results +
                    "\nchemical properties database=" + chem.name() + "\nmicro model=" +
                    (ombrel ? "ombrel" : "pondrel") + "\n"));
    EXPECT_EQ(unused(reads), std::vector<std::string>{});
  }
}

TEST_F(DeclaredReads, TheIngestionRunReadsWhatItDeclares) {
  // An adult cohort of an ED type with a residency row, exposed through a pathway to a chemical
  // that passes into breast milk: every reader of the run reads.
  qt::ScratchDb in("hh_dr_in"), props("hh_dr_props"), ed("hh_dr_ed");
  const std::string results = qt::unique_db_name("hh_dr_out");
  qt::DropOnExit drop({results});
  const std::string fixtures = kFixtures + "/ingestion/tests/fixtures/";
  qt::exec_script_file(in.conn(), fixtures + "cohort_input.sql");
  qt::exec_script_file(props.conn(), fixtures + "cohort_chemprops.sql");
  qt::exec_script_file(ed.conn(), fixtures + "cohort_ed.sql");
  qt::exec_script(in.conn(), "insert into chemical values (1,'50-00-1');\n"
                             "insert into pathway values (1,'soil ingestion');\n"
                             "insert into cohort values (1, 1, 'adults', 'A', '95');\n"
                             "insert into cohortpath values (1, 1);\n"
                             "insert into realization values (1, 11, 12);\n"
                             "insert into breastmilk values (1,1,1,1,1,0.1);\n"
                             "insert into ADDresults values (1,1,1,1,1,1,0.001), "
                             "(1,1,1,1,1,2,0.001), (1,1,1,1,1,3,0.001);");
  qt::exec_script(props.conn(),
                  "insert into HHBenchmark values ('50-00-1','Formaldehyde',0.5,0.01,2,1);");
  qt::exec_script(ed.conn(), "insert into ED_data values (1,'A','95',100,2);");
  std::vector<RunRead> reads = it::ingestion_set_up_reads();
  for (const RunRead& r : it::monte_carlo_reads()) reads.push_back(r);
  grant(reads, InputSource::kIngestion, in.name());
  grant(reads, InputSource::kChemicalProperties, props.name());
  grant(reads, InputSource::kResidencyPeriods, ed.name());
  grant_rights(results_db_rights(true), results);
  ASSERT_TRUE(run("overwrite output database=true\nchemical properties database=" +
                  props.name() + "\ningestion=true\nrisk database cohort=" + results +
                  "\ncohort database=" + in.name() + "\nED database=" + ed.name() +
                  "\nsingle timestep=false\ndefault=false\n"));
  mysqlpp::Connection out(true);
  qt::connect(out, results);
  EXPECT_NE(qt::query_value(out, "select count(*) from MOE"), "0");
  EXPECT_EQ(unused(reads), std::vector<std::string>{});
}

}  // namespace
}  // namespace quav
