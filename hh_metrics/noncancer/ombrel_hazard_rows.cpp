// The annual hazard rows of the Ombrel population, written set-based. A study holds 10^4 - 10^6
// persons, each with records in several source groups and years, so every step is one statement
// over all years and groups rather than one per person; the work tables carry the loop order
// (years, then source groups) where the first occurrence of a person decides.
#include "ombrel_hazard_rows.h"

#include <iostream>
#include <map>
#include <set>

#include "ahq_person_rows.h"
#include "connection_facts.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "null_records.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::noncancer {

namespace {

const char* const kGroupColumns = "StudyAreaID, FacilityID, SourceTypeID";

// The join condition of two tables on the source group of a row, year and person.
std::string same_row(const char* a, const char* b) {
  std::string condition;
  for (const char* c : {"year_num", "StudyAreaID", "FacilityID", "SourceTypeID"}) {
    condition += std::string(condition.empty() ? "" : " and ") + a + "." + c + " = " + b + "." + c;
  }
  return condition + " and " + a + ".person_num = " + b + ".person_num";
}

// The loop orders as tables: the analysis years and the fully specified source groups, each with
// its position; and the noncancer chemicals with the target organ they add to.
void make_order_tables(const MetricsGenerator& run, WorkTables& work,
                       mysqlpp::Connection& metrics) {
  work.create("nc_years",
              "year_num smallint unsigned not null, year_ord int not null, "
              "primary key (year_num)");
  work.create("nc_groups",
              "StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null, "
              "SourceTypeID smallint unsigned not null, group_ord int not null, "
              "primary key (StudyAreaID, FacilityID, SourceTypeID)");
  work.create("nc_chems",
              "chemical_num smallint unsigned not null, organ_num smallint unsigned "
              "not null, primary key (chemical_num)");
  std::vector<std::vector<std::string>> years, groups, chems;
  for (std::size_t i = 0; i < run.year_list.size(); ++i) {
    years.push_back({std::to_string(run.year_list[i]), std::to_string(i)});
  }
  for (const SourceGroup& g : run.source_groups) {
    if (g.study_area_id() == 0 || g.facility_id() == 0 || g.source_type_id() == 0) continue;
    groups.push_back({std::to_string(g.study_area_id()), std::to_string(g.facility_id()),
                      std::to_string(g.source_type_id()), std::to_string(groups.size())});
  }
  std::set<int> seen;
  for (const ChemicalRecord& c : run.chemical_list) {
    // A chemical selected twice has one value per person.
    if (!c.isNoncancer || !seen.insert(c.number()).second) continue;
    // Only chemicals with a target organ of 1 or more add to an organ sum.
    const int organ = run.aggregate_organ && c.TargetOrgan_ID() >= 1 ? c.TargetOrgan_ID() : 0;
    chems.push_back({std::to_string(c.number()), std::to_string(organ)});
  }
  insert_values(metrics, "nc_years", years);
  insert_values(metrics, "nc_groups", groups);
  insert_values(metrics, "nc_chems", chems);
}

// The notes of the person filter, in loop order: a person without a `per_results` row, and a
// source group whose persons were all left out.
void print_filter_notes(const MetricsGenerator& run, mysqlpp::Connection& metrics) {
  using Key = std::pair<long long, long long>;  // (year order, group order)
  std::multimap<Key, std::string> notes;
  mysqlpp::Query query = metrics.query();
  if (!(run.sum_genders_nc && run.sum_races_nc)) {
    const mysqlpp::StoreQueryResult missing = store_statement(
        query,
        "select year_ord, group_ord, person_num from nc_taken where pr_recnum is null "
        "order by year_ord, group_ord, person_num");
    for (std::size_t i = 0; i < missing.num_rows(); ++i) {
      notes.emplace(Key{int_of(missing[i][0], "year_ord"), int_of(missing[i][1], "group_ord")},
                    "per_results not found for person = " + text_of(missing[i][2]));
    }
  }
  const mysqlpp::StoreQueryResult empty = store_statement(
      query,
      "select year_ord, group_ord, StudyAreaID, FacilityID, SourceTypeID from nc_taken "
      "group by year_ord, group_ord, StudyAreaID, FacilityID, SourceTypeID "
      "having max(taken) = 0 order by year_ord, group_ord");
  for (std::size_t i = 0; i < empty.num_rows(); ++i) {
    notes.emplace(Key{int_of(empty[i][0], "year_ord"), int_of(empty[i][1], "group_ord")},
                  "no people for study area = " + text_of(empty[i][2]) + ", facility = " +
                      text_of(empty[i][3]) + ", source = " + text_of(empty[i][4]));
  }
  for (const auto& [key, note] : notes) std::cerr << note << std::endl;
}

// The first chosen person whose first `per_results` row of a group holds NULL as the gender or
// race that the options compare: reported, 1; else 0.
int refuse_null_demography(const MetricsGenerator& run, mysqlpp::Connection& metrics,
                           const std::string& micro_db) {
  const ComparedNulls nulls =
      compared_nulls(run.sum_genders_nc, run.sum_races_nc, "p.gender", "p.RaceID");
  return refuse_null_record(
      metrics,
      "select concat(" + nulls.column +
          ", ' of person = ', t.person_num, ' in study area = ', t.StudyAreaID, ', facility = ', "
          "t.FacilityID, ', source = ', t.SourceTypeID) from nc_taken t join " +
          micro_db + "." + run.input_tables.micro("per_results") +
          " p on p.recnum = t.pr_recnum where " + nulls.condition +
          " order by t.year_ord, t.group_ord, t.person_num limit 1",
      "per_results holds NULL as the ",
      "Error reading gender and race of the modeled individuals; ");
}

}  // namespace

