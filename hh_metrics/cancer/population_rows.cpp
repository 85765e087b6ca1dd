// The rows of the risk-bin counts and the ranked home sectors.
#include "population_rows.h"

#include <algorithm>
#include <iostream>

#include "row_stream.h"

namespace quav::cancer {

void for_each_lcr_row(mysqlpp::Connection& metrics, const std::string& statement,
                      const KeyPositions& positions, bool by_source, bool with_people, int period,
                      const std::function<void(const LcrRow&)>& visit) {
  const int c = by_source ? 4 : 3;  // the column of chemical_num
  RowStream rows(metrics, statement);
  LcrRow row;
  row.key.period = period;
  while (rows.next()) {
    row.key.group = positions.group(rows.integer(0, "group"), rows.integer(1, "group"),
                                    rows.integer(2, "group"));
    row.key.source = by_source ? positions.type(rows.integer(3, "SourceTypeID")) : -1;
    row.key.chemical =
        positions.pair(rows.integer(c, "chemical_num"), rows.integer(c + 1, "woe_id"));
    row.key.gender = positions.gender_field(rows.text(c + 2));
    row.key.race = positions.race(rows.integer(c + 3, "RaceID"));
    if (row.key.group < 0 || (by_source && row.key.source < 0) || row.key.chemical < 0 ||
        row.key.gender < 0 || row.key.race < 0) {
      continue;  // not a combination of the calculation
    }
    row.hsect = rows.integer(c + 4, "hsect");
    row.risk = static_cast<float>(rows.real(c + 5, "risk_value"));
    if (with_people) row.people = rows.integer(c + 6, "population");
    visit(row);
  }
}

int groups_with_sectors(mysqlpp::Connection& metrics, const Dimensions& dims,
                        std::set<int>& groups) {
  try {
    groups = groups_present(metrics, dims,
                            "select distinct StudyAreaID, FacilityID, SourceTypeID from geo_xref");
  } catch (const std::exception& e) {
    std::cerr << "Error reading list of home sectors; " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int SectorPeopleLookup::of(long long hsect, int gender, int race, mysqlpp::Query& writer) {
  const auto key = std::make_tuple(hsect, gender, race);
  auto found = known_.find(key);
  if (found == known_.end()) {
    found = known_
                .emplace(key, lookup_(static_cast<int>(hsect), dims_.genders[gender],
                                      dims_.races[race], writer))
                .first;
  }
  return found->second;
}

SectorPeopleLookup pondrel_people(MetricsGenerator& run, const Dimensions& dims) {
  return SectorPeopleLookup(
      dims, [&run](int hsect, const std::string& gender, int race, mysqlpp::Query& writer) {
        return run.pondrel_population(hsect, gender, race, writer);
      });
}

void count_rows(mysqlpp::Connection& metrics, const std::string& statement,
                const KeyPositions& positions, int period, const RiskBinSet& bins,
                YearCounts& counts) {
  for_each_lcr_row(metrics, statement, positions, false, true, period, [&](const LcrRow& row) {
    counts[row.key].add(bins, row.risk, static_cast<double>(row.people));
  });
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
              for (int i = 0; i < RiskBinSet::kBins; ++i) {
                add_key_values(out.rows, dims, year, key);
                out.rows.integer(i + 1);
                out.rows.integer(count.rounded(i));
                out.rows.end_row();
              }
            }
          }
        }
      }
    }
  }
}

void Rankings::write(const std::function<long long(const LcrRow&)>& people) {
  // Each ranking's sectors in the order of the home-sector list (ascending).
  std::sort(rows_.begin(), rows_.end(), [](const LcrRow& a, const LcrRow& b) {
    return a.key < b.key || (!(b.key < a.key) && a.hsect < b.hsect);
  });
  std::vector<RankedSector> sectors;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const LcrRow& row = rows_[i];
    if (i > 0 && row.key != rows_[i - 1].key) write_ranking(rows_[i - 1].key, sectors);
    RankedSector s;
    s.hsect = row.hsect;
    s.risk = row.risk;
    s.people = people ? people(row) : row.people;
    if (s.people >= 0) sectors.push_back(s);
  }
  if (!rows_.empty()) write_ranking(rows_.back().key, sectors);
  rows_.clear();
}

void Rankings::write_ranking(const DimensionKey& key, std::vector<RankedSector>& sectors) {
  if (sectors.empty()) return;
  rank_sectors(sectors);
  for (const RankedSector& r : sectors) {
    add_key_values(out_.rows, dims_, year_, key);
    out_.rows.integer(r.hsect);
    out_.rows.integer(r.people);
    out_.rows.real(r.risk);
    out_.rows.real(r.percentage);
    out_.rows.real(r.cum_percentile);
    if (pondrel_) out_.rows.real(r.hsect_cum_percentile);
    out_.rows.integer(r.rank);
    out_.rows.end_row();
  }
  sectors.clear();
}

}  // namespace quav::cancer
