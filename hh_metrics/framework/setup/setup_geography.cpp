// Set-up of the run, last phase: the selected geography copied into the risk metrics database and
// the source groups the calculators loop over (Ombrel: study areas, facilities and source types;
// Pondrel: states, counties and their urban/rural parts), and the Pondrel demographic groups.
#include <iostream>
#include <set>
#include <tuple>

#include "copied_texts.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "selection_tables.h"
#include "sql_text.h"
#include "sum_ids.h"

namespace quav {

namespace {

using Triple = std::tuple<int, int, int>;

// Packs three ids into a SourceGroup. The Pondrel set-up below reuses the same three slots for
// state, county and urban/rural id. In every slot, 0 marks a sum over that level.
SourceGroup source_group(int first, int second, int third) {
  SourceGroup group;
  group.set_study_area_id(first);
  group.set_facility_id(second);
  group.set_source_type_id(third);
  return group;
}

// The ids of one id column of a selection table, in the order of the ids.
std::vector<int> read_ids(mysqlpp::Connection& results, const std::string& select,
                          const char* column) {
  // The id is taken from the first column of each row, so `select` must name the id column first.
  // `column` only names the field when int_of reports a bad value.
  std::vector<int> ids;
  mysqlpp::Query query = results.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, select);
  // Rows are kept in the order the statement returns them, so an "order by" in `select` decides
  // the order of the ids.
  for (std::size_t i = 0; i < rows.num_rows(); ++i) ids.push_back(int_of(rows[i][0], column));
  return ids;
}

// The (study area, facility, source type) groups that hold at least one risk row of `table`. One
// pass over the table finds the same groups as a count per group would; rows without a facility
// or study area belong to no group (nor, below, do ids of 0, which name a sum).
void add_groups_with_risks(mysqlpp::Connection& results, const std::string& table,
                           std::set<Triple>& groups) {
  mysqlpp::Query query = results.query();
  const mysqlpp::StoreQueryResult rows = store_statement(
      query, std::string("select distinct StudyAreaID, FacilityID, SourceTypeID from ") + table);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    // One null in any of the three columns drops the whole row. A row with a study area and a
    // facility but no source type therefore adds no group.
    if (rows[i][0].is_null() || rows[i][1].is_null() || rows[i][2].is_null()) continue;
    groups.emplace(int_of(rows[i][0], "StudyAreaID"), int_of(rows[i][1], "FacilityID"),
                   int_of(rows[i][2], "SourceTypeID"));
  }
}

// Every group once, where it first comes: a calculator walks the list and writes one set of rows
// per group, so a group named twice (an id selected twice, a county whose urban/rural id is 0, a
// state or county 0, which names the sum) would write its rows twice.
void keep_first_of_each_group(std::vector<SourceGroup>& groups) {
  // Groups count as equal when all three ids match. Later copies are dropped, so the order of
  // first appearance is kept.
  std::set<Triple> seen;
  std::vector<SourceGroup> kept;
  for (const SourceGroup& g : groups) {
    if (seen.emplace(g.study_area_id(), g.facility_id(), g.source_type_id()).second) {
      kept.push_back(g);
    }
  }
  // The swap replaces the caller's list in place with the de-duplicated one.
  groups.swap(kept);
}

}  // namespace

// The first nonzero status stops the set-up and is returned as is. The Ombrel groups are appended
// before the Pondrel ones, and the demographic groups are read only when Pondrel runs.
int MetricsGenerator::setup_geography(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  if (model_ombrel) {
    if (int status = setup_ombrel_geography(results, metrics); status != 0) return status;
  }
  if (model_pondrel) {
    if (int status = setup_pondrel_geography(results, metrics); status != 0) return status;
    if (int status = setup_demographic_groups(results); status != 0) return status;
  }
  // De-duplication runs once, after both models have appended, so it also covers groups that the
  // Ombrel and Pondrel set-ups both produce.
  keep_first_of_each_group(source_groups);
  return 0;
}

