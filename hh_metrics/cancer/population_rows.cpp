// The rows of the risk-bin counts and the ranked home sectors.
#include "population_rows.h"

#include <iostream>

#include "sql_text.h"

namespace quav::cancer {

DimensionKey read_key(const RowStream& row, bool by_source, bool by_period) {
  int column = 0;
  DimensionKey key;
  key.group = static_cast<int>(row.integer(column++, "group"));
  if (by_source) key.source = static_cast<int>(row.integer(column++, "source type"));
  key.chemical = static_cast<int>(row.integer(column++, "chemical group"));
  key.gender = static_cast<int>(row.integer(column++, "gender"));
  key.race = static_cast<int>(row.integer(column++, "race"));
  if (by_period) key.period = static_cast<int>(row.integer(column, "residency period"));
  return key;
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

int SectorPeople::of(long long hsect, int gender, int race, mysqlpp::Query& writer) {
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

SectorPeople pondrel_people(MetricsGenerator& run, const Dimensions& dims) {
  return SectorPeople(dims, [&run](int hsect, const std::string& gender, int race,
                                   mysqlpp::Query& writer) {
    return run.pondrel_population(hsect, gender, race, writer);
  });
}

void count_rows(mysqlpp::Connection& metrics, const std::string& statement, bool by_period,
                const RiskBinSet& bins, YearCounts& counts) {
  const int risk = by_period ? 5 : 4;
  RowStream rows(metrics, statement);
  while (rows.next()) {
    const DimensionKey key = read_key(rows, false, by_period);
    counts[key].add(bins, static_cast<float>(rows.real(risk, "risk_value")),
                    static_cast<double>(rows.integer(risk + 1, "population")));
  }
}

void rank_rows(mysqlpp::Connection& metrics, const std::string& statement, bool by_period,
               YearOutput& out, const Dimensions& dims, int year) {
  const int hsect = by_period ? 5 : 4;
  RowStream rows(metrics, statement);
  Rankings rankings(out, dims, year, false);
  while (rows.next()) {
    rankings.next(read_key(rows, false, by_period));
    RankedSector s;
    s.hsect = rows.integer(hsect, "hsect");
    s.risk = static_cast<float>(rows.real(hsect + 1, "risk_value"));
    s.people = rows.integer(hsect + 2, "population");
    rankings.admit(s);
  }
  rankings.finish();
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
