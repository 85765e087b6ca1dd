// Set-up of the run, second phase: the selected chemicals with their benchmarks, weights of
// evidence, target organs and critical effects; the chemical dimension of the metrics; the
// `Woes`, `organs` and `SourceTypes` reference tables.
#include <algorithm>
#include <iostream>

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

// One chemical of `sel_chemicals`: its names from the results database and its benchmarks from
// the chemical properties database, whose tables are `in` and `props`. Returns 0 / 1 after its
// message.
int read_chemical(mysqlpp::Connection& results, mysqlpp::Connection& chem_props,
                  const TableNames& in, const TableNames& props, int number,
                  ChemicalRecord& chemical) {
  const std::string not_found =
      "Chemical number " + std::to_string(number) + " not found in risk results database. ";
  mysqlpp::StoreQueryResult names;
  try {
    mysqlpp::Query query = results.query();
    names = store_statement(query, "select " + select_list(metrics_inputs::kChemicals) + " from " +
                                       in("chemicals") +
                                       " where chemical_num = " + std::to_string(number));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << not_found << e.what() << std::endl;
    return 1;
  }
  if (names.num_rows() == 0) {
    std::cerr << not_found << std::endl;
    return 1;
  }
  chemical.reset();
  chemical.set_cas(text_of(names[0][0]));
  chemical.set_number(number);
  chemical.set_chem_name(text_of(names[0][1]));

  const std::string cas = chemical.CAS();
  const std::string read_error = "Error reading human health benchmark for CAS = " + cas + "; ";
  try {
    mysqlpp::Query query = chem_props.query();
    const mysqlpp::StoreQueryResult benchmark =
        store_statement(query, "select " + select_list(metrics_inputs::kBenchmarks) + " from " +
                                   props("HHBenchmark") + " where CAS = " + sql_quote(query, cas) +
                                   " order by CAS");
    if (benchmark.num_rows() == 0) {
      std::cerr << "Human health benchmark not found for CAS = " << cas << std::endl;
      return 1;
    }
    // The benchmarks are compared with 0 in single precision.
    const float urf = static_cast<float>(real_of(benchmark[0][0], "ChemURF"));
    const float rfc = static_cast<float>(real_of(benchmark[0][2], "ChemRFC"));
    if (urf > 0) {
      chemical.isCancer = true;
      chemical.set_woe_id(int_of(benchmark[0][1], "WOE_Inh"));
    }
    chemical.isNoncancer = rfc > 0;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << read_error << e.what() << std::endl;
    return 1;
  } catch (const FieldError& e) {
    std::cerr << read_error << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// The reference-concentration effects of a noncancer chemical: one `critical_effects` row each;
// the chemical takes the target organ of the last. Returns 0, or 1 after its message when the
// effects cannot be read or an effect row's organ is no number.
int read_critical_effects(mysqlpp::Connection& chem_props, const TableNames& props,
                          mysqlpp::Connection& metrics, ChemicalRecord& chemical) {
  const std::string& cas = chemical.CAS();
  mysqlpp::StoreQueryResult effects;
  try {
    mysqlpp::Query query = chem_props.query();
    effects = store_statement(
        query,
        "select " + select_list(metrics_inputs::kEffects) + " from " + props("hheffects") +
            " where CAS = " +
            sql_quote(query, cas) + " and BenchmarkType = 'rfc' order by TargetOrgan_ID");
  } catch (const mysqlpp::Exception& e) {
    // Without its target organ the chemical would join organ 0, and every organ sum be wrong.
    std::cerr << "Error reading human health effect target organ for CAS = " << cas << "; "
              << e.what() << std::endl;
    return 1;
  }
  for (std::size_t i = 0; i < effects.num_rows(); ++i) {
    const mysqlpp::Row& effect = effects[i];
    int organ = 0;
    try {
      organ = int_of(effect[0], "TargetOrgan_ID");
    } catch (const FieldError& e) {
      std::cerr << "Error reading human health effect target organ for CAS = " << cas << "; "
                << e.what() << std::endl;
      return 1;
    }
    chemical.set_target_organ_id(organ);
    try {
      mysqlpp::Query insert = metrics.query();
      exec_statement(insert,
                     "insert into critical_effects(CAS, ChemName, BenchmarkType, TargetOrgan_ID, "
                     "Critical_Effect, Benchmark_Src) values (" +
                         sql_quote(insert, cas) + ", " + sql_quote(insert, chemical.ChemName()) +
                         ", " + text_literal(metrics, field_text(effect[1])) + ", " +
                         std::to_string(organ) + ", " +
                         text_literal(metrics, field_text(effect[2])) + ", " +
                         text_literal(metrics, field_text(effect[3])) + ")");
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error writing critical effects CAS = " << cas << "; " << e.what() << std::endl;
    }
  }
  return 0;
}

PersonValue chemical_entry(int chemical_num, int group) {
  PersonValue entry;
  entry.reset();
  entry.set_number(chemical_num);
  entry.set_age(group);
  return entry;
}

}  // namespace

int MetricsGenerator::setup_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                      mysqlpp::Connection& chem_props) {
  mysqlpp::Query writes = metrics.query();
  const std::string& effects = input_tables.chem_props("hheffects");
  const std::string& chemicals = input_tables.results("chemicals");
  if (fit_copied_texts(metrics, results,
                       {{"chemicals", "CAS", chemicals, "CAS"},
                        {"chemicals", "ChemName", chemicals, "ChemName"},
                        {"critical_effects", "CAS", chemicals, "CAS", true},
                        {"critical_effects", "ChemName", chemicals, "ChemName"}}) != 0 ||
      fit_copied_texts(metrics, chem_props,
                       {{"critical_effects", "Critical_Effect", effects, "Critical_Effect"},
                        {"critical_effects", "Benchmark_Src", effects, "Benchmark_Src"}}) != 0) {
    return 1;
  }

  // The selected chemicals, in the order of their numbers, each once: the selection is made by
  // hand, and a chemical listed twice would add its risks twice to every sum over the chemicals.
  const SelectedIds selected = selected_chemicals(results, input_tables.results);
  if (!selected.refusal.empty()) {
    std::cerr << selected.refusal << std::endl;
    return 1;
  }
  const std::vector<int>& numbers = selected.ids;

  for (int number : numbers) {
    ChemicalRecord chemical;
    if (read_chemical(results, chem_props, input_tables.results, input_tables.chem_props, number,
                      chemical) != 0) {
      return 1;
    }
    if (chemical.isNoncancer &&
        read_critical_effects(chem_props, input_tables.chem_props, metrics, chemical) != 0) {
      return 1;
    }
    chemical.write(writes);  // a failure has printed its message; set-up goes on
    chemical_list.push_back(chemical);
    if (aggregate_none) {
      if (chemical.isCancer) chemical_groups_c.push_back(chemical_entry(number, 0));
      if (chemical.isNoncancer) chemical_groups_nc.push_back(chemical_entry(number, 0));
    }
  }

  if (aggregate_woe) {
    std::vector<int> woe_ids;
    for (const ChemicalRecord& c : chemical_list) {
      if (c.isCancer && c.woe_id() > 0) woe_ids.push_back(c.woe_id());
    }
    std::sort(woe_ids.begin(), woe_ids.end());
    woe_ids.erase(std::unique(woe_ids.begin(), woe_ids.end()), woe_ids.end());
    for (int id : woe_ids) {
      WoeGroup group;
      group.set_number(id);
      try {
        mysqlpp::Query query = chem_props.query();
        const mysqlpp::StoreQueryResult rows = store_statement(
            query, "select " + select_list(metrics_inputs::kWoeCodes) + " from " +
                       input_tables.chem_props("woe_codes") +
                       " where WOE_ID = " + std::to_string(id) + " order by WOE_ID");
        if (rows.num_rows() > 0) group.set_description(text_of(rows[0][0]));
      } catch (const mysqlpp::Exception& e) {
        // The check before the drop found woe_codes readable: another session took it away.
        std::cerr << "Error reading WOE_Desc from woe_codes for WOE_ID = " << id << "; " << e.what()
                  << std::endl;
        return 1;
      }
      woe_groups.push_back(group);
      chemical_groups_c.push_back(chemical_entry(0, id));
    }
    for (const ChemicalRecord& c : chemical_list) {
      if (!c.isCancer) continue;
      auto group = std::find_if(woe_groups.begin(), woe_groups.end(),
                                [&](const WoeGroup& g) { return g.number() == c.woe_id(); });
      if (group != woe_groups.end()) group->append_cas(c.CAS());
    }
    // The descriptions are kept whole: under the server's strict mode a description longer than
    // the customary 30 characters ("Likely to be carcinogenic to humans") would end set-up.
    if (run_reported(metrics,
                     "create table Woes (Woe_ID tinyint unsigned not null,Woe_descrp varchar(255), "
                     "cas_list text, primary key (Woe_ID))",
                     "Error creating woe table in output database. ") != 0) {
      return 1;
    }
    for (const WoeGroup& group : woe_groups) {
      if (int status = group.write(writes); status != 0) return status;
    }
  }

  if (aggregate_organ) {
    for (const ChemicalRecord& c : chemical_list) {
      if (!c.isNoncancer) continue;
      OrganGroup group;
      group.reset();
      group.set_number(c.TargetOrgan_ID());
      group.set_value(static_cast<float>(c.TargetOrgan_ID()));
      organ_groups.push_back(group);
    }
    sort_by_value(organ_groups);
    remove_equal_values(organ_groups);
    // Each group's name is read once; a chemical's walk over the groups reads the same names.
    for (OrganGroup& group : organ_groups) {
      try {
        mysqlpp::Query query = chem_props.query();
        const mysqlpp::StoreQueryResult rows = store_statement(
            query, "select " + select_list(metrics_inputs::kOrganCodes) + " from " +
                       input_tables.chem_props("organ_codes") +
                       " where TargetOrgan_ID = " + std::to_string(group.number()) +
                       " order by TargetOrgan_ID");
        if (rows.num_rows() > 0) group.set_name(text_of(rows[0][0]));
      } catch (const mysqlpp::Exception& e) {
        // The check before the drop found organ_codes readable: another session took it away.
        std::cerr << "Error reading TargetOrgan_Desc from organ_codes for TargetOrgan_ID = "
                  << group.number() << "; " << e.what() << std::endl;
        return 1;
      }
    }
    for (const ChemicalRecord& c : chemical_list) {
      if (!c.isNoncancer) continue;
      auto group = std::find_if(organ_groups.begin(), organ_groups.end(), [&](const OrganGroup& g) {
        return g.number() == c.TargetOrgan_ID();
      });
      if (group != organ_groups.end()) group->append_cas(c.CAS());
    }
    // Organ names are kept whole: under the server's strict mode a name longer than the
    // customary 20 characters ("Central nervous system") would end set-up.
    if (run_reported(metrics,
                     "create table organs (organ_num tinyint unsigned not null, organ_name "
                     "varchar(255), cas_list text, primary key (organ_num))",
                     "Error creating organs table in output database. ") != 0) {
      return 1;
    }
    for (const OrganGroup& group : organ_groups) {
      if (int status = group.write(writes); status != 0) return status;
      chemical_groups_nc.push_back(chemical_entry(0, group.number()));
    }
  }

  if (aggregate_all) {
    chemical_groups_c.push_back(chemical_entry(0, 0));
    chemical_groups_nc.push_back(chemical_entry(0, 0));
  }
  return setup_source_types(results, metrics);
}