// The Facilities table must be filled before the study-area loop below. That loop reads the
// facilities of each area back from this table, not from the results database.
int MetricsGenerator::setup_ombrel_geography(mysqlpp::Connection& results,
                                             mysqlpp::Connection& metrics) {
  // Facilities.
  if (run_reported(metrics,
                   "create table Facilities (FacilityID smallint unsigned not null, FacilityName "
                   "varchar(80), LocationDescription varchar(120), Latitude float, Longitude "
                   "float, StudyAreaID smallint unsigned, primary key (FacilityID), key StudyArea "
                   "(StudyAreaID) )",
                   "Error creating Facilities table in output database; ") != 0 ||
      fit_copied_texts(
          metrics, results,
          {{"Facilities", "FacilityName", input_tables.results("Facilities"), "FacilityName"},
           {"Facilities", "LocationDescription", input_tables.results("Facilities"),
            "LocationDescription"}}) != 0) {
    // Any failure here, in creating the table or in fitting the copied texts, ends the set-up
    // before any facility id is read.
    return 1;
  }
  // A non-empty refusal holds the whole message to print. Its ids are then not used.
  SelectedIds facilities_read = selected_facilities(results, input_tables.results);
  if (!facilities_read.refusal.empty()) {
    std::cerr << facilities_read.refusal << std::endl;
    return 1;
  }
  // The ids are kept in the member because the groups summed over study areas, further down, loop
  // over every selected facility.
  facility_ids = std::move(facilities_read.ids);
  leave_out_sum_id(facility_ids, "Facility", "sel_Facilities", "facilities");
  for (int f : facility_ids) {
    const std::string id = std::to_string(f);
    std::string values;
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows = store_statement(
          query,
          "select " + select_list(metrics_inputs::kFacilities) + " from " +
              input_tables.results("Facilities") + " where FacilityID = " + id);
      // A selected facility without a row in the input table fails the run rather than being
      // skipped. Skipping it would leave its groups without a Facilities row.
      if (rows.num_rows() == 0) {
        std::cerr << "Facility information not found for FacilityID = " << f << std::endl;
        return 1;
      }
      const mysqlpp::Row& row = rows[0];
      // The values follow the column order of the insert below. Texts are quoted through the
      // metrics connection, and the numbers pass through real_literal and integer_literal, which
      // take the field name as their last text argument.
      values = id + ", " + text_literal(metrics, field_text(row[0])) + ", " +
               text_literal(metrics, field_text(row[1])) + ", " +
               real_literal(field_text(row[2]), "Latitude") + ", " +
               real_literal(field_text(row[3]), "Longitude") + ", " +
               integer_literal(field_text(row[4]), "StudyAreaID", true);
    } catch (const std::exception& e) {
      std::cerr << "Error reading facility information for FacilityID = " << f << "; " << e.what()
                << std::endl;
      return 1;
    }
    if (run_reported(metrics,
                     "insert into Facilities (FacilityID, FacilityName, LocationDescription, "
                     "Latitude, Longitude, StudyAreaID) values (" +
                         values + ")",
                     "Error writing facility information to output database; ") != 0) {
      return 1;
    }
  }

  // Study areas.
  if (run_reported(metrics,
                   "create table StudyAreas (StudyAreaID smallint unsigned not null, StudyAreaName "
                   "varchar(80), LocationDescription varchar(120), primary key (StudyAreaID) )",
                   "Error creating StudyAreas table in output database; ") != 0 ||
      fit_copied_texts(
          metrics, results,
          {{"StudyAreas", "StudyAreaName", input_tables.results("StudyAreas"), "StudyAreaName"},
           {"StudyAreas", "LocationDescription", input_tables.results("StudyAreas"),
            "LocationDescription"}}) != 0) {
    // The same two steps as for Facilities: create the table, then fit the copied text columns
    // before any row is written.
    return 1;
  }
  SelectedIds areas_read = selected_study_areas(results, input_tables.results);
  if (!areas_read.refusal.empty()) {
    std::cerr << areas_read.refusal << std::endl;
    return 1;
  }
  // Stored in the member for the group loop below, after the sum id is taken out.
  study_area_ids = std::move(areas_read.ids);
  leave_out_sum_id(study_area_ids, "Study area", "sel_StudyAreas", "study areas");
  for (int a : study_area_ids) {
    const std::string id = std::to_string(a);
    std::string values;
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows = store_statement(
          query, "select " + select_list(metrics_inputs::kStudyAreas) + " from " +
                     input_tables.results("StudyAreas") + " where StudyAreaID = " + id);
      // As with facilities, a selected study area with no input row ends the run with 1.
      if (rows.num_rows() == 0) {
        std::cerr << "Study area information not found for StudyAreaID = " << a << std::endl;
        return 1;
      }
      values = id + ", " + text_literal(metrics, field_text(rows[0][0])) + ", " +
               text_literal(metrics, field_text(rows[0][1]));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading study area information for StudyAreaID = " << a << "; "
                << e.what() << std::endl;
      return 1;
    }
    if (run_reported(metrics,
                     "insert into StudyAreas (StudyAreaID, StudyAreaName, LocationDescription) "
                     "values (" +
                         values + ")",
                     "Error writing study area information to output database; ") != 0) {
      return 1;
    }
  }

  // Groups of one study area, facility and source type that hold risks, with their sums over
  // source types and facilities.
  std::set<Triple> with_risks;
  // Each risk table is paired with the message printed if reading it fails.
  const struct {
    const char* table;
    const char* failure;
  } risk_tables[] = {
      {"cancer_risk", "Error getting count from cancer_risk table; "},
      {"noncancer_risk", "Error getting count from noncancer_risk table; "},
  };
  // Both tables feed one set. A group with only noncancer risks therefore still counts as holding
  // risks.
  for (const auto& t : risk_tables) {
    try {
      add_groups_with_risks(results, input_tables.results(t.table), with_risks);
    } catch (const std::exception& e) {
      std::cerr << t.failure << e.what() << std::endl;
      return 1;
    }
  }
  // An id of 0 (left out above) or below (which a group cannot hold) names no group: a record
  // that holds one belongs to no group of its own, and its group would be the sum's, walked twice.
  for (int a : study_area_ids) {
    // Each positive study area yields its groups in a fixed order: for each facility, one group
    // per source type with risks, then the facility's sum (a, f, 0), and finally the area's sum
    // (a, 0, 0). For example, area 3 with facility 7 at risk under types 1 and 2, and facility 8
    // with none, gives (3,7,1), (3,7,2), (3,7,0), (3,0,0).
    if (a <= 0) continue;
    std::vector<int> facilities;
    try {
      facilities =
          read_ids(metrics,
                   "select FacilityID from Facilities where StudyAreaID = " + std::to_string(a) +
                       " order by FacilityID",
                   "FacilityID");
    } catch (const std::exception& e) {
      // Without its facilities the study area's groups would be missing from every metric.
      std::cerr << "Error reading the facilities of study area " << a
                << " from the risk metrics database; " << e.what() << std::endl;
      return 1;
    }
    bool area_has_groups = false;
    for (int f : facilities) {
      // Facility 0 or below is skipped for the reason given above the loop.
      if (f <= 0) continue;
      bool facility_has_groups = false;
      for (int t : source_type_ids) {
        // Source type 0 is the sum and is skipped here. Facility sums are pushed separately, and
        // only for facilities with at least one group.
        if (t <= 0 || with_risks.count({a, f, t}) == 0) continue;
        source_groups.push_back(source_group(a, f, t));
        facility_has_groups = true;
      }
      if (facility_has_groups) {
        source_groups.push_back(source_group(a, f, 0));
        area_has_groups = true;
      }
    }
    // An area whose facilities hold no risks adds no groups at all, not even its sum.
    if (area_has_groups) source_groups.push_back(source_group(a, 0, 0));
  }

  // Groups summed over study areas; the list of source types ends with the sum, 0.
  for (int t : source_type_ids) {
    // Unlike the loop above, t = 0 is kept here, so the facility sums (0, f, 0) and the grand sum
    // (0, 0, 0) come from this pass. These groups are not filtered by with_risks.
    if (t < 0) continue;
    for (int f : facility_ids) {
      // Facility ids of 0 or below are skipped, so (0, 0, t) is pushed only once per source type,
      // after that type's facilities.
      if (f > 0) source_groups.push_back(source_group(0, f, t));
    }
    source_groups.push_back(source_group(0, 0, t));
  }
  return 0;  // "multi aggregate only" is read with the other options
}

