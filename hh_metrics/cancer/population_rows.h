// The rows of the risk-bin counts (rbf, rbf_lt) and the ranked home sectors (prd, prd_lt) of one
// year: the people of a year's lifetime risks counted per combination of the dimensions, and the
// rankings of one group at a time, ranked one at a time; with what the population metrics read
// them by (the rows of lcr and lcr_lt, the groups with home sectors, the people of a sector).
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cancer_dimensions.h"
#include "metric_driver.h"
#include "metric_rows.h"
#include "population_counts.h"
#include "sorted_runs.h"

namespace quav::cancer {

using YearCounts = std::map<DimensionKey, BinCounts>;

// A row of lcr or lcr_lt as the population metrics read it: the combination of the dimensions
// (its period -1: the reader of lcr_lt sets the period it asked for), the home sector, its risk and
// its people (-1 where the statement brings none).
struct LcrRow {
  DimensionKey key;
  long long hsect = 0;
  float risk = 0.0f;
  long long people = -1;
};

// Streams the rows of `statement` to `visit`, those of the dimensions only. The columns, read by
// name: the group's three ids (StudyAreaID, FacilityID, SourceTypeID; or the Pondrel state_id,
// county_id, urban_rural_id with the source type SourceTypeID), chemical_num, woe_id, gender,
// RaceID, hsect, risk_value and, where the result has it, population. The wrapper's exception, or
// FieldError, when it cannot be read.
void for_each_lcr_row(mysqlpp::Connection& metrics, const std::string& statement,
                      const KeyPositions& positions,
                      const std::function<void(const LcrRow&)>& visit);

// The groups of `dims` that have home sectors in `geo_xref`, ascending. Returns 0, or 1 after its
// message.
int groups_with_sectors(mysqlpp::Connection& metrics, const Dimensions& dims,
                        std::vector<int>& groups);

// The people of a home sector, gender and race (positions in the dimensions), each looked up once
// by `lookup`, which is handed a query of the writing connection for lookups of its own.
class SectorPeopleLookup {
 public:
  using Lookup =
      std::function<int(int hsect, const std::string& gender, int race, mysqlpp::Query& writer)>;
  SectorPeopleLookup(const Dimensions& dims, Lookup lookup)
      : dims_(dims), lookup_(std::move(lookup)) {}

  int of(long long hsect, int gender, int race, mysqlpp::Query& writer);

 private:
  const Dimensions& dims_;
  Lookup lookup_;
  std::map<std::tuple<long long, int, int>, int> known_;
};

// The people behind the modelled persons of a Pondrel sector (`pondrel_people`), looked up on the
// writing connection.
SectorPeopleLookup pondrel_people(MetricsGenerator& run, const Dimensions& dims);

// Counts the rows of `statement` (Ombrel, with their people) into `counts` under `period` (kNone
// for lcr). The wrapper's exception, or FieldError, when it cannot be read.
void count_rows(mysqlpp::Connection& metrics, const std::string& statement,
                const KeyPositions& positions, int period, const RiskBinSet& bins,
                YearCounts& counts);

// The cells of a bin table that a year's counts fill: the groups that have home sectors, the source
// types (Pondrel; {-1} for none) and the residency periods ({-1} for none), as positions in the
// dimensions, besides every chemical entry, gender and race.
struct BinCells {
  std::vector<int> groups;
  std::vector<int> sources = {-1};
  std::vector<int> periods = {-1};
};

// The seven rows (bin, people) of every cell, in the order of nested loops over the groups, source
// types, chemical entries, genders, races and periods; a cell without counts has rows of 0.
void add_bin_rows(MetricRows& rows, const Dimensions& dims, int year, const BinCells& cells,
                  const YearCounts& counts);

// The order of the rows of rankings: by ranking (the combination of the dimensions, with its
// residency period), each ranking's sectors in the order of the home-sector list (ascending).
struct RankingOrder {
  bool operator()(const LcrRow& a, const LcrRow& b) const {
    return a.key < b.key || (!(b.key < a.key) && a.hsect < b.hsect);
  }
};

// Rankings from their rows in any order: brought into the order of the rankings through the run's
// sort (a buffer of fixed size and sorted runs on disk), then ranked and handed on one ranking at a
// time. A group of a year holds 10^3 - 10^7 rows (its sectors times its chemical groups, genders,
// races and residency periods); memory holds the sort's buffer and one ranking's sectors.
class Rankings {
 public:
  // Receives each ranking, in the order of the rankings, its sectors ranked.
  using Ranked =
      std::function<void(const DimensionKey& key, const std::vector<RankedSector>& sectors)>;
  explicit Rankings(Ranked ranked) : ranked_(std::move(ranked)), rows_(RankingOrder{}) {}

  // A row of the rankings, in the residency period at `period` (kNone: lcr). SortingFailure when
  // the sort's work file cannot be made or written.
  void add(const LcrRow& row, int period = kNone);
  // Ranks the rows added since the last call. `people` gives the people of a row that came without
  // (Pondrel: looked up in row order); a row it finds none for (below 0) is left out, and so is a
  // ranking left without sectors. SortingFailure when the sort's work file cannot be written or
  // read.
  void write(const std::function<long long(const LcrRow&)>& people = {});

 private:
  void hand_on(const DimensionKey& key);

  Ranked ranked_;
  SortedRuns<LcrRow, RankingOrder> rows_;
  std::vector<RankedSector> sectors_;  // the ranking under way: 10^3 - 10^5
};

// Writes the rankings of `year` into `out.rows`, group by group of `dims`: `read_group` adds the
// rows of a group, which are then ranked (with `people` as in Rankings::write). A failure of the
// sort is named in `out.reading`; the wrapper's exception, FieldError and SortingFailure propagate.
void write_rankings(RowsOutput& out, const Dimensions& dims, int year,
                    const std::function<void(const SourceGroup&, Rankings&)>& read_group,
                    const std::function<long long(const LcrRow&)>& people = {});

}  // namespace quav::cancer