int MetricsGenerator::setup_source_types(mysqlpp::Connection& results,
                                         mysqlpp::Connection& metrics) {
  if (run_reported(metrics,
                   "create table SourceTypes (SourceTypeID tinyint not null, SourceTypeName "
                   "varchar(100) not null, primary key(SourceTypeID))",
                   "Error creating SourceTypes table in risk metrics database; ") != 0 ||
      fit_copied_texts(metrics, results,
                       {{"SourceTypes", "SourceTypeName", input_tables.results("SourceTypes"),
                         "SourceTypeName"}}) != 0) {
    return 1;
  }
  SelectedIds selected = selected_source_types(results, input_tables.results);
  if (!selected.refusal.empty()) {
    std::cerr << selected.refusal << std::endl;
    return 1;
  }
  std::vector<int>& ids = selected.ids;
  if (ids.empty()) std::cerr << kNoSelectedSourceTypes << std::endl;
  // Under Ombrel 0 is the sum over all source types, whose row follows.
  if (model_ombrel) leave_out_sum_id(ids, "Source type", "sel_SourceTypes", "source types");

  const char* const write_error = "Error writing source type to risk metrics database; ";
  for (int id : ids) {
    source_type_ids.push_back(id);
    std::string name_literal;
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows = store_statement(
          query, "select " + select_list(metrics_inputs::kSourceTypes) + " from " +
                     input_tables.results("SourceTypes") +
                     " where SourceTypeID = " + std::to_string(id));
      if (rows.num_rows() == 0) {
        std::cerr << "Error reading name of source type from risk database; no SourceTypes row "
                     "for SourceTypeID = "
                  << id << std::endl;
        return 1;
      }
      name_literal = text_literal(metrics, field_text(rows[0][0]));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading name of source type from risk database; " << e.what()
                << std::endl;
      return 1;
    }
    if (run_reported(metrics,
                     "insert into SourceTypes(SourceTypeID, SourceTypeName) values (" +
                         std::to_string(id) + ", " + name_literal + ")",
                     write_error) != 0) {
      return 1;
    }
  }
  if (model_ombrel) {
    source_type_ids.push_back(0);
    if (run_reported(metrics,
                     "insert into SourceTypes(SourceTypeID, SourceTypeName) values (0, 'Sum All "
                     "Sources')",
                     write_error) != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
