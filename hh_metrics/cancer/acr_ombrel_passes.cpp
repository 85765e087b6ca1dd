// The two passes of the Ombrel annual cancer risk, written as set-based statements that the server
// runs over one source group at a time (pass 1) and over all pass 1 rows at once (pass 2). A study
// holds 10^4 - 10^6 persons with one row per person, year, source group and chemical; one
// statement per person and chemical would mean tens of millions of round trips.
#include "acr_ombrel_passes.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <tuple>

#include "cancer_common.h"
#include "connection_facts.h"
#include "lock_wait.h"
#include "null_records.h"
#include "pass_support.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::cancer {

namespace {

// The persons of the source group at hand: their first `per_results` row (the lowest recnum of the
// person in the group), whether the gender and race options accept them, and whether they get
// risk rows (accepted, and either written to `acr` already or with a `per_results` row to write).
const char* const kCreatePersonWork =
    "create temporary table acr_person_work (person_num int unsigned not null, has_pr bool not "
    "null, age bigint, gender varchar(8), RaceID bigint, hsect bigint, accepted bool not null "
    "default 0, eligible bool not null default 0, primary key (person_num))";
// The value of each cancer chemical for each person of the group: the last row of 0 or more.
const char* const kCreateChemValues =
    "create temporary table acr_chem_values (person_num int unsigned not null, chemical_num int "
    "not null, risk_value float, primary key (person_num, chemical_num))";
// The cancer chemicals of each weight-of-evidence group of the run.
const char* const kCreateWoeMembers =
    "create temporary table acr_woe_members (chemical_num int not null, woe_id int not null, "
    "primary key (chemical_num, woe_id))";

// A copy of the pass 1 rows, the source of the sums of pass 2.
const char* const kCreatePass1Copy =
    "create temporary table acr_pass1 (person_num int unsigned not null, StudyAreaID smallint "
    "unsigned not null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not "
    "null, chemical_num smallint unsigned not null, woe_id tinyint unsigned not null, year_num "
    "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
    "chemical_num, woe_id, StudyAreaID, FacilityID, SourceTypeID))";

const char* const kAcrRiskColumns =
    "insert into acr_risk (person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, "
    "woe_id, year_num, risk_value) ";

unsigned long long affected(mysqlpp::Connection& conn, const std::string& statement) {
  mysqlpp::Query query = conn.query();
  return execute_statement(query, statement).rows();
}

std::string quoted_list(mysqlpp::Connection& conn, const std::vector<std::string>& texts) {
  std::string list;
  for (const auto& t : texts) list += (list.empty() ? "" : ", ") + sql_quote(conn, t);
  return list;
}

// One source group of one year.
struct Group {
  int year, area, facility, source;
  std::string text() const {
    return "study area = " + std::to_string(area) + ", facility = " + std::to_string(facility) +
           ", source = " + std::to_string(source);
  }
};

class Pass1 {
 public:
  Pass1(MetricsGenerator& run, mysqlpp::Connection& metrics, const AcrSources& sources)
      : run_(run), metrics_(metrics), sources_(sources) {}

  int run(bool& all_persons_written);

 private:
  int prepare_chemicals();
  int one_group(const Group& g, bool& all_persons_written);
  int read_persons(const Group& g, bool& any);
  int accept_persons(const Group& g, bool& any_accepted);
  int write_new_persons(bool& all_persons_written);
  int read_values(const Group& g);
  int write_rows(const Group& g);
  void report_missing_woe_groups();

