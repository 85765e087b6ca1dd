// The time-step selection against the throwaway server: the "selected" times of a year of hours
// on a server that allows small packets.
#include "timestep.h"

#include <gtest/gtest.h>

#include "db_support.h"
#include "sql_text.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

TEST(Timestep, SelectedTimesGoInStatementsThatFitTheServersPacket) {
  // A year of hourly results, all selected: 8760 times, some 210 kB as one insert statement,
  // more than a session allowed 128 kB packets may send ("Server has gone away").
  DefineOutputTables();
  qt::ScratchDb model("ver_model");
  qt::ScratchDb output("ver_output");
  // Made by the run with its other output tables.
  qt::exec_script(output.conn(), g_selectedTimesTable.CreateSql());
  qt::exec_script(model.conn(),
                  "create table Chemicals (chemid int not null, CAS varchar(50), "
                  "primary key (chemid));\n"
                  "insert into Chemicals values (1, '7440-43-9');\n"
                  "create table Variables (VarID int not null, VEID int, CompID int, "
                  "Lookupname varchar(50), Units varchar(20), duration int, avg_or_inst "
                  "varchar(7), chemid int, primary key (VarID));\n"
                  "insert into Variables values "
                  "(3, 1, 11, 'tot_surf_water', 'mg/L', 1, 'avg', 1);\n"
                  "create table Results (runid int not null, VarID int not null, time datetime "
                  "not null, value double, primary key (runid, VarID, time));\n"
                  "insert into Results select 1, 3, timestamp('2001-01-01') + interval seq hour, "
                  "seq from seq_0_to_8759;");
  quav::DbCredentials credentials;
  ASSERT_EQ(quav::credentials_from_env(credentials), 0);
  CDBObject cudral(credentials);
  DBWriteObject writer(credentials, true);
  ::testing::internal::CaptureStderr();
  {
    qt::GlobalSetting packet("max_allowed_packet", "131072");
    ASSERT_EQ(cudral.Connect(model.name()), 0);
    ASSERT_EQ(writer.Connect(output.name()), 0);
  }
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(qt::query_value(writer.Connection(), "select @@max_allowed_packet"), "131072");

  CTimestep timestep;
  timestep.timeStepType = CTimestep::kSelected;
  timestep.Duration = 1;
  timestep.TimeBasis = "avg";
  std::string statement;
  ::testing::internal::CaptureStderr();
  const bool built = timestep.BuildQuery(cudral, writer, output.name(), "1", "7440-43-9",
                                         " v.Lookupname='tot_surf_water' ", statement,
                                         g_selectedTimesTable);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(built) << err.substr(0, 1000);
  EXPECT_EQ(err, "");
  EXPECT_EQ(qt::query_value(output.conn(),
                            "select concat(count(*), ' ', min(Time), ' ', max(Time)) from "
                            "selectedtimes"),
            "8760 2001-01-01 00:00:00 2001-12-31 23:00:00");
  EXPECT_EQ(qt::query_rows(cudral.Connection(), statement).size(), 8760u);
}

}  // namespace
}  // namespace verdance
