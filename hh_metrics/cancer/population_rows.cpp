// The rows of the risk-bin counts and the ranked home sectors.
#include "population_rows.h"

#include "row_stream.h"
#include "sql_text.h"

namespace quav::cancer {

void count_rows(mysqlpp::Connection& metrics, const std::string& statement, bool by_period,
                const RiskBinSet& bins, YearCounts& counts) {
  const int risk = by_period ? 5 : 4;
  RowStream rows(metrics, statement);
  while (rows.next()) {
    DimensionKey key;
    key.group = static_cast<int>(rows.integer(0, "group"));
    key.chemical = static_cast<int>(rows.integer(1, "chemical group"));
    key.gender = static_cast<int>(rows.integer(2, "gender"));
    key.race = static_cast<int>(rows.integer(3, "race"));
    if (by_period) key.period = static_cast<int>(rows.integer(4, "residency period"));
    counts[key].add(bins, static_cast<float>(rows.real(risk, "risk_value")),
                    static_cast<double>(rows.integer(risk + 1, "population")));
  }
}

void add_bin_rows(YearOutput& out, const Dimensions& dims, int year, const std::set<int>& groups,
                  bool by_source, const std::vector<int>& periods, const YearCounts& counts) {
  std::vector<int> sources = {-1};
  if (by_source) {
    sources.clear();
    for (std::size_t s = 0; s < dims.sources.size(); ++s) sources.push_back(static_cast<int>(s));
  }
  const BinCounts none;
  DimensionKey key;
  for (int g : groups) {
    key.group = g;
    for (int s : sources) {
      key.source = s;
      for (std::size_t c = 0; c < dims.chemicals.size(); ++c) {
        key.chemical = static_cast<int>(c);
        for (std::size_t gi = 0; gi < dims.genders.size(); ++gi) {
          key.gender = static_cast<int>(gi);
          for (std::size_t ri = 0; ri < dims.races.size(); ++ri) {
            key.race = static_cast<int>(ri);
            for (int p : periods) {
              key.period = p;
              const auto found = counts.find(key);
              const BinCounts& count = found == counts.end() ? none : found->second;
              const std::string head = "(" + key_values(out.quoting, dims, year, key) + ", ";
              for (int i = 0; i < RiskBinSet::kBins; ++i) {
                out.rows.add(head + std::to_string(i + 1) + ", " +
                             std::to_string(count.rounded(i)) + ")");
              }
            }
          }
        }
      }
    }
  }
}

void Rankings::next(const DimensionKey& key) {
  if (!sectors_.empty() && key != current_) write();
  current_ = key;
}

void Rankings::write() {
  if (sectors_.empty()) return;
  rank_sectors(sectors_);
  const std::string head = "(" + key_values(out_.quoting, dims_, year_, current_) + ", ";
  for (const RankedSector& r : sectors_) {
    if (pondrel_) {
      out_.rows.add(head + std::to_string(r.hsect) + ", " + std::to_string(r.people) + ", " +
                    sql_real(r.risk) + ", " + sql_real(r.percentage) + ", " +
                    sql_real(r.cum_percentile) + ", " + sql_real(r.hsect_cum_percentile) + ", " +
                    std::to_string(r.rank) + ")");
    } else {
      out_.rows.add(head + std::to_string(r.hsect) + ", " + sql_real(r.risk) + ", " +
                    sql_real(r.percentage) + ", " + sql_real(r.cum_percentile) + ", " +
                    std::to_string(r.people) + ", " + std::to_string(r.rank) + ")");
    }
  }
  sectors_.clear();
}

}  // namespace quav::cancer
