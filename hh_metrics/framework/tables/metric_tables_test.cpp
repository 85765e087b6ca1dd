// The metric tables' shapes: the create statements made from them are the texts the calculators
// have always sent, and their keys and column lists follow them.
#include "metric_tables.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Each case compares the whole create statement text exactly. Every spelling departure, every
// column type and the order of columns against the key must therefore come out character for
// character.
TEST(MetricTables, CreateStatementsAreTheTextsTheCalculatorsSend) {
  const struct {
    // `what` names the case in the failure message, since every case runs on the same line.
    const char* what;
    // Each table is built when `cases` is initialised. A constructor that throws on a bad key
    // would therefore fail the test before any comparison.
    MetricTable table;
    // In these texts, lcr has ",risk_value"; Pondrel sci ends " )". Pondrel prd lists hsect after
    // the demography columns and ends its key with it. rbf_lt leads with the period columns. hq_lt
    // puts hsect after year_num in its columns but after the source group in its key. hbf_7_l has
    // no blank after its name.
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
  // Each mismatch is reported with its case's `what`, and the loop goes on to the rest of the
  // cases.
  for (const auto& c : cases) EXPECT_EQ(c.table.create_statement(), c.create) << c.what;
}

// The annual tables come in a cancer/noncancer pair for each model. The pairs differ only in small
// spellings: the demo and idx2 index blanks, the " )" endings and woe_id's tinyint against
// organ_num's smallint.
TEST(MetricTables, TheAnnualTablesAreCreatedByTheTextsTheDriversHaveAlwaysSent) {
  const struct {
    // `what` tells which of the pair failed, and says whether the index is expected with or
    // without a blank.
    const char* what;
    // The geo_xref cases go through `from_select`, so their text is the select form and not the
    // column list.
    MetricTable table;
    // Expected, for example: acr "index demo(" against ahq "index demo ("; idx2 listing the
    // source-group ids in reverse; tmp_acr_risk and the Pondrel acr ending " )" where their
    // noncancer twins end "))".
    const char* create;
  } cases[] = {
      {"acr of the Ombrel model, its index written without a blank", annual_person_table(Half::kCancer, false),
       "create table acr (person_num int unsigned not null, hsect int unsigned not null, age "
       "tinyint unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
       "(person_num), index demo(hsect, RaceID, gender, person_num))"},
      {"acr_risk of the Ombrel model", annual_value_table(Half::kCancer, false),
       "create table acr_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not "
       "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
       "chemical_num smallint unsigned not null, woe_id tinyint unsigned not null, year_num "
       "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
       "chemical_num, woe_id, StudyAreaID, FacilityID, SourceTypeID), index idx2(year_num, "
       "person_num, chemical_num, woe_id, SourceTypeID, FacilityID, StudyAreaID))"},
      {"tmp_acr_risk, a blank before the closing parenthesis", annual_sums_table(Half::kCancer),
       "create table tmp_acr_risk (person_num int unsigned not null default 0, StudyAreaID "
       "smallint unsigned not null default 0, FacilityID smallint unsigned not null default 0, "
       "SourceTypeID smallint unsigned not null default 0, chemical_num smallint unsigned not null "
       "default 0, woe_id tinyint unsigned not null default 0, year_num smallint unsigned not null "
       "default 0, risk_value float default 0.0, primary key (year_num, person_num, chemical_num, "
       "woe_id, StudyAreaID, FacilityID, SourceTypeID) )"},
      {"geo_xref, made from a select", group_sectors_table(Half::kCancer),
       "create table geo_xref(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect)) select "
       "distinct acr_risk.StudyAreaID, acr_risk.FacilityID, acr_risk.SourceTypeID, acr.hsect from "
       "acr, acr_risk where acr.person_num = acr_risk.person_num"},
      {"acr of the Pondrel model", annual_person_table(Half::kCancer, true),
       "create table acr (state_id tinyint not null, county_id mediumint not null, urban_rural_id "
       "tinyint not null, person_num int unsigned not null, hsect int unsigned not null, age "
       "tinyint unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
       "(state_id, county_id, urban_rural_id, gender, RaceID, hsect, person_num) )"},
      {"acr_risk of the Pondrel model", annual_value_table(Half::kCancer, true),
       "create table acr_risk (person_num int unsigned not null, SourceTypeID tinyint not null, "
       "chemical_num smallint unsigned not null, woe_id tinyint unsigned not null, year_num "
       "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
       "SourceTypeID, chemical_num, woe_id))"},
      {"ahq of the Ombrel model, its index written with a blank", annual_person_table(Half::kNoncancer, false),
       "create table ahq (person_num int unsigned not null, hsect int unsigned not null, age "
       "tinyint unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
       "(person_num), index demo (hsect, RaceID, gender, person_num))"},
      {"ahq_risk of the Ombrel model", annual_value_table(Half::kNoncancer, false),
       "create table ahq_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not "
       "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
       "chemical_num smallint unsigned not null, organ_num smallint unsigned not null, year_num "
       "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
       "chemical_num, organ_num, StudyAreaID, FacilityID, SourceTypeID), index idx2 (year_num, "
       "person_num, chemical_num, organ_num, SourceTypeID, FacilityID, StudyAreaID))"},
      {"tmp_ahq_risk", annual_sums_table(Half::kNoncancer),
       "create table tmp_ahq_risk (person_num int unsigned not null default 0, StudyAreaID "
       "smallint unsigned not null default 0, FacilityID smallint unsigned not null default 0, "
       "SourceTypeID smallint unsigned not null default 0, chemical_num smallint unsigned not null "
       "default 0, organ_num smallint unsigned not null default 0, year_num smallint unsigned not "
       "null default 0, risk_value float default 0.0, primary key (year_num, person_num, "
       "chemical_num, organ_num, StudyAreaID, FacilityID, SourceTypeID))"},
      {"geo_xref_nc", group_sectors_table(Half::kNoncancer),
       "create table geo_xref_nc(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect)) select "
       "distinct ahq_risk.StudyAreaID, ahq_risk.FacilityID, ahq_risk.SourceTypeID, ahq.hsect from "
       "ahq, ahq_risk where ahq.person_num = ahq_risk.person_num"},
      {"ahq of the Pondrel model", annual_person_table(Half::kNoncancer, true),
       "create table ahq (state_id tinyint not null, county_id mediumint not null, urban_rural_id "
       "tinyint not null, person_num int unsigned not null, hsect int unsigned not null, age "
       "tinyint unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
       "(state_id, county_id, urban_rural_id, gender, RaceID, hsect, person_num))"},
      {"ahq_risk of the Pondrel model", annual_value_table(Half::kNoncancer, true),
       "create table ahq_risk (person_num int unsigned not null, SourceTypeID tinyint not null, "
       "chemical_num smallint unsigned not null, organ_num smallint unsigned not null, year_num "
       "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
       "SourceTypeID, chemical_num, organ_num))"},
  };
  // As in the first test, each case is checked on its own and labelled with its `what`.
  for (const auto& c : cases) EXPECT_EQ(c.table.create_statement(), c.create) << c.what;
}

// The key and the column list are made from the same declaration as the create statement. A table
// whose key order differs from its column order shows both orders here.
TEST(MetricTables, KeyAndColumnListOfATable) {
  // This is the Ombrel sci, with no periods, so both the key and the columns put hsect after the
  // three source-group ids.
  const MetricTable sci = sci_table(false);
  // The key is the columns up to woe_id, with no real column in it.
  EXPECT_EQ(sci.key_text(),
            "year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, "
            "woe_id");
  // For sci the column list is the key followed by its two reals, since here its columns are
  // declared in key order.
  EXPECT_EQ(sci.column_list(),
            "year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, "
            "woe_id, sci_ann, sci_nyrs");
  // In phd_lt the period columns lead, and hsect comes after organ_num because the ranked columns
  // follow the group. There is no hsect_cum_percentile, as the layout is Ombrel, and `rank` stays
  // back-quoted.
  EXPECT_EQ(ranked_hazard_table("phd_lt", {false, true}).column_list(),
            "RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
            "RaceID, chemical_num, organ_num, hsect, num_people, risk_value, percentage, "
            "cum_percentile, `rank`");
  // The key names "b" while the only column is "a". The constructor's check rejects the table with
  // a std::logic_error before any text is made.
  EXPECT_THROW(MetricTable("t", {{"a", "int", ValueKind::kInteger}}, {"b"}), std::logic_error);
}

}  // namespace
}  // namespace quav
