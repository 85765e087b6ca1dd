// The noncancer chains against the throwaway server: the Ombrel population database opened when a
// hazard-bin or ranking metric is asked for, the clean-up of the temporary tables after a
// complete chain, and what stays after a chain that stopped.
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

class NoncancerChain : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    qt::exec_script(results_.conn(), "create table control (control_info varchar(40) not null, "
                                     "control_value varchar(190), primary key (control_info));\n");
    qt::exec_script(metrics_.conn(),
                    "create table tmp_ahq_risk (person_num int unsigned not null);\n"
                    "create table ombrel_pop_nc (sector int unsigned not null);\n"
                    "create table ombrel_pop_agebin_nc (sector int unsigned not null);\n");
  }

  Call ombrel_chain() {
    mysqlpp::Connection population(true);
    return call([&] {
      return run().ombrel_noncancer_chain(results_.conn(), metrics_.conn(), population);
    });
  }
};

TEST_F(NoncancerChain, WithoutSwitchesOnlyTheStagingTableGoes) {
  const Call c = ombrel_chain();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "");
  EXPECT_FALSE(table_exists("tmp_ahq_risk"));
  EXPECT_TRUE(table_exists("ombrel_pop_nc"));  // not the chain's: no count was asked for
  const Call pondrel = call([&] { return run().pondrel_noncancer_chain(metrics_.conn()); });
  EXPECT_EQ(pondrel.status, 0);
  EXPECT_EQ(pondrel.err, "");
}

TEST_F(NoncancerChain, HazardBinsAloneOpenThePopulationDatabaseAndCleanUp) {
  insert_control_row(results_.conn(), "ombrel pop database", population_.name());
  run().calc_hbf = true;
  const Call c = ombrel_chain();
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  for (const char* table : {"tmp_ahq_risk", "ombrel_pop_nc", "ombrel_pop_agebin_nc"}) {
    EXPECT_FALSE(table_exists(table)) << table;
  }
}

TEST_F(NoncancerChain, UnreachablePopulationDatabaseStopsTheRun) {
  run().calc_phd = true;
  Call c = ombrel_chain();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "Failed to find value in control file for ombrel pop database\n");

  insert_control_row(results_.conn(), "ombrel pop database", "nc_no_such_population");
  c = ombrel_chain();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err.rfind("Failure to open Ombrel population database. ", 0), 0u) << c.err;
  EXPECT_NE(c.err.find("nc_no_such_population"), std::string::npos) << c.err;
  // Nothing is cleaned up after a chain that stopped.
  EXPECT_TRUE(table_exists("tmp_ahq_risk"));
  EXPECT_TRUE(table_exists("ombrel_pop_nc"));
}

}  // namespace
}  // namespace quav::noncancer_test
