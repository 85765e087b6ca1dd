// The ingestion run of hh_risk: its sequence of steps and the set-up of its chemicals, pathways and
// cohorts.
#include "cohort_risk.h"

#include <iostream>
#include <strings.h>
#include <utility>

#include "cohort_fields.h"
#include "copied_text.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "results_dbs.h"
#include "sql_text.h"

namespace quav {

// The constructor only stores the credentials and table names; no connection is used yet.
CohortRisk::CohortRisk(const DbCredentials& credentials, TableNames input_tables,
                       TableNames chem_tables)
    : credentials_(credentials),
      input_tables_(std::move(input_tables)),
      chem_tables_(std::move(chem_tables)) {}

// The steps run in this order. The first nonzero status ends the run and is returned;
// purge_chemicals' status is returned as it is.
int CohortRisk::run(mysqlpp::Connection& input, mysqlpp::Connection& output,
                    mysqlpp::Connection& chem_props) {
  if (int status = setup(input, output, chem_props); status != 0) return status;
  if (int status = run_monte_carlo(input, output); status != 0) return status;
  if (int status = create_result_indexes(output); status != 0) return status;
  return purge_chemicals(output);
}

int CohortRisk::setup(mysqlpp::Connection& in, mysqlpp::Connection& risk,
                      mysqlpp::Connection& props) {
  // The settings are read first because load_cohorts uses use_default_ed to choose each cohort's
  // ED_type and may set random_ed.
  if (int status = settings_.read(risk); status != 0) return status;
  if (int status = load_chemicals(in, risk, props); status != 0) return status;
  if (int status = load_pathways(in, risk); status != 0) return status;
  return load_cohorts(in, risk);
}

// ---- chemicals ----

int CohortRisk::load_chemicals(mysqlpp::Connection& in, mysqlpp::Connection& risk,
                               mysqlpp::Connection& props) {
  mysqlpp::StoreQueryResult rows;
  try {
    require_connected(in);
    // The whole chemical list is stored in memory before any row is written.
    rows = store_statement(in, "Select " + select_list(input_tables::kChemical) + " from " +
                                   input_tables_("chemical"));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error selecting chemical list from ingestion database." << e.what() << std::endl;
    return 1;
  }
  try {
    // This runs before any chemical row is inserted, so a failure here returns 1 with no chemical
    // inserted.
    widen_chemicals(risk, in, input_tables_("chemical"), props, chem_tables_("HHBenchmark"));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing chemical to ingestion results database." << e.what() << std::endl;
    return 1;
  }
  for (const mysqlpp::Row& row : rows) {
    long long number = 0;
    std::string cas;
    try {
      number = field_number<long long>(row["chemical_num"]);
      cas = field_string(row["CAS"]);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error selecting chemical list from ingestion database." << e.what()
                << std::endl;
      return 1;
    }
    // A number of 201 or more is reported and skipped, and the loop goes on. A negative number
    // ends the load with 1, since it cannot index chemicals_.
    if (number >= kChemicalSlots) {
      std::cerr << "Too many chemicals." << std::endl;
      continue;
    }
    if (number < 0) {
      std::cerr << "Chemical number " << number << " of the ingestion database is negative."
                << std::endl;
      return 1;
    }
    try {
      require_connected(risk);
      // The chemicals row is inserted before the benchmark is looked up, so a chemical without a
      // benchmark still has its row, with no name written.
      exec_statement(risk, "insert into chemicals set chemical_num=" + std::to_string(number) +
                               ", CAS=" + sql_quote(risk, cas));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error writing chemical to ingestion results database." << e.what()
                << std::endl;
      return 1;
    }
    // A failure here returns 1 but leaves the chemicals rows inserted so far in place.
    if (chemicals_[number].read_benchmark(props, chem_tables_("HHBenchmark"), cas) != 0) return 1;
  }
  return 0;
}

int CohortRisk::write_chemical_names(mysqlpp::Connection& risk, long long first, long long last) {
  // Only chemicals of the table can be in use.
  if (first < 0) first = 0;
  // Clamping lets any range from ADDresults be passed in. For example, first -3 and last 250 loop
  // over 0 to 200.
  if (last >= kChemicalSlots) last = kChemicalSlots - 1;
  for (long long c = first; c <= last; ++c) {
    // Chemicals that are absent from the input, or that have no benchmark, are skipped.
    if (!chemicals_[c].in_use) continue;
    if (int status = chemicals_[c].write_name(risk, static_cast<int>(c)); status != 0) {
      return status;
    }
  }
  return 0;
}

// ---- pathways ----

int CohortRisk::load_pathways(mysqlpp::Connection& in, mysqlpp::Connection& risk) {
  mysqlpp::StoreQueryResult rows;
  try {
    require_connected(in);
    rows = store_statement(in, "Select " + select_list(input_tables::kPathway) + " from " +
                                   input_tables_("pathway"));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading pathways from input database. " << e.what() << std::endl;
    return 1;
  }
  try {
    // As with the chemicals, this runs before any pathway row is written, and its failure returns
    // 1 with no pathway written.
    widen_for_copy(risk, in, {"pathway", "path_desc", input_tables_("pathway"), "pathway_desc"});
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing pathway names to output database. " << e.what() << std::endl;
    return 1;
  }
  for (const mysqlpp::Row& row : rows) {
    long long number = 0;
    std::string name;
    try {
      number = field_number<long long>(row["pathway_num"]);
      name = field_string(row["pathway_desc"]);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading pathways from input database. " << e.what() << std::endl;
      return 1;
    }
    // Numbers of 36 or more are skipped with a message. A negative number ends the load with 1.
    if (number >= kPathwaySlots) {
      std::cerr << "Pathway number " << number << " too high - skipped." << std::endl;
      continue;
    }
    if (number < 0) {
      std::cerr << "Pathway number " << number << " of the ingestion database is negative."
                << std::endl;
      return 1;
    }
    if (int status = write_pathway(risk, static_cast<int>(number), name); status != 0) {
      return status;
    }
  }
  return 0;
}

int CohortRisk::write_pathway(mysqlpp::Connection& risk, int number, const std::string& name) {
  try {
    require_connected(risk);
    exec_statement(risk, "insert into pathway (path_num, path_desc) values (" +
                             std::to_string(number) + ", " + sql_quote(risk, name) + ")");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing name of pathway " << number << " to output database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

// ---- cohorts ----

int CohortRisk::load_cohorts(mysqlpp::Connection& in, mysqlpp::Connection& risk) {
  // Each slot from 0 to 52 is queried by its own statement. A slot with no cohort row becomes a
  // placeholder.
  for (int n = 0; n < kCohortSlots; ++n) {
    CohortRecord& cohort = cohorts_[n];
    // The flags are cleared first because make_placeholder leaves pathways untouched, so a skipped
    // slot keeps no flags.
    cohort.pathways.fill(false);
    long long age_code = 0;
    std::string type, desc;
    try {
      require_connected(in);
      mysqlpp::StoreQueryResult result =
          store_statement(in, "select " + select_list(input_tables::kCohort) + " from " +
                                  input_tables_("cohort") +
                                  " where cohort_num = " + std::to_string(n));
      if (!result || result.num_rows() == 0) {
        cohort.make_placeholder(n);
        continue;
      }
      const mysqlpp::Row& row = result[0];
      age_code = field_number<long long>(row["cohort_age"]);
      // With use_default_ed, every cohort gets ED_type "95" and the input's ED_type is ignored.
      // random_ed is set by any "prob" cohort, in any letter case, and is never cleared here.
      cohort.ED_type = settings_.use_default_ed ? "95" : field_string(row["ED_type"]);
      if (!settings_.use_default_ed && strcasecmp(cohort.ED_type.c_str(), "prob") == 0) {
        settings_.random_ed = true;
      }
      type = field_string(row["cohort_type"]);
      desc = field_string(row["cohort_desc"]);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading cohort " << n << " from ingestion database. " << e.what()
                << std::endl;
      return 1;
    }
    // Lifelong exposure is modelled only for cohorts followed from birth or from early childhood;
    // the cohort is left out, which the user is told, since it is missing from every table.
    if (cohort.lifelong() && age_code > 0 && age_code != 4) {
      std::cerr << "Warning: cohort " << n << " (" << desc << ") is left out: its ED_type "
                << cohort.ED_type << " (lifetime) takes the age code 0 or 4, not " << age_code
                << "." << std::endl;
      cohort.make_placeholder(n);
      continue;
    }
    // init needs ED_type, which the lines above have already set.
    cohort.init(n, age_code, type, desc);
    std::vector<long long> paths;
    try {
      mysqlpp::StoreQueryResult rows = store_statement(
          in, "select pathway_num from " + input_tables_("cohortpath") +
                  " where cohort_num = " + std::to_string(n));
      // Every pathway number is read before any is checked, so a read error returns before any
      // flag is set.
      for (const mysqlpp::Row& row : rows) paths.push_back(field_number<long long>(row[0]));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading pathways of cohort " << n << " from ingestion database. "
                << e.what() << std::endl;
      return 1;
    }
    for (long long p : paths) {
      // Pathways of 36 or more are skipped. A negative one ends the load with 1, leaving the flags
      // set so far on this cohort.
      if (p >= kPathwaySlots) {
        std::cerr << "Path specified is greater than " << kPathwaySlots - 1 << std::endl;
        continue;
      }
      if (p < 0) {
        std::cerr << "Pathway number " << p << " of cohort " << n
                  << " in the ingestion database is negative." << std::endl;
        return 1;
      }
      cohort.pathways[p] = true;
    }
    // highest_cohort_ bounds the loop in write_cohorts. Placeholders and cohorts left out do not
    // raise it.
    if (n > highest_cohort_) highest_cohort_ = n;
  }
  // The loop above queried only numbers 0 to 52, so this check ends the run before any cohort row
  // is written.
  if (int status = refuse_cohorts_outside_slots(in); status != 0) return status;
  try {
    for (const char* column : {"cohort_desc", "cohort_type", "ED_type"}) {
      // The three text columns are handled before any cohort row is inserted.
      widen_for_copy(risk, in, {"cohort", column, input_tables_("cohort"), column});
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing cohort information to output database. " << e.what() << std::endl;
    return 1;
  }
  return write_cohorts(risk);
}

int CohortRisk::refuse_cohorts_outside_slots(mysqlpp::Connection& in) {
  // The slots are read by number, so a cohort numbered outside them would get no rows unnoticed.
  try {
    mysqlpp::StoreQueryResult outside =
        store_statement(in, "select cohort_num from " + input_tables_("cohort") +
                                " where cohort_num < 0 or cohort_num >= " +
                                std::to_string(kCohortSlots) + " order by cohort_num");
    // Empty means every cohort is inside the slots. Otherwise only the lowest outside number is
    // reported, because of the order by.
    if (outside.num_rows() == 0) return 0;
    std::cerr << "Cohort number " << field_string(outside[0][0])
              << " of the ingestion database is outside 0 to " << kCohortSlots - 1 << "."
              << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading cohort numbers from ingestion database. " << e.what() << std::endl;
  }
  // A failed query also ends up here and returns 1.
  return 1;
}

int CohortRisk::write_cohorts(mysqlpp::Connection& risk) {
  // Cohorts are written in number order, skipping slots that are not in use. The first failure
  // returns and leaves the earlier cohorts written.
  for (int n = 0; n <= highest_cohort_; ++n) {
    if (!cohorts_[n].in_use) continue;
    if (int status = cohorts_[n].write(risk); status != 0) return status;
  }
  return 0;
}

}  // namespace quav