int OmbrelHazardRows::write_person_values(mysqlpp::Connection& results,
                                          mysqlpp::Connection& micro) {
  const MetricsGenerator& run = run_;
  mysqlpp::Connection& metrics = metrics_;
  WorkTables& work = work_;
  std::string results_db, micro_db;
  try {
    results_db = quoted_attached_database(results);
    micro_db = quoted_attached_database(micro);
    make_order_tables(run, work, metrics);
    work.create("nc_taken",
                "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, "
                "FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
                "person_num int unsigned not null, year_ord int not null, group_ord int not null, "
                "pr_recnum int, taken bool not null default false, "
                "valued bool not null default false, "
                "primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, person_num)");
    work.create("nc_first",
                "person_num int unsigned not null, pr_recnum int not null, year_ord int not null, "
                "group_ord int not null, primary key (person_num)");
    work.create("nc_values",
                "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, "
                "FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
                "person_num int unsigned not null, chemical_num smallint unsigned not null, "
                "organ_num smallint unsigned not null, risk_value float not null, primary key "
                "(year_num, StudyAreaID, FacilityID, SourceTypeID, person_num, chemical_num)");
    // The fully specified rows of ahq_risk, from which the aggregate sums are formed.
    work.create("nc_rows",
                "person_num int unsigned not null, StudyAreaID smallint unsigned not null, "
                "FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
                "chemical_num smallint unsigned not null, organ_num smallint unsigned not null, "
                "year_num smallint unsigned not null, risk_value float, primary key (year_num, "
                "person_num, chemical_num, organ_num, StudyAreaID, FacilityID, SourceTypeID)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual noncancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }

  // A person is chosen by the first `per_results` row of the group (house rule: "first" is by
  // the table's key), unless genders and races are both summed.
  const bool take_all = run.sum_genders_nc && run.sum_races_nc;
  std::string chosen = "true";
  if (!run.sum_genders_nc) {
    std::string codes;
    mysqlpp::Query quoting = metrics.query();
    for (const std::string& g : run.genders_nc)
      codes += (codes.empty() ? "" : ",") + sql_quote(quoting, g);
    chosen = "binary p.gender in (" + codes + ")";  // compared exactly, as the codes are
  }
  if (!run.sum_races_nc) chosen += " and p.RaceID in (" + int_list(run.races_nc) + ")";

  const std::string gender = run.sum_genders_nc ? "' '" : "p.gender";
  const std::string race = run.sum_races_nc ? "0" : "p.RaceID";
  const std::string first_met_earlier =
      "f.person_num is not null and (f.year_ord < t.year_ord or "
      "(f.year_ord = t.year_ord and f.group_ord < t.group_ord))";
  const std::string columns =
      "(person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, "
      "organ_num, year_num, risk_value)";

  const std::vector<Statement> persons = {
      {"insert into nc_taken (year_num, StudyAreaID, FacilityID, SourceTypeID, person_num, "
       "year_ord, group_ord) select distinct n.year_num, n.StudyAreaID, n.FacilityID, "
       "n.SourceTypeID, n.person_num, y.year_ord, g.group_ord from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n join nc_years y on y.year_num = n.year_num join "
           "nc_groups g on g.StudyAreaID = n.StudyAreaID and g.FacilityID = n.FacilityID and "
           "g.SourceTypeID = n.SourceTypeID",
       "Noncancer results not found; "},
      {"update nc_taken t join (select p.StudyAreaID, p.FacilityID, p.SourceTypeID, p.person, "
       "min(p.recnum) recnum from " +
           micro_db + "." + run.input_tables.micro("per_results") +
           " p join nc_groups g on g.StudyAreaID = p.StudyAreaID and "
           "g.FacilityID = p.FacilityID and g.SourceTypeID = p.SourceTypeID group by "
           "p.StudyAreaID, p.FacilityID, p.SourceTypeID, p.person) f on f.StudyAreaID = "
           "t.StudyAreaID and f.FacilityID = t.FacilityID and f.SourceTypeID = t.SourceTypeID "
           "and f.person = t.person_num set t.pr_recnum = f.recnum",
       "Error reading per_results of the modeled individuals; "},
      {take_all ? std::string("update nc_taken set taken = true")
                : "update nc_taken t join " + micro_db + "." +
                      run.input_tables.micro("per_results") +
                      " p on p.recnum = t.pr_recnum set t.taken = (" + chosen + ")",
       "Error reading gender and race of the modeled individuals; ",
       // A gender or race that the options compare cannot be NULL: the person would be neither
       // taken nor left out.
       [&] { return take_all ? 0 : refuse_null_demography(run, metrics, micro_db); }},
  };
  if (run_statements(metrics, persons) != 0) return 1;
  try {
    print_filter_notes(run, metrics);
  } catch (const std::exception& e) {
    std::cerr << "Error reading the chosen modeled individuals; " << e.what() << std::endl;
    return 1;
  }

  // The person row comes from the first year and source group, in loop order, in which the
  // person is chosen and has a `per_results` row that the table takes.
  if (run_reported(metrics,
                   "insert into nc_first select person_num, pr_recnum, year_ord, group_ord from "
                   "(select person_num, pr_recnum, year_ord, group_ord, row_number() over "
                   "(partition by person_num order by year_ord, group_ord) first from nc_taken "
                   "where taken and pr_recnum is not null) x where first = 1",
                   "Error reading the first source group of the modeled individuals; ") != 0 ||
      write_person_rows(metrics, micro_db, run.input_tables.micro("per_results"), gender, race,
                        all_persons_written_) != 0) {
    return 1;
  }

  std::vector<Statement> rows = {
      // A chosen person without a `per_results` row in a group gets values there only when the
      // person row was written earlier in the loop.
      {"update nc_taken t left join nc_first f on f.person_num = t.person_num set t.valued = "
       "t.taken and (t.pr_recnum is not null or (" +
           first_met_earlier + "))",
       "Error reading the first source group of the modeled individuals; "},
      // Each chemical's value is its last record (by record number) of 0 or more.
      {"insert into nc_values select n.year_num, n.StudyAreaID, n.FacilityID, n.SourceTypeID, "
       "n.person_num, n.chemical_num, l.organ_num, n.risk_value from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n join (select max(n2.recnum) recnum, c.organ_num from " +
           results_db + "." + run.input_tables.results("noncancer_risk") +
           " n2 join nc_taken t on " + same_row("t", "n2") +
           " join nc_chems c on c.chemical_num = n2.chemical_num where t.valued and "
           "n2.risk_value >= 0 group by n2.year_num, n2.StudyAreaID, n2.FacilityID, "
           "n2.SourceTypeID, n2.person_num, n2.chemical_num, c.organ_num) l on l.recnum = n.recnum",
       "Error reading noncancer values of the modeled individuals; ",
       // A record without a value would drop out of every sum.
       [&] {
         return refuse_null_record(
             metrics,
             "select " + risk_record_name("n") + " from " + results_db + "." +
                 run.input_tables.results("noncancer_risk") +
                 " n join nc_taken t on " + same_row("t", "n") +
                 " join nc_chems c on c.chemical_num = n.chemical_num where t.valued and "
                 "n.risk_value is null order by n.recnum limit 1",
             "noncancer_risk holds a NULL risk_value in record ",
             "Error reading noncancer values of the modeled individuals; ");
       }},
  };
  if (run.aggregate_all) {
    // Also for a person none of whose chemicals has a value: the sum is then 0.
    rows.push_back({"insert into nc_rows " + columns +
                        " select t.person_num, t.StudyAreaID, t.FacilityID, t.SourceTypeID, 0, 0, "
                        "t.year_num, coalesce(sum(case when v.risk_value > 0 then v.risk_value "
                        "end), 0) from nc_taken t left join nc_values v on " +
                        same_row("v", "t") +
                        " where t.valued group by t.year_num, t.StudyAreaID, "
                        "t.FacilityID, t.SourceTypeID, t.person_num",
                    "Failure storing risk results, all chemical; "});
  }
  if (run.aggregate_none) {
    rows.push_back({"insert into nc_rows " + columns +
                        " select person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, "
                        "0, year_num, risk_value from nc_values",
                    "Failed writing to ahq_risk table; "});
  }
  if (run.aggregate_organ) {
    rows.push_back({"insert into nc_rows " + columns +
                        " select person_num, StudyAreaID, FacilityID, SourceTypeID, 0, organ_num, "
                        "year_num, sum(risk_value) from nc_values where organ_num > 0 group by "
                        "year_num, StudyAreaID, FacilityID, SourceTypeID, person_num, organ_num",
                    "Failed writing risk to ahq_risk table; "});
  }
  rows.push_back(
      {"insert into ahq_risk " + columns +
           " select person_num, StudyAreaID, FacilityID, "
           "SourceTypeID, chemical_num, organ_num, year_num, risk_value from nc_rows order by "
           "year_num, person_num, chemical_num, organ_num, StudyAreaID, FacilityID, "
           "SourceTypeID",
       "Failed writing to ahq_risk table; "});
  return run_statements(metrics, rows);
}

int OmbrelHazardRows::write_aggregates() {
  const MetricsGenerator& run = run_;
  // Ids of 0 never occur in the fully specified groups whose rows are summed, so they are left out
  // of the lists (a 0 in a list would only give empty sums).
  auto non_zero = [](const std::vector<int>& ids) {
    std::vector<int> out;
    for (int id : ids) {
      if (id != 0) out.push_back(id);
    }
    return int_list(out);
  };
  const std::string areas = non_zero(run.study_area_ids);
  const std::string facilities = non_zero(run.facility_ids);
  const std::string sources = non_zero(run.source_type_ids);
  const std::string years = int_list(run.year_list);
  if (years.empty()) return 0;

  // The aggregate forms; each sums the fully specified rows it covers, per year, person and
  // chemical aggregation. Only sums above 0 are kept, as the fully specified rows keep their
  // zeros. A form over an empty id list has no rows.
  struct Form {
    const char* area;
    const char* facility;
    const char* source;
  };
  const Form forms[] = {
      {"StudyAreaID", nullptr, nullptr},
      {"StudyAreaID", "FacilityID", nullptr},
      {"StudyAreaID", nullptr, "SourceTypeID"},
      {nullptr, nullptr, "SourceTypeID"},
      {nullptr, "FacilityID", "SourceTypeID"},
      {nullptr, "FacilityID", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const Form& f : forms) {
    // Only the persons of `ahq` are summed; that matters only when one of them could not be
    // written there.
    std::string condition = "year_num in (" + years + ")" +
                            (all_persons_written_ ? ""
                                                  : " and person_num in (select person_num "
                                                    "from ahq)");
    std::string group = "year_num, person_num, chemical_num, organ_num";
    bool empty = false;
    auto add = [&](const char* column, const std::string& ids) {
      if (column == nullptr) return;
      empty = empty || ids.empty();
      condition += std::string(" and ") + column + " in (" + ids + ")";
      group += std::string(", ") + column;
    };
    add(f.area, areas);
    add(f.facility, facilities);
    add(f.source, sources);
    if (empty) continue;
    const std::string sql =
        std::string("insert into ahq_risk (person_num, ") + kGroupColumns +
        ", chemical_num, organ_num, year_num, risk_value) select person_num, " +
        (f.area ? f.area : "0") + ", " + (f.facility ? f.facility : "0") + ", " +
        (f.source ? f.source : "0") +
        ", chemical_num, organ_num, year_num, sum(risk_value) from nc_rows where " + condition +
        " group by " + group + " having sum(risk_value) > 0";
    if (run_reported(metrics_, sql, "Error summing noncancer values over source groups; ") != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace quav::noncancer
