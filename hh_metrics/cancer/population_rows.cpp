// The rows of the risk-bin counts and the ranked home sectors.
#include "population_rows.h"

#include <algorithm>
#include <iostream>

#include "result_stream.h"

namespace quav::cancer {

namespace {

// The columns of a read of lcr or lcr_lt.
struct LcrColumns {
  explicit LcrColumns(const ResultStream& rows)
      : pondrel(rows.has_column("state_id")),
        people(rows.has_column("population")),
        group{rows.column(pondrel ? "state_id" : "StudyAreaID"),
              rows.column(pondrel ? "county_id" : "FacilityID"),
              rows.column(pondrel ? "urban_rural_id" : "SourceTypeID")},
        source(rows.column("SourceTypeID")),
        chemical(rows.column("chemical_num")),
        woe(rows.column("woe_id")),
        gender(rows.column("gender")),
        race(rows.column("RaceID")),
        hsect(rows.column("hsect")),
        risk(rows.column("risk_value")),
        population(people ? rows.column("population") : ResultStream::Column{-1, "population"}) {}

  bool pondrel;  // the source type is a dimension of its own
  bool people;
  ResultStream::Column group[3], source, chemical, woe, gender, race, hsect, risk, population;
};

// The combination of a row's ids, with a position below 0 where the dimensions hold no such id.
DimensionKey key_of(const ResultStream& rows, const LcrColumns& c, const KeyPositions& positions) {
  DimensionKey key;
  key.group = positions.group(rows.integer(c.group[0]), rows.integer(c.group[1]),
                              rows.integer(c.group[2]));
  key.source = c.pondrel ? positions.type(rows.integer(c.source)) : -1;
  key.chemical = positions.pair(rows.integer(c.chemical), rows.integer(c.woe));
  key.gender = positions.gender_field(rows.text(c.gender));
  key.race = positions.race(rows.integer(c.race));
  return key;
}

}  // namespace

void for_each_lcr_row(mysqlpp::Connection& metrics, const std::string& statement,
                      const KeyPositions& positions,
                      const std::function<void(const LcrRow&)>& visit) {
  ResultStream rows(metrics, statement);
  const LcrColumns c(rows);
  LcrRow row;
  while (rows.next()) {
    row.key = key_of(rows, c, positions);
    const DimensionKey& k = row.key;
    if (k.group < 0 || (c.pondrel && k.source < 0) || k.chemical < 0 || k.gender < 0 ||
        k.race < 0) {
      continue;  // not a combination of the calculation
    }
    row.hsect = rows.integer(c.hsect);
    row.risk = static_cast<float>(rows.real(c.risk));
    if (c.people) row.people = rows.integer(c.population);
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
  for_each_lcr_row(metrics, statement, positions, [&](const LcrRow& row) {
    DimensionKey key = row.key;
    key.period = period;
    counts[key].add(bins, row.risk, static_cast<double>(row.people));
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
    s.value = row.risk;
    s.people = people ? people(row) : row.people;
    if (s.people >= 0) sectors.push_back(s);
  }
  if (!rows_.empty()) write_ranking(rows_.back().key, sectors);
  rows_.clear();
}

void Rankings::write_ranking(const DimensionKey& key, std::vector<RankedSector>& sectors) {
  if (sectors.empty()) return;
  rank_sectors(sectors, ShareDivision::kSingle);
  for (const RankedSector& r : sectors) {
    add_key_values(out_.rows, dims_, year_, key);
    out_.rows.integer(r.hsect);
    out_.rows.integer(r.people);
    out_.rows.real(r.value);
    out_.rows.real(r.percentage);
    out_.rows.real(r.cum_percentile);
    if (pondrel_) out_.rows.real(r.hsect_cum_percentile);
    out_.rows.integer(r.rank);
    out_.rows.end_row();
  }
  sectors.clear();
}

}  // namespace quav::cancer