// The Pondrel geography maps a state to the study-area slot, a county to the facility slot and an
// urban/rural id to the source-type slot of each group.
int MetricsGenerator::setup_pondrel_geography(mysqlpp::Connection& results,
                                              mysqlpp::Connection& metrics) {
  if (run_reported(metrics,
                   "create table states (state_id tinyint not null, state_name varchar(75) not "
                   "null, primary key (state_id) )",
                   "Error creating states table in metrics database; ") != 0 ||
      run_reported(metrics,
                   "create table counties (county_id mediumint not null, county_name varchar(75) "
                   "not null, state_id tinyint not null, urban_rural_id tinyint not null, primary "
                   "key (county_id), key state_id (state_id) )",
                   "Error creating counties table in metrics database; ") != 0 ||
      fit_copied_texts(
          metrics, results,
          {{"states", "state_name", input_tables.results("states"), "state_name"},
           {"counties", "county_name", input_tables.results("counties"), "county_name"}}) != 0) {
    // Both tables are created and their copied texts fitted before any state is read. Any failure
    // returns 1.
    return 1;
  }
  const SelectedIds selected = selected_states(results, input_tables.results);
  if (!selected.refusal.empty()) {
    std::cerr << selected.refusal << std::endl;
    return 1;
  }
  // A reference into `selected`, which lives until the function returns. Unlike the Ombrel ids,
  // the state list is not passed through leave_out_sum_id.
  const std::vector<int>& states = selected.ids;

  for (int s : states) {
    const std::string state = std::to_string(s);
    std::string name;
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows =
          store_statement(query, "select " + select_list(metrics_inputs::kStates) + " from " +
                                     input_tables.results("states") + " where state_id = " + state);
      // A selected state that is missing from the states table fails the run.
      if (rows.num_rows() == 0) {
        std::cerr << "Error reading name for state ID = " << s << "; the states table has no row "
                  << "for it" << std::endl;
        return 1;
      }
      name = text_literal(metrics, field_text(rows[0][0]));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading name for state ID = " << s << "; " << e.what() << std::endl;
      return 1;
    }
    if (run_reported(
            metrics,
            "insert into states (state_id, state_name) values (" + state + ", " + name + ")",
            "Error writing into states file in metrics database;") != 0) {
      return 1;
    }
    // The state's sum comes before its counties. With urban_rural_sum set, the urban (1) and rural
    // (2) sums of the state follow it.
    source_groups.push_back(source_group(s, 0, 0));
    if (urban_rural_sum) {
      source_groups.push_back(source_group(s, 0, 1));
      source_groups.push_back(source_group(s, 0, 2));
    }

    // Counties are read from the input table, ordered by county_id. Column 0 holds the id, column
    // 1 the name and column 2 the urban/rural id, as the indexes below use them.
    mysqlpp::StoreQueryResult counties;
    try {
      mysqlpp::Query query = results.query();
      counties = store_statement(query, "select " + select_list(metrics_inputs::kCounties) +
                                            " from " + input_tables.results("counties") +
                                            " where state_id = " + state + " order by county_id");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading counties for state ID " << s << "; " << e.what() << std::endl;
      return 1;
    }
    for (std::size_t i = 0; i < counties.num_rows(); ++i) {
      // The zeros only initialise the variables. A field that int_of cannot read ends the run
      // instead of using them.
      int county = 0;
      int urban_rural = 0;
      try {
        county = int_of(counties[i][0], "county_id");
        urban_rural = int_of(counties[i][2], "urban_rural_id");
      } catch (const FieldError& e) {
        std::cerr << "Error reading counties for state ID " << s << "; " << e.what() << std::endl;
        return 1;
      }
      if (run_reported(metrics,
                       "insert into counties (county_id, county_name, state_id, urban_rural_id) "
                       "values (" +
                           std::to_string(county) + ", " +
                           text_literal(metrics, field_text(counties[i][1])) + ", " + state + ", " +
                           std::to_string(urban_rural) + ")",
                       "Error writing to counties table in metrics database; ") != 0) {
        return 1;
      }
      source_groups.push_back(source_group(s, county, 0));
      // A county gets its sum and, when urban_rural_sum is set, the group of its own urban/rural
      // id. An id of 0 repeats the sum, which the final de-duplication drops.
      if (urban_rural_sum) source_groups.push_back(source_group(s, county, urban_rural));
    }
  }
  // The national sum and its urban and rural parts come last, after every state.
  source_groups.push_back(source_group(0, 0, 0));
  if (urban_rural_sum) {
    source_groups.push_back(source_group(0, 0, 1));
    source_groups.push_back(source_group(0, 0, 2));
  }
  return 0;
}

