// The rows of the risk-bin counts (rbf, rbf_lt) and the ranked home sectors (prd, prd_lt) of one
// year: the people of a year's lifetime risks counted per combination of the dimensions, and the
// rankings of one group at a time; with what the population metrics read them by (the rows of lcr
// and lcr_lt, the groups with home sectors, the people of a sector).
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cancer_dimensions.h"
#include "metric_rows.h"
#include "population_counts.h"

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

// The rankings of one group of a year, from its rows in any order: sorted by ranking and home
// sector, then each ranking ranked and written.
class Rankings {
 public:
  Rankings(MetricRows& rows, const Dimensions& dims, int year)
      : rows_out_(rows), dims_(dims), year_(year) {}

  // A row of the rankings, in the residency period at `period` (kNone: lcr).
  void add(const LcrRow& row, int period = kNone) {
    rows_.push_back(row);
    rows_.back().key.period = period;
  }
  // Writes the rankings of the rows added since the last call. `people` gives the people of a row
  // that came without (Pondrel: looked up in row order); a row it finds none for (below 0) is left
  // out.
  void write(const std::function<long long(const LcrRow&)>& people = {});

 private:
  void write_ranking(const DimensionKey& key, std::vector<RankedSector>& sectors);

  MetricRows& rows_out_;
  const Dimensions& dims_;
  int year_;
  // The rows of a group: 10^3 - 10^6.
  std::vector<LcrRow> rows_;
};

}  // namespace quav::cancer
