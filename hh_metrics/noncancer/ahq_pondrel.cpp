// The noncancer driver of the Pondrel model: the annual hazard quotient or index of every modelled
// person at each geography level (`ahq`) and per source type (`ahq_risk`), row 2 of `metrics` and
// the 'NC' home sectors, then the Pondrel noncancer chain. A national study holds 10^6 persons and
// more, so the rows are written set-based from the results database of the same server; the work
// tables carry the loop order (years, counties, demographic groups) where the first occurrence of
// a person decides.
#include <iostream>
#include <set>

#include "annual_steps.h"
#include "connection_facts.h"
#include "lock_wait.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "null_records.h"
#include "sql_text.h"

namespace quav {

namespace {

// The loop orders as tables: years, the county groups (the state, national and urban/rural
// groups are written from the county rows), the demographic groups, the source types, and the
// chemicals of the run with what they add to.
void make_order_tables(const MetricsGenerator& run, noncancer::WorkTables& work,
                       mysqlpp::Connection& metrics) {
  work.create("np_years",
              "year_num smallint unsigned not null, year_ord int not null, "
              "primary key (year_num)");
  work.create("np_counties",
              "state_id tinyint not null, county_id mediumint not null, "
              "group_ord int not null, primary key (state_id, county_id)");
  work.create("np_demo",
              "demo_grp tinyint not null, gender char(1) not null, RaceID tinyint not "
              "null, agebin tinyint not null, demo_ord int not null, "
              "primary key (demo_grp)");
  work.create("np_types", "SourceTypeID tinyint not null, primary key (SourceTypeID)");
  work.create("np_chems",
              "chemical_num smallint unsigned not null, is_noncancer bool not null, "
              "organ_num smallint unsigned not null, primary key (chemical_num)");
  std::vector<std::vector<std::string>> years, counties, demo, types, chems;
  for (std::size_t i = 0; i < run.year_list.size(); ++i) {
    years.push_back({std::to_string(run.year_list[i]), std::to_string(i)});
  }
  for (const SourceGroup& g : run.source_groups) {
    if (g.study_area_id() == 0 || g.facility_id() == 0 || g.source_type_id() != 0) continue;
    counties.push_back({std::to_string(g.study_area_id()), std::to_string(g.facility_id()),
                        std::to_string(counties.size())});
  }
  mysqlpp::Query quoting = metrics.query();
  std::set<int> seen_groups, seen_types, seen_chems;
  for (const DemoGroup& d : run.demo_groups_nc) {
    if (!seen_groups.insert(d.demo_grp()).second) continue;
    demo.push_back({std::to_string(d.demo_grp()), sql_quote(quoting, d.gender()),
                    std::to_string(d.race_id()), std::to_string(d.agebin()),
                    std::to_string(demo.size())});
  }
  for (int t : run.source_type_ids) {
    if (seen_types.insert(t).second) types.push_back({std::to_string(t)});
  }
  for (const ChemicalRecord& c : run.chemical_list) {
    // The first record of a chemical takes its values.
    if (!seen_chems.insert(c.number()).second) continue;
    // An organ sum needs a target organ of 1 or more: organ 0 would share the key of the sum over
    // all chemicals.
    const int organ = run.aggregate_organ && c.TargetOrgan_ID() >= 1 ? c.TargetOrgan_ID() : 0;
    chems.push_back({std::to_string(c.number()), c.isNoncancer ? "1" : "0", std::to_string(organ)});
  }
  noncancer::insert_values(metrics, "np_years", years);
  noncancer::insert_values(metrics, "np_counties", counties);
  noncancer::insert_values(metrics, "np_demo", demo);
  noncancer::insert_values(metrics, "np_types", types);
  noncancer::insert_values(metrics, "np_chems", chems);
}

// The person rows and hazard values. Returns 0, or 1 after its message.
int write_pondrel_rows(const MetricsGenerator& run, mysqlpp::Connection& results,
                       mysqlpp::Connection& metrics) {
  noncancer::WorkTables work(metrics);
  std::string results_db;
  try {
    results_db = quoted_attached_database(results);
    make_order_tables(run, work, metrics);
    work.create("np_persons",
                "year_num smallint unsigned not null, state_id tinyint not null, county_id "
                "mediumint not null, demo_grp tinyint not null, person_num int unsigned not null, "
                "first_recnum int not null, year_ord int not null, group_ord int not null, "
                "demo_ord int not null, primary key (year_num, state_id, county_id, demo_grp, "
                "person_num)");
    work.create("np_yp",
                "year_num smallint unsigned not null, person_num int unsigned not null, "
                "primary key (year_num, person_num)");
    work.create("np_pt",
                "year_num smallint unsigned not null, person_num int unsigned not null, "
                "SourceTypeID tinyint not null, "
                "primary key (year_num, person_num, SourceTypeID)");
    work.create(
        "np_values",
        "year_num smallint unsigned not null, person_num int unsigned not null, "
        "SourceTypeID tinyint not null, chemical_num smallint unsigned not null, "
        "risk_value float not null, is_noncancer bool not null, organ_num smallint "
        "unsigned not null, primary key (year_num, person_num, SourceTypeID, chemical_num)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual noncancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }

  // Each person is written at the county, state and national level, and with urban_rural_sum also
  // at the three levels of the person's urban/rural class (from the person's first record).
  std::string levels = "select 1 lv union all select 2 union all select 3";
  if (run.urban_rural_sum) levels += " union all select 4 union all select 5 union all select 6";
  const std::string gender = run.sum_genders_nc ? "' '" : "d.gender";
  const std::string race = run.sum_races_nc ? "0" : "d.RaceID";
  const std::string columns =
      "(person_num, SourceTypeID, chemical_num, organ_num, year_num, risk_value)";
  const std::string same_pt =
      "v.year_num = pt.year_num and v.person_num = pt.person_num and "
      "v.SourceTypeID = pt.SourceTypeID";

  std::vector<noncancer::Statement> statements = {
      {"insert into np_persons select n.year_num, n.state_id, n.county_id, n.demo_grp, "
       "n.person_num, min(n.recnum), y.year_ord, g.group_ord, d.demo_ord from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n join np_years y on y.year_num = n.year_num join "
           "np_counties g on g.state_id = n.state_id and g.county_id = n.county_id join np_demo "
           "d on d.demo_grp = n.demo_grp group by n.year_num, n.state_id, n.county_id, "
           "n.demo_grp, n.person_num, y.year_ord, g.group_ord, d.demo_ord",
       "No modeled individuals found in noncancer_risk; "},
      // A person met again (a later year) gives the same key: the row first written stays.
      {"insert into ahq (state_id, county_id, urban_rural_id, person_num, hsect, age, gender, "
       "RaceID) select s, c, u, person_num, hsect, age, gender, RaceID from (select "
       "p.year_ord, p.group_ord, p.demo_ord, p.person_num, l.lv, if(l.lv in (3, 6), 0, "
       "p.state_id) s, if(l.lv in (1, 4), p.county_id, 0) c, if(l.lv > 3, n.urban_rural_id, 0) "
       "u, n.hsect, d.agebin - 1 age, " +
           gender + " gender, " + race + " RaceID from np_persons p join " + results_db + "." +
           run.input_tables.results("noncancer_risk") +
           " n on n.recnum = p.first_recnum join np_demo d on d.demo_grp = "
           "p.demo_grp join (" +
           levels +
           ") l) x order by year_ord, group_ord, demo_ord, "
           "person_num, lv on duplicate key update age = ahq.age",
       "Error writing modeled individuals to ahq table in output database; "},
      {"insert into np_yp select distinct year_num, person_num from np_persons",
       "Error retrieving chemical records; "},
      {"insert into np_pt select distinct n.year_num, n.person_num, n.SourceTypeID from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n join np_yp y on y.year_num = n.year_num and "
           "y.person_num = n.person_num join np_types t on t.SourceTypeID = n.SourceTypeID",
       "Error retrieving chemical records; "},
      // A chemical's value is its last record (by record number) of the person, year and source
      // type, whatever its value; a record without a value is refused first.
      {"insert into np_values select n.year_num, n.person_num, n.SourceTypeID, n.chemical_num, "
       "n.risk_value, l.is_noncancer, l.organ_num from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n join (select max(n2.recnum) recnum, c.is_noncancer, "
           "c.organ_num from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n2 join np_pt pt on pt.year_num = "
           "n2.year_num and pt.person_num = n2.person_num and pt.SourceTypeID = n2.SourceTypeID "
           "join np_chems c on c.chemical_num = n2.chemical_num group by n2.year_num, "
           "n2.person_num, n2.SourceTypeID, n2.chemical_num, c.is_noncancer, c.organ_num) l on "
           "l.recnum = n.recnum",
       "Error retrieving chemical records; ",
       [&] {
         return refuse_null_record(
             metrics,
             "select " + risk_record_name("n") + " from " + results_db + "." +
                 run.input_tables.results("noncancer_risk") +
                 " n join np_pt pt on pt.year_num = n.year_num and "
                 "pt.person_num = n.person_num and pt.SourceTypeID = n.SourceTypeID join "
                 "np_chems c on c.chemical_num = n.chemical_num where n.risk_value is null "
                 "order by n.recnum limit 1",
             "Error retrieving chemical records; noncancer_risk holds a NULL risk_value in "
             "record ",
             "Error retrieving chemical records; ");
       }},
  };
  if (run.aggregate_all) {
    statements.push_back(
        {"insert into ahq_risk " + columns +
             " select pt.person_num, pt.SourceTypeID, 0, 0, pt.year_num, coalesce(sum(case when "
             "v.risk_value > 0 then v.risk_value end), 0) from np_pt pt left join np_values v on " +
             same_pt + " group by pt.year_num, pt.person_num, pt.SourceTypeID",
         "Failure storing risk results, all chemicals; "});
  }
  if (run.aggregate_none) {
    statements.push_back({"insert into ahq_risk " + columns +
                              " select person_num, SourceTypeID, chemical_num, 0, year_num, "
                              "risk_value from np_values where risk_value >= 0",
                          "Failed writing risk to ahq_risk file; "});
  }
  if (run.aggregate_organ) {
    statements.push_back(
        {"insert into ahq_risk " + columns +
             " select person_num, SourceTypeID, 0, organ_num, year_num, sum(risk_value) from "
             "np_values where is_noncancer and risk_value >= 0 and organ_num > 0 group by "
             "year_num, person_num, SourceTypeID, organ_num",
         "Failed writing noncancer results to ahq_risk file; "});
  }
  return noncancer::run_statements(metrics, statements);
}

}  // namespace

int MetricsGenerator::ahq_pondrel(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  std::string description;
  if (start_annual_hazard(metrics, description,
                          {annual_person_table(Half::kNoncancer, true),
                           annual_value_table(Half::kNoncancer, true)}) != 0) {
    return 1;
  }
  if (write_pondrel_rows(*this, results, metrics) != 0) return 1;

  // Written before the count, so it exists also when no hazard value was produced.
  if (write_run_metrics_row(*this, metrics, 2, "ahq", description,
                            "Failure writing metadata for risk metric #2 to output database. ") !=
      0) {
    return 1;
  }
  if (const auto stop = stop_without_values(
          metrics, "ahq_risk", "No noncancer results produced for these chemicals. ")) {
    return *stop;
  }
  if (const auto stop = add_pondrel_home_sectors(
          metrics, "NC", "ahq", "No home sectors found in noncancer risk table.")) {
    return *stop;
  }
  return pondrel_noncancer_chain(metrics);
}

}  // namespace quav
