// The inhalation run of hh_risk: cancer risks and hazard quotients per exposure record.
#include "micro_risk.h"

#include <iostream>
#include <utility>

namespace quav {

MicroRisk::MicroRisk(const DbCredentials& credentials, TableNames input_tables,
                     TableNames chem_tables)
    : credentials_(credentials),
      input_tables_(std::move(input_tables)),
      chem_tables_(std::move(chem_tables)) {}

const MicroChemical* MicroRisk::chemical(long long n) const {
  if (n < 0 || n >= kChemicalSlots) return nullptr;
  return &chemicals_[static_cast<std::size_t>(n)];
}

int MicroRisk::run(mysqlpp::Connection& input, mysqlpp::Connection& output,
                   mysqlpp::Connection& chem_props) {
  if (int status = setup(input, output, chem_props); status != 0) return status;
  if (int status = calc_risk(input, output); status != 0) return status;
  if (int status = finish(output); status != 0) return status;
  const int status = purge_chemicals(output);
  // Said last, where a user reads first, as the run's rows are complete without these records.
  if (!left_out_warning_.empty()) std::cerr << left_out_warning_ << std::endl;
  return status;
}

}  // namespace quav
