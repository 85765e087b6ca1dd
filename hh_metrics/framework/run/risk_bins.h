// The seven risk (or hazard) bins against which population counts are accumulated.
#pragma once

#include <array>
#include <string>

namespace mysqlpp {
class Connection;
class Query;
}  // namespace mysqlpp

namespace quav {

class ControlValues;

class RiskBin {
 public:
  RiskBin() = default;
  virtual ~RiskBin() = default;
  RiskBin(const RiskBin&) = default;
  RiskBin& operator=(const RiskBin&) = default;

  // Also sets the count to 0.
  void set(int bin_num, float max_value);
  int bin_num() const { return bin_num_; }
  float max_value() const { return max_value_; }
  float count() const { return count_; }
  void add(float amount) { count_ += amount; }
  void clear() { count_ = 0.0f; }

  // Inserts the bin's `riskbins` row with the given RType. Returns 0, or 1 after its message.
  int write(mysqlpp::Query& query, const std::string& rtype) const;

 private:
  int bin_num_ = 0;
  float max_value_ = 0.0f;  // inclusive upper limit
  float count_ = 0.0f;
};

// Bins 1 to 7 at positions 0 to 6; the limits are taken in the order read.
class RiskBinSet {
 public:
  static constexpr int kBins = 7;

  RiskBinSet();
  virtual ~RiskBinSet() = default;
  RiskBinSet(const RiskBinSet&) = default;
  RiskBinSet& operator=(const RiskBinSet&) = default;

  // Reads "cancer bin 1" .. "cancer bin 7" (or "noncancer bin N") from the risk metrics
  // database's `control` values. Returns 0, or 1 after its message.
  int read_maxima(ControlValues& control, bool cancer);
  // Writes bins 1 to 7 in order; stops at the first failure.
  int write(mysqlpp::Query& query, const std::string& rtype) const;

  RiskBin bin(int position) const { return bins_.at(position); }
  void set_bin(int bin_num, float max_value) { bins_.at(bin_num - 1).set(bin_num, max_value); }
  void clear_counts();
  // The number (1 to 7) of the first bin whose limit is at or above `value`; 7 above every limit
  // (and for a value that is not a number), so the last bin collects everything above its own.
  int find_bin(float value) const;
  // Takes the 1-based bin number that find_bin gives.
  void add(int bin_num, float amount) { bins_.at(bin_num - 1).add(amount); }
  // Takes the 0-based position.
  float count(int position) const { return bins_.at(position).count(); }

 private:
  std::array<RiskBin, kBins> bins_{};
};

}  // namespace quav