// Builds the demographic groups for both lists. Each select picks the rows of one selected gender,
// one selected race, or a pair of them, depending on which of the two are summed.
int MetricsGenerator::setup_demographic_groups(mysqlpp::Connection& results) {
  // Every group that the gender and race options select, once, with its own gender, race and age
  // bin; where genders or races are summed, the drivers store " " and 0 themselves.
  const std::string head =
      "select " + select_list(metrics_inputs::kDemographicGroups) + " from " +
      input_tables.results("demo_grp");
  std::vector<std::string> selects;
  // This query object only quotes gender texts. It never runs a statement.
  mysqlpp::Query quoting = results.query();
  // Summing both takes every row in one select. Otherwise there is one select per unsummed value,
  // or per pair when neither is summed. For example, genders {F, M} and races {1, 2} give four
  // selects. An empty gender or race list in an unsummed branch gives no selects, so no groups are
  // read and the function returns 0.
  if (sum_genders_c && sum_races_c) {
    selects.push_back(head);
  } else if (sum_genders_c) {
    for (int r : races_c) selects.push_back(head + " where RaceID = " + std::to_string(r));
  } else if (sum_races_c) {
    for (const auto& g : genders_c)
      selects.push_back(head + " where gender = " + sql_quote(quoting, g));
  } else {
    for (const auto& g : genders_c) {
      for (int r : races_c) {
        selects.push_back(head + " where gender = " + sql_quote(quoting, g) +
                          " and RaceID = " + std::to_string(r));
      }
    }
  }
  for (const std::string& select : selects) {
    try {
      mysqlpp::Query query = results.query();
      // Within each select the rows are ordered by demo_grp. The selects themselves run in the
      // order built above.
      const mysqlpp::StoreQueryResult rows = store_statement(query, select + " order by demo_grp");
      for (std::size_t i = 0; i < rows.num_rows(); ++i) {
        DemoGroup group;
        // reset clears the group before each field is set from the row, columns 0 to 3 in order.
        group.reset();
        group.set_demo_grp(int_of(rows[i][0], "demo_grp"));
        group.set_gender(text_of(rows[i][1]));
        group.set_race_id(int_of(rows[i][2], "RaceID"));
        const int agebin = int_of(rows[i][3], "agebin");
        // A bin outside 1 to AgeBinSet::kBins stops the set-up with 1, even though the groups
        // already pushed stay in both lists.
        if (agebin < 1 || agebin > AgeBinSet::kBins) {
          std::cerr << "Age bin " << agebin << " of demographic group " << group.demo_grp()
                    << " is outside 1 to 5. " << std::endl;
          return 1;
        }
        group.set_agebin(agebin);
        // Each group is appended to both lists as the same value, so the two lists hold the same
        // groups in the same order.
        demo_groups_c.push_back(group);
        demo_groups_nc.push_back(group);
      }
    } catch (const std::exception& e) {
      // Any error here, from the query or from an unreadable field, ends the set-up. Groups
      // already appended stay in the lists.
      std::cerr << "Error reading demographic data from risk database; " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
