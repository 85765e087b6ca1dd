// People counted into the seven risk or hazard bins, and home sectors ranked with their shares of
// the people: the two summaries of the population metrics, cancer and noncancer. Populations are
// whole numbers; they are added exactly (a county-sized sector passes 2^24 people, beyond which a
// float no longer counts by ones) and rounded half up only when written.
#pragma once

#include <array>
#include <vector>

#include "risk_bins.h"
#include "value_records.h"

namespace quav {

class MetricRows;
struct RowKey;

// The people of a group per bin.
class BinCounts {
 public:
  // Adds `people` to the bin (1 to 7) that `bins` finds for `value`.
  void add(const RiskBinSet& bins, float value, double people) {
    counts_[bins.find_bin(value) - 1] += people;
  }
  // The people of the bin at position 0 to 6, rounded half up.
  long long rounded(int position) const { return round_count(counts_.at(position)); }

 private:
  std::array<double, RiskBinSet::kBins> counts_{};
};

// A home sector in a ranking: its value (the risk or hazard it is ranked by), its people, and what
// the ranking gives it.
struct RankedSector {
  float value = 0.0f;
  long long hsect = 0;
  long long people = 0;
  float percentage = 0.0f;            // people / the group's people, a fraction of 1
  float cum_percentile = 0.0f;        // running sum of the percentages
  float hsect_cum_percentile = 0.0f;  // running sum of 1 / the number of sectors
  int rank = 0;
};

// How a sector's share of the people is divided out: both counts as floats (the cancer rankings),
// or both as doubles with the quotient stored as a float (the hazard rankings). The two differ
// once a count passes 2^24.
enum class ShareDivision { kSingle, kDouble };

// Ranks sectors given in the order of their home-sector list: ascending by value, sectors of equal
// value in list order, rank 1 the lowest; the percentage of a group without people is 0.
void rank_sectors(std::vector<RankedSector>& sectors, ShareDivision division);

// The rows of a group's counts in a bin table (rbf, hbf, ...): for each bin 1 to 7 the group's
// key, bin_num and num_people.
void add_bin_rows(MetricRows& rows, const RowKey& key, const BinCounts& counts);

// The rows of a ranking in a ranked table (prd, phd, ...), in rank order: the group's key with the
// sector's hsect, num_people, risk_value, percentage, cum_percentile, hsect_cum_percentile where
// the table has it (Pondrel), and rank.
void add_ranked_rows(MetricRows& rows, RowKey key, const std::vector<RankedSector>& sectors);

}  // namespace quav
