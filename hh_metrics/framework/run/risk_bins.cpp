// The seven risk (or hazard) bins against which population counts are accumulated.
#include "risk_bins.h"

#include <mysql++/mysql++.h>

#include <cmath>
#include <iostream>
#include <optional>

#include "control_readers.h"
#include "control_values.h"
#include "metrics_keys.h"
#include "reported_statement.h"
#include "sql_text.h"

namespace quav {

void RiskBin::set(int bin_num, float max_value) {
  bin_num_ = bin_num;
  max_value_ = max_value;
  // Resetting the count here means a bin whose limit is set again starts empty.
  count_ = 0.0f;
}

int RiskBin::write(mysqlpp::Query& query, const std::string& rtype) const {
  // The RType text goes through sql_quote on this query, the limit through sql_real.
  return run_reported(query,
                      "insert into riskbins (RType, bin_num, max_value) values (" +
                          sql_quote(query, rtype) + ", " + std::to_string(bin_num_) + ", " +
                          sql_real(max_value_) + ")",
                      "Failure to write risk bin#" + std::to_string(bin_num_) + " to database; ");
}

RiskBinSet::RiskBinSet() {
  // Bins are numbered 1 to 7 with limit 0 until read_maxima or set_bin sets them; with every limit
  // at 0, find_bin puts any positive value in bin 7.
  for (int position = 0; position < kBins; ++position) bins_[position].set(position + 1, 0.0f);
}

int RiskBinSet::read_maxima(ControlValues& control, bool cancer) {
  // The first missing or unreadable key stops the read with 1, leaving the bins before it set and
  // those after as they were.
  for (int n = 1; n <= kBins; ++n) {
    const std::string key =
        (cancer ? metrics_keys::kCancerBinPrefix : metrics_keys::kNoncancerBinPrefix) +
        std::to_string(n);
    std::string text;
    try {
      const std::optional<std::string> found = control.find(key);
      if (!found) {
        control.messages() << "Failed to find max value for bin #" << n << std::endl;
        return 1;
      }
      text = *found;
    } catch (const mysqlpp::Exception&) {
      control.messages() << "Error retrieving values for bins from control file." << std::endl;
      return 1;
    }
    const auto limit = parse_control_real(text);
    // A limit is refused when its text does not parse or its float value is not finite.
    if (!limit || !std::isfinite(static_cast<float>(*limit))) {
      control.messages() << "Maximum value for bin #" << n
                         << " in control file is not a number: " << text << std::endl;
      return 1;
    }
    bins_[n - 1].set(n, static_cast<float>(*limit));
  }
  return 0;
}

int RiskBinSet::write(mysqlpp::Query& query, const std::string& rtype) const {
  // Stops at the first failing bin; rows of the bins before it are already inserted.
  for (const RiskBin& b : bins_) {
    if (int status = b.write(query, rtype); status != 0) return status;
  }
  return 0;
}

void RiskBinSet::clear_counts() {
  for (RiskBin& b : bins_) b.clear();
}

// Scans from bin 1: with the test limits 1e-6, 1e-5, ..., 1, the value 2e-6 passes bin 1's limit
// and lands in bin 2; a NaN compares false to every limit and falls through to 7.
int RiskBinSet::find_bin(float value) const {
  for (const RiskBin& b : bins_) {
    if (b.max_value() >= value) return b.bin_num();
  }
  return kBins;
}

}  // namespace quav
