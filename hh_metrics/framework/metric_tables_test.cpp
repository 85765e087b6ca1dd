// The metric tables' shapes: the create statements made from them are the texts the calculators
// have always sent, and their keys and column lists follow them.
#include "metric_tables.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// The cases cover each spelling departure of CreateSpelling and both layouts. lcr has its unspaced
// column, Pondrel sci its blank before the end, and Pondrel hbf_7_l no blank after its name. prd
// shows the Pondrel geography columns, and rbf_lt and hq_lt show the residency period columns
// leading the key.
TEST(MetricTables, CreateStatementsAreTheTextsTheCalculatorsSend) {
  // Each case pairs a table built by its factory with the exact text expected, plus a phrase
  // naming the case in a failure message.
  const struct {
    const char* what;
    MetricTable table;
    // The texts are compared character for character, so a moved blank or comma fails the case.
    const char* create;
  } cases[] = {
      {"lcr, whose risk_value follows its comma unspaced", lcr_table({false, false}),
       "create table lcr (year_num smallint unsigned not null, hsect int unsigned not null, "
       "StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null, "
       "SourceTypeID smallint unsigned not null, gender char(1) not null, RaceID tinyint not "
       "null, chemical_num smallint unsigned not null, woe_id smallint unsigned not "
       "null,risk_value float not null, primary key (year_num, StudyAreaID, FacilityID, "
       "SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id))"},
      {"sci of the Pondrel model, a blank before the closing parenthesis", sci_table(true),
       "create table sci (year_num smallint unsigned not null, hsect int unsigned not null, "
       "state_id tinyint not null, county_id mediumint not null, urban_rural_id tinyint not "
       "null, SourceTypeID tinyint not null, gender char(1) not null, RaceID tinyint not null, "
       "chemical_num smallint unsigned not null, woe_id smallint unsigned not null, sci_ann "
       "float not null, sci_nyrs float not null, primary key (year_num, state_id, county_id, "
       "urban_rural_id, hsect, SourceTypeID, gender, RaceID, chemical_num, woe_id) )"},
      {"prd of the Pondrel model", prd_table({true, false}),
       "create table prd (year_num smallint unsigned not null, state_id tinyint not null, "
       "county_id mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint not "
       "null, gender char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned "
       "not null, woe_id smallint unsigned not null, hsect int unsigned not null, num_people int"
       " unsigned, risk_value float not null, percentage float not null, cum_percentile float "
       "not null, hsect_cum_percentile float not null, `rank` int not null, primary key "
       "(year_num, state_id, county_id, urban_rural_id, SourceTypeID, gender, RaceID, "
       "chemical_num, woe_id, hsect))"},
      {"rbf_lt", rbf_table({false, true}),
       "create table rbf_lt (RP_percentile char(4) not null, agebin_num tinyint unsigned not "
       "null, year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, "
       "FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, gender "
       "char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, "
       "woe_id smallint unsigned not null, bin_num tinyint unsigned not null, num_people int "
       "unsigned, primary key (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, "
       "SourceTypeID, gender, RaceID, chemical_num, woe_id, bin_num))"},
      {"hq_lt", hazard_cell_table("hq_lt", {false, true}),
       "create table hq_lt (RP_percentile char(4) not null, agebin_num tinyint unsigned not "
       "null, year_num smallint unsigned not null, hsect int unsigned not null, StudyAreaID "
       "smallint unsigned not null, FacilityID smallint unsigned not null, SourceTypeID smallint"
       " unsigned not null, gender char(1) not null, RaceID tinyint not null, chemical_num "
       "smallint unsigned not null, organ_num smallint unsigned not null, risk_value float not "
       "null, primary key (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, "
       "SourceTypeID, hsect, gender, RaceID, chemical_num, organ_num))"},
      {"hbf_7_l of the Pondrel model, no blank after the name", hazard_bin_table("hbf_7_l", {true, false}),
       "create table hbf_7_l(year_num smallint unsigned not null, state_id tinyint not null, "
       "county_id mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint not "
       "null, gender char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned "
       "not null, organ_num smallint unsigned not null, bin_num tinyint unsigned not null, "
       "num_people int unsigned, primary key (year_num, state_id, county_id, urban_rural_id, "
       "SourceTypeID, gender, RaceID, chemical_num, organ_num, bin_num))"},
  };
  // Streaming `what` after the check names the case that failed, since every case runs in one
  // test.
  for (const auto& c : cases) EXPECT_EQ(c.table.create_statement(), c.create) << c.what;
}

TEST(MetricTables, KeyAndColumnListOfATable) {
  // Ombrel sci has no period columns, so year_num leads both its key and its columns.
  const MetricTable sci = sci_table(false);
  // The key keeps its declared order, which need not follow the column order: in the lcr case
  // above, hsect is the second column but comes after SourceTypeID in the key.
  EXPECT_EQ(sci.key_text(),
            "year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, "
            "woe_id");
  // The column list is the key followed by the two value columns, sci_ann and sci_nyrs, in the
  // order of the create statement.
  EXPECT_EQ(sci.column_list(),
            "year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, "
            "woe_id, sci_ann, sci_nyrs");
  // The by-period phd_lt starts with RP_percentile and agebin_num. `rank` keeps its back-quotes in
  // the list because the column's name is stored as the statements write it.
  EXPECT_EQ(ranked_hazard_table("phd_lt", {false, true}).column_list(),
            "RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
            "RaceID, chemical_num, organ_num, hsect, num_people, risk_value, percentage, "
            "cum_percentile, `rank`");
  // Key "b" names no column of a table whose only column is "a", so the constructor throws
  // logic_error.
  EXPECT_THROW(MetricTable("t", {{"a", "int", ValueKind::kInteger}}, {"b"}), std::logic_error);
}

}  // namespace
}  // namespace quav
