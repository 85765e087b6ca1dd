// People counted into bins, and ranked home sectors.
#include "population_counts.h"

#include <algorithm>

#include "metric_rows.h"

namespace quav {

void rank_sectors(std::vector<RankedSector>& sectors, ShareDivision division) {
  // stable_sort keeps equal values in list order. With values 3e-5, 1e-5, 1e-5, 2e-5 for sectors
  // 10, 20, 30, 40, the order becomes 20, 30, 40, 10.
  std::stable_sort(sectors.begin(), sectors.end(),
                   [](const RankedSector& a, const RankedSector& b) { return a.value < b.value; });
  long long total = 0;
  for (const RankedSector& s : sectors) total += s.people;
  // With 4 sectors the step is 0.25, so hsect_cum_percentile runs 0.25, 0.5, 0.75, 1.0. An empty
  // list skips the division by zero.
  const float step = sectors.empty() ? 0.0f : 1.0f / static_cast<float>(sectors.size());
  float cum = 0.0f;
  float hsect_cum = 0.0f;
  int rank = 1;
  for (RankedSector& s : sectors) {
    // A group of 0 people gets a share of 0 for every sector, so cum_percentile also stays 0.
    if (total <= 0) {
      s.percentage = 0.0f;
    } else if (division == ShareDivision::kSingle) {
      s.percentage = static_cast<float>(s.people) / static_cast<float>(total);
    } else {
      s.percentage =
          static_cast<float>(static_cast<double>(s.people) / static_cast<double>(total));
    }
    // The sum is kept as a float, so the last cum_percentile may differ slightly from 1.
    cum += s.percentage;
    s.cum_percentile = cum;
    hsect_cum += step;
    s.hsect_cum_percentile = hsect_cum;
    // Ranks are consecutive, so tied sectors still get different ranks.
    s.rank = rank++;
  }
}

void add_bin_rows(MetricRows& rows, const RowKey& key, const BinCounts& counts) {
  for (int i = 0; i < RiskBinSet::kBins; ++i) {
    rows.key(key);
    rows.integer("bin_num", i + 1);
    rows.integer("num_people", counts.rounded(i));
    rows.end_row();
  }
}

void add_ranked_rows(MetricRows& rows, RowKey key, const std::vector<RankedSector>& sectors) {
  // Checked once per call. Only tables that have this column are given it.
  const bool sector_shares = rows.has_column("hsect_cum_percentile");
  for (const RankedSector& s : sectors) {
    key.hsect = s.hsect;
    rows.key(key);
    rows.integer("num_people", s.people);
    rows.real("risk_value", s.value);
    rows.real("percentage", s.percentage);
    rows.real("cum_percentile", s.cum_percentile);
    if (sector_shares) rows.real("hsect_cum_percentile", s.hsect_cum_percentile);
    rows.integer("rank", s.rank);
    rows.end_row();
  }
}

}  // namespace quav