  MetricsGenerator& run_;
  mysqlpp::Connection& metrics_;
  const AcrSources& sources_;
  std::string cancer_chemicals_;                // "1, 2, 6"
  std::vector<int> woe_less_chemicals_;         // cancer chemicals whose woe id names no group
};

int Pass1::run(bool& all_persons_written) {
  if (int status = prepare_chemicals(); status != 0) return status;
  std::set<std::tuple<int, int, int, int>> done;
  for (int year : run_.year_list) {
    for (const SourceGroup& sg : run_.source_groups) {
      const Group g{year, sg.study_area_id(), sg.facility_id(), sg.source_type_id()};
      if (g.area == 0 || g.facility == 0 || g.source == 0) continue;  // its sums come from pass 2
      // A group named twice would only meet its own rows again.
      if (!done.insert({g.year, g.area, g.facility, g.source}).second) continue;
      if (int status = one_group(g, all_persons_written); status != 0) return status;
    }
  }
  return 0;
}

int Pass1::prepare_chemicals() {
  return prepare_pass_chemicals(run_, metrics_, true, "acr_woe_members", cancer_chemicals_,
                                woe_less_chemicals_);
}

int Pass1::one_group(const Group& g, bool& all_persons_written) {
  bool any = false;
  if (int status = read_persons(g, any); status != 0 || !any) return status;
  bool any_accepted = false;
  if (int status = accept_persons(g, any_accepted); status != 0) return status;
  if (any_accepted) {
    if (int status = write_new_persons(all_persons_written); status != 0) return status;
    if (int status = read_values(g); status != 0) return status;
    if (int status = write_rows(g); status != 0) return status;
    report_missing_woe_groups();
  }
  try {
    execute(metrics_, "delete from acr_person_work");
    execute(metrics_, "delete from acr_chem_values");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error clearing the work tables of the annual cancer risk; " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// The distinct persons of the group's cancer risks, each with its first `per_results` row.
int Pass1::read_persons(const Group& g, bool& any) {
  const std::string a = std::to_string(g.area), f = std::to_string(g.facility),
                    s = std::to_string(g.source);
  try {
    any = affected(metrics_,
                   "insert into acr_person_work (person_num, has_pr, age, gender, RaceID, hsect) "
                   "select c.person_num, pr.recnum is not null, pr.age, pr.gender, pr.RaceID, "
                   "pr.hsect from (select distinct person_num from " +
                       sources_.results_db + "." + run_.input_tables.results("cancer_risk") +
                       " where year_num = " +
                       std::to_string(g.year) + " and StudyAreaID = " + a +
                       " and FacilityID = " + f + " and SourceTypeID = " + s + ") c left join " +
                       sources_.micro_db + "." + run_.input_tables.micro("per_results") +
                       " pr on pr.recnum = (select min(q.recnum) from " +
                       sources_.micro_db + "." + run_.input_tables.micro("per_results") +
                       " q where q.StudyAreaID = " + a +
                       " and q.FacilityID = " + f + " and q.SourceTypeID = " + s +
                       " and q.person = c.person_num)") > 0;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Cancer results not found; " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int Pass1::accept_persons(const Group& g, bool& any_accepted) {
  const bool filter = !(run_.sum_genders_c && run_.sum_races_c);
  // A gender or race that the options compare cannot be NULL: the person would be neither
  // accepted nor left out.
  if (filter) {
    const ComparedNulls nulls =
        compared_nulls(run_.sum_genders_c, run_.sum_races_c, "gender", "RaceID");
    if (refuse_null_record(metrics_,
                           "select concat(" + nulls.column +
                               ", ' of person = ', person_num, ' in ', " +
                               sql_quote(metrics_, g.text()) +
                               ") from acr_person_work where has_pr and " + nulls.condition +
                               " order by person_num limit 1",
                           "per_results holds NULL as the ",
                           "Error reading gender and race of the persons of " + g.text() + "; ") !=
        0) {
      return 1;
    }
  }
  try {
    std::string condition = "1";
    if (filter) {
      condition = "has_pr";
      // The gender is compared exactly, letter case included.
      if (!run_.sum_genders_c) {
        condition += " and cast(gender as binary) in (" + quoted_list(metrics_, run_.genders_c) + ")";
      }
      if (!run_.sum_races_c) condition += " and RaceID in (" + id_list(run_.races_c) + ")";
    }
    execute(metrics_, "update acr_person_work w set accepted = " + condition +
                          ", eligible = (" + condition +
                          ") and (has_pr or exists (select 1 from acr a where a.person_num = "
                          "w.person_num))");
    if (filter) {
      mysqlpp::Query query = metrics_.query();
      const mysqlpp::StoreQueryResult missing = store_statement(
          query, "select person_num from acr_person_work where not has_pr order by person_num");
      for (std::size_t i = 0; i < missing.num_rows(); ++i) {
        std::cerr << "per_results not found for person = " << text_of(missing[i][0]) << std::endl;
      }
    }
    any_accepted = count_of(metrics_, "select count(*) from acr_person_work where accepted") > 0;
  } catch (const std::exception& e) {
    std::cerr << "Error reading gender and race of the persons of " << g.text() << "; "
              << e.what() << std::endl;
    return 1;
  }
  if (!any_accepted) std::cerr << "No people for " << g.text() << std::endl;
  return 0;
}

// The `acr` row of every accepted person that has none yet, from its first `per_results` row.
int Pass1::write_new_persons(bool& all_persons_written) {
  const std::string select =
      std::string("select person_num, hsect, age, ") + (run_.sum_genders_c ? "' '" : "gender") +
      ", " + (run_.sum_races_c ? "0" : "RaceID") +
      " from acr_person_work w where accepted and has_pr and not exists (select 1 from acr a "
      "where a.person_num = w.person_num) order by person_num";
  const std::string head = "insert into acr (person_num, hsect, age, gender, RaceID) ";
  try {
    execute(metrics_, head + select);
    return 0;
  } catch (const mysqlpp::BadQuery&) {
    // A row the table refuses (an age or home sector out of its range): one statement per person,
    // so that every other person is written and the refused one is reported.
  }
  mysqlpp::StoreQueryResult rows;
  try {
    mysqlpp::Query query = metrics_.query();
    rows = store_statement(query, select);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading the persons of the annual cancer risk; " << e.what() << std::endl;
    return 1;
  }
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    const std::string person = text_of(rows[i][0]);
    try {
      mysqlpp::Query query = metrics_.query();
      exec_statement(query,
                     head + "values (" + person + ", " +
                         std::to_string(integer_field(field_text(rows[i][1]), "hsect")) + ", " +
                         std::to_string(integer_field(field_text(rows[i][2]), "age")) + ", " +
                         sql_quote(query, text_of(rows[i][3])) + ", " +
                         std::to_string(integer_field(field_text(rows[i][4]), "RaceID")) + ")");
    } catch (const FieldError& e) {
      std::cerr << "Error reading per_results for person = " << person << "; " << e.what()
                << std::endl;
      return 1;
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error writing person# " << person << " to output database; " << e.what()
                << std::endl;
      all_persons_written = false;
    }
  }
  return 0;
}

// Each person's value of each cancer chemical: the last row (by record number) of 0 or more.
int Pass1::read_values(const Group& g) {
  if (cancer_chemicals_.empty()) return 0;
  const std::string failure = "Error reading values for the persons of " + g.text() + "; ";
  const std::string records =
      " from " + sources_.results_db + "." + run_.input_tables.results("cancer_risk") +
      " c join acr_person_work w on w.person_num = c.person_num where w.eligible and "
      "c.year_num = " +
      std::to_string(g.year) + " and c.StudyAreaID = " + std::to_string(g.area) +
      " and c.FacilityID = " + std::to_string(g.facility) +
      " and c.SourceTypeID = " + std::to_string(g.source) + " and c.chemical_num in (" +
      cancer_chemicals_ + ")";
  if (refuse_null_record(metrics_,
                         "select " + risk_record_name("c") + records +
                             " and c.risk_value is null order by c.recnum limit 1",
                         failure + "cancer_risk holds a NULL risk_value in record ",
                         failure) != 0) {
    return 1;
  }
  try {
    execute(metrics_,
            "insert into acr_chem_values (person_num, chemical_num, risk_value) select "
            "c.person_num, c.chemical_num, c.risk_value" +
                records +
                " and c.risk_value >= 0 order by c.recnum on duplicate key update risk_value = "
                "values(risk_value)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int Pass1::write_rows(const Group& g) {
  const std::string ids = std::to_string(g.area) + ", " + std::to_string(g.facility) + ", " +
                          std::to_string(g.source) + ", ";
  const std::string year = std::to_string(g.year);
  // Every eligible person, also one without a value: the sum of the values above 0, or 0.
  if (run_.aggregate_all &&
      run_reported(metrics_,
                   kAcrRiskColumns + std::string("select w.person_num, ") + ids + "0, 0, " + year +
                       ", coalesce(sum(case when v.risk_value > 0 then v.risk_value end), 0) from "
                       "acr_person_work w left join acr_chem_values v on v.person_num = "
                       "w.person_num where w.eligible group by w.person_num",
                   "Failure storing risk results, all chemicals, " + g.text() + "; ") != 0) {
    return 1;
  }
  if (run_.aggregate_none &&
      run_reported(metrics_,
                   kAcrRiskColumns + std::string("select person_num, ") + ids +
                       "chemical_num, 0, " + year + ", risk_value from acr_chem_values",
                   "Failed writing risk to acr_risk file; ") != 0) {
    return 1;
  }
  if (run_.aggregate_woe &&
      run_reported(metrics_,
                   kAcrRiskColumns + std::string("select v.person_num, ") + ids + "0, m.woe_id, " +
                       year +
                       ", sum(v.risk_value) from acr_chem_values v join acr_woe_members m on "
                       "m.chemical_num = v.chemical_num group by v.person_num, m.woe_id",
                   "Failed writing cancer results to the acr_risk file; ") != 0) {
    return 1;
  }

  return 0;
}

// A cancer chemical whose weight of evidence has no group is named once per person and group.
void Pass1::report_missing_woe_groups() {
  cancer::report_missing_woe_groups(metrics_, "select count(*) from acr_person_work where eligible",
                                    woe_less_chemicals_);
}

}  // namespace

int acr_ombrel_pass1(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     const AcrSources& sources, bool& all_persons_written) {
  try {
    PassTables tables(metrics, {kCreatePersonWork, kCreateChemValues, kCreateWoeMembers},
                      "drop temporary table if exists acr_person_work, acr_chem_values, "
                      "acr_woe_members");
    Pass1 pass(run, metrics, sources);
    return pass.run(all_persons_written);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual cancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }
}

int acr_ombrel_pass2(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     bool all_persons_written) {
  const std::string years = id_list(run.year_list);
  if (years.empty()) return 0;
  const std::string lists[] = {id_list(run.study_area_ids), id_list(run.facility_ids),
                               id_list(run.source_type_ids)};
  const char* names[] = {"StudyAreaID", "FacilityID", "SourceTypeID"};
  // Which id columns each sum keeps: study area (a), study area and facility (b), study area and
  // source type (c), source type (d), source type and facility (e), facility (f), none (g).
  const std::vector<std::vector<int>> forms = {{0}, {0, 1}, {0, 2}, {2}, {2, 1}, {1}, {}};
  try {
    // The pass 1 rows, apart from the table the sums go into, in the order of its key, so that
    // every sum is formed over the rows as they stood after pass 1. Only the persons of `acr` are
    // summed; the condition matters only when one of them could not be written there.
    execute(metrics, kCreatePass1Copy);
    execute(metrics,
            "insert into acr_pass1 select * from acr_risk where StudyAreaID <> 0 and FacilityID "
            "<> 0 and SourceTypeID <> 0 and year_num in (" +
                years + ")" +
                (all_persons_written ? "" : " and person_num in (select person_num from acr)"));
    for (const auto& form : forms) {
      std::string kept, condition, ids;
      bool possible = true;
      for (int k = 0; k < 3; ++k) {
        const bool keep = std::find(form.begin(), form.end(), k) != form.end();
        ids += std::string(keep ? names[k] : "0") + ", ";
        if (!keep) continue;
        possible = possible && !lists[k].empty();
        kept += std::string(", ") + names[k];
        condition += std::string(condition.empty() ? " where " : " and ") + names[k] + " in (" +
                     lists[k] + ")";
      }
      if (!possible) continue;  // no id to sum over
      // A sum of 0 (as the float column stores it) is no risk and is not kept.
      execute(metrics, kAcrRiskColumns + std::string("select person_num, ") + ids +
                           "chemical_num, woe_id, year_num, sum(risk_value) as total from "
                           "acr_pass1" +
                           condition + " group by year_num, person_num, chemical_num, woe_id" +
                           kept + " having cast(total as float) > 0");
    }
    execute(metrics, "drop temporary table acr_pass1");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error summing the annual cancer risks over study areas, facilities and source "
                 "types; "
              << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav::cancer
