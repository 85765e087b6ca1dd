// The inhalation run of hh_risk: cancer risks and hazard quotients per exposure record.
#pragma once

#include <array>
#include <mysql++/mysql++.h>
#include <string>

#include "db_connect.h"
#include "table_names.h"

namespace quav {

// One chemical of the input inhalation database with its toxicity values.
struct MicroChemical {
  float URF = 0;  // unit risk factor; 0 when the chemical has none
  float RfC = 0;  // reference concentration; 0 when the chemical has none
  std::string ChemName;
  std::string CAS;

  // Takes the values of `cas` from `HHBenchmark`, which the chemical properties database holds as
  // `table`. A CAS number without a row is reported and leaves the values as they were. Returns
  // 0 / 1.
  int read_benchmark(mysqlpp::Connection& chem_props, const std::string& table,
                     const std::string& cas);
  // Writes the name into the `chemicals` row `chemical_num` of the risk database. Returns 0 / 1.
  int write_name(mysqlpp::Connection& output, long long chemical_num) const;
};

class MicroRisk {
 public:
  // Chemical numbers 0 to kChemicalSlots - 1 have an entry.
  static constexpr int kChemicalSlots = 200;

  // `input_tables` and `chem_tables`: the tables of the input inhalation and chemical properties
  // databases as their openers looked them up.
  MicroRisk(const DbCredentials& credentials, TableNames input_tables, TableNames chem_tables);

  // The whole run: setup, calc_risk, finish, purge_chemicals; the first non-zero status ends it.
  // Reads the input inhalation database, writes the risk inhalation database. Returns 0 / 1.
  int run(mysqlpp::Connection& input, mysqlpp::Connection& output,
          mysqlpp::Connection& chem_props);

  // Exposure model, chemicals and their toxicity values, reference tables and, for the Ombrel
  // model, `per_results` in the input database.
  int setup(mysqlpp::Connection& input, mysqlpp::Connection& output,
            mysqlpp::Connection& chem_props);
  int load_chemicals(mysqlpp::Connection& input, mysqlpp::Connection& output,
                     mysqlpp::Connection& chem_props);
  // One cancer risk row and one hazard quotient row per exposure record whose chemical has
  // the value.
  int calc_risk(mysqlpp::Connection& input, mysqlpp::Connection& output);
  // Indexes, the 'model name' control row and the units of the risk tables.
  int finish(mysqlpp::Connection& output);
  // Removes the chemicals that got no risk row.
  int purge_chemicals(mysqlpp::Connection& output);

  bool ombrel() const { return ombrel_; }
  int count() const { return count_; }
  // The entry of chemical number `n`, or nullptr when the number has none.
  const MicroChemical* chemical(long long n) const;

 private:
  int copy_reference_tables(mysqlpp::Connection& input, mysqlpp::Connection& output);
  int build_per_results(mysqlpp::Connection& input);
  // Counts the exposure records that `per_results` leaves out, by reason, into the run's closing
  // warning (empty when none is). Returns 0, or 1 after its message.
  int count_left_out_records(mysqlpp::Connection& input);

  const DbCredentials& credentials_;
  // The input tables as the input inhalation and chemical properties databases spell them.
  TableNames input_tables_;
  TableNames chem_tables_;
  std::array<MicroChemical, kChemicalSlots> chemicals_{};
  int count_ = 0;
  std::string left_out_warning_;
  bool ombrel_ = false;
};

}  // namespace quav
