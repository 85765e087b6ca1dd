// The rows of the risk-bin counts and the ranked home sectors.
#include "population_rows.h"

#include <array>
#include <iostream>
#include <string>

#include "cell_numbers.h"

#include "result_stream.h"

namespace quav::cancer {

namespace {

// The columns of a read of lcr or lcr_lt, with the people where the statement brings them.
struct LcrColumns : KeyColumns {
  // The group ids are read as the Pondrel set whenever the result has a state_id column. When
  // there is no population column, a Column at position -1 stands in and is never read, because
  // each read is guarded by `people`.
  explicit LcrColumns(const ResultStream& rows)
      : KeyColumns(rows, rows.has_column("state_id"), "woe_id"),
        people(rows.has_column("population")),
        population(people ? rows.column("population") : ResultStream::Column{-1, "population"}) {}

  bool people;
  ResultStream::Column population;
};

// The combination of a row's ids, with a position below 0 where the dimensions hold no such id.
DimensionKey key_of(const ResultStream& rows, const LcrColumns& c, const KeyPositions& positions) {
  DimensionKey key;
  key.group = positions.group(rows.integer(c.group[0]), rows.integer(c.group[1]),
                              rows.integer(c.group[2]));
  // The source type is looked up only for Pondrel reads. Otherwise it is kNone, and the check in
  // for_each_lcr_row does not test it.
  key.source = c.pondrel ? positions.type(rows.integer(c.source_type)) : kNone;
  key.chemical = positions.pair(rows.integer(c.chemical), rows.integer(c.chemical_group));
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
  // The row is reused across every read; when the statement brings no population, `people` is
  // never assigned and keeps its default of -1.
  LcrRow row;
  while (rows.next()) {
    row.key = key_of(rows, c, positions);
    const DimensionKey& k = row.key;
    // Any id that has no position in the dimensions (a negative position) drops the row before
    // `visit` sees it.
    if (k.group < 0 || (c.pondrel && k.source < 0) || k.chemical < 0 || k.gender < 0 ||
        k.race < 0) {
      continue;  // not a combination of the calculation
    }
    row.hsect = rows.integer(c.hsect);
    row.risk = static_cast<float>(rows.real(c.value));
    if (c.people) row.people = rows.integer(c.population);
    visit(row);
  }
}

int groups_with_sectors(mysqlpp::Connection& metrics, const Dimensions& dims,
                        std::vector<int>& groups) {
  try {
    // Any exception from the read becomes return code 1, with its message on stderr, and `groups`
    // is then left as it was.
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
  // Each (hsect, gender, race) is looked up only once. Later calls return the cached count, so a
  // failed or zero lookup is also remembered.
  auto found = known_.find(key);
  if (found == known_.end()) {
    // Positions are turned into the dimension values that the lookup expects: the gender text and
    // the race id from `dims_`.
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
    // The period is set on a copy, since `row` is const. For lcr the caller passes kNone, so all
    // rows of a combination add into one cell.
    DimensionKey key = row.key;
    key.period = period;
    counts[key].add(bins, row.risk, static_cast<double>(row.people));
  });
}

void add_bin_rows(MetricRows& rows, const Dimensions& dims, int year, const BinCells& cells,
                  const YearCounts& counts) {
  // Cells missing from `counts` are written from this empty BinCounts, so every cell gets its
  // rows.
  const BinCounts none;
  for_each_cell<6>({cells.groups.size(), cells.sources.size(), dims.chemicals.size(),
                    dims.genders.size(), dims.races.size(), cells.periods.size()},
                   [&](const std::array<int, 6>& p) {
                     // p[2] to p[4] are used as dimension positions directly, while groups,
                     // sources and periods are mapped through the lists in `cells`.
                     const DimensionKey key{cells.groups[p[0]], cells.sources[p[1]], p[2],
                                            p[3],          p[4],         cells.periods[p[5]]};
                     const auto found = counts.find(key);
                     quav::add_bin_rows(rows, row_key(dims, year, key),
                                        found == counts.end() ? none : found->second);
                   });
}

void Rankings::add(const LcrRow& row, int period) {
  LcrRow entry = row;
  entry.key.period = period;
  rows_.add(entry);
}

void Rankings::write(const std::function<long long(const LcrRow&)>& people) {
  bool any = false;
  DimensionKey current;
  sectors_.clear();
  // The sort yields rows in RankingOrder, so rows of one key are adjacent. A change of key closes
  // the previous ranking; for example, keys A, A, B hand on A when B arrives, and B after the
  // loop.
  rows_.for_each([&](const LcrRow& row) {
    if (any && row.key != current) hand_on(current);
    any = true;
    current = row.key;
    RankedSector s;
    s.hsect = row.hsect;
    s.value = row.risk;
    // A given `people` function takes precedence over the row's own count. A result below 0 drops
    // the sector but still advances `current`.
    s.people = people ? people(row) : row.people;
    if (s.people >= 0) sectors_.push_back(s);
    return 0;
  });
  if (any) hand_on(current);
}

void Rankings::hand_on(const DimensionKey& key) {
  // A key whose sectors were all dropped produces no ranking. `sectors_` is cleared either way, so
  // the next key starts empty.
  if (!sectors_.empty()) {
    rank_sectors(sectors_, ShareDivision::kSingle);
    ranked_(key, sectors_);
  }
  sectors_.clear();
}

void write_rankings(RowsOutput& out, const Dimensions& dims, int year,
                    const std::function<void(const SourceGroup&, Rankings&)>& read_group,
                    const std::function<long long(const LcrRow&)>& people) {
  // One Rankings object serves all groups. `write` after each group ranks only that group's rows,
  // which keeps the rows in memory to a single group.
  Rankings rankings([&](const DimensionKey& key, const std::vector<RankedSector>& sectors) {
    add_ranked_rows(out.rows, row_key(dims, year, key), sectors);
  });
  try {
    for (const SourceGroup& g : dims.groups) {
      read_group(g, rankings);
      rankings.write(people);
    }
  } catch (const SortingFailure&) {
    // The sort's work file, made, written or read.
    out.reading = "Error sorting the rankings of year " + std::to_string(year) + "; ";
    throw;
  }
}

}  // namespace quav::cancer
