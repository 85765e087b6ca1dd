// Verdance on a new three-database study written from the tables of README.md alone, with the
// README's own example control file: a creek (water with a total-water benchmark, bank soil with a
// surface-soil benchmark) and an upland (air), six hours of model results. The hazard quotients and
// row counts are worked by hand from tests/fixtures/study_*.sql.
#include <gtest/gtest.h>

#include "db_support.h"
#include "readme_text.h"

namespace verdance {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kExe = VERDANCE_EXE;
const std::string kFixtures = VERDANCE_FIXTURES;
const std::string kFolder = VERDANCE_DIR;

TEST(VerdanceStudy, TheReadmesControlFileScreensAStudyWrittenFromItsTables) {
  qt::ScratchDb cudral("vstudy_cud");
  qt::ScratchDb effects("vstudy_eff");
  qt::ScratchDb output("vstudy_er");
  qt::exec_script_file(cudral.conn(), kFixtures + "/study_cudral.sql");
  qt::exec_script_file(effects.conn(), kFixtures + "/study_effects.sql");
  qt::exec_script_file(output.conn(), kFixtures + "/study_er_output.sql");
  qt::query_rows(output.conn(), "insert into input_databases values ('cudral', '" + cudral.name() +
                                    "'), ('effects', '" + effects.name() + "')");

  qt::ScratchDir dir;
  const std::string readme = qt::read_file(kFolder + "/README.md");
  dir.write("study.txt", qt::replace_all(qt::block_after(readme, "An example control file"),
                                         "study_er_output", output.name()));
  const qt::ProgramRun run = qt::run_program(kExe, {"study.txt"}, dir.work().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Running Quav.Risk-Eco model, version 1.1j\nDone.\n");
  // A clean study: no message but the connections.
  EXPECT_EQ(run.err, "Connection to database " + output.name() +
                         " succeeded. \nConnection to database " + cudral.name() +
                         " succeeded. \n");

  // Water, every hour of the hourly variable 101 (not the daily 102): 0.001 (h + 1) mg/L against
  // 0.002 mg/L. Soil, 1:00 to 3:00 of the surface-soil variable 103 (not the root zone's 104):
  // 10 (h + 1) mg/kg against 50 mg/kg. Air, the highest hour of cadmium's variable 201 (not lead's
  // 202): 0.6 ug/m3 at 5:00 against 0.5 ug/m3.
  const Rows expected = {
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 00:00:00", "1", "0.5"},
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 01:00:00", "1", "1"},
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 02:00:00", "1", "1.5"},
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 03:00:00", "1", "2"},
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 04:00:00", "1", "2.5"},
      {"1", "11", "1", "7440-43-9", "TW", "1", "avg", "2012-05-01 05:00:00", "1", "3"},
      {"1", "12", "2", "7439-92-1", "SOIL", "2", "avg", "2012-05-01 01:00:00", "1", "0.4"},
      {"1", "12", "2", "7439-92-1", "SOIL", "2", "avg", "2012-05-01 02:00:00", "1", "0.6"},
      {"1", "12", "2", "7439-92-1", "SOIL", "2", "avg", "2012-05-01 03:00:00", "1", "0.8"},
      {"2", "21", "3", "7440-43-9", "AIR", "3", "avg", "2012-05-01 05:00:00", "1", "1.2"},
  };
  EXPECT_EQ(qt::query_rows(output.conn(),
                           "select VEID, CompID, Receptor_ID, CAS, AbbrevBM, BenchmarkID, "
                           "TimeBasis, Time, runID, HQ from Results "
                           "order by VEID, CompID, Time"),
            expected);

  // The name tables hold the rows their sources have for what Results names.
  const struct {
    const char* sql;
    const char* value;
  } names[] = {
      {"select group_concat(VEName order by VEID) from tblER_VENames", "Willow Creek,Upland"},
      {"select group_concat(Receptor_Name order by Receptor_ID) from tblER_ReceptorNames",
       "Brook trout,Earthworms,Lichens"},
      {"select group_concat(name order by chemid) from tblER_ChemicalNames", "Cadmium,Lead"},
      {"select group_concat(BenchmarkName order by BenchmarkID) from tblER_BMNames",
       "Cadmium, total water, trout,Lead, surface soil, earthworms,Cadmium, air, lichens"},
      {"select group_concat(CompName order by CompID) from tblER_CompNames",
       "Willow Creek water,Willow Creek bank soil,Upland air"},
      {"select count(*) from selectedtimes", "3"},
      {"select endtime >= begtime from times where recnum = 1", "1"},
  };
  for (const auto& n : names) EXPECT_EQ(qt::query_value(output.conn(), n.sql), n.value) << n.sql;
}

}  // namespace
}  // namespace verdance
