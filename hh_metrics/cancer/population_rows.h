// The rows of the risk-bin counts (rbf, rbf_lt) and the ranked home sectors (prd, prd_lt) of one
// year: the people of a year's lifetime risks counted per combination of the dimensions, and the
// rankings of a result ordered by ranking and sector, written as they are complete; with what the
// population metrics read them by (the key of a streamed row, the groups with home sectors, the
// people of a sector).
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cancer_dimensions.h"
#include "population_counts.h"
#include "row_stream.h"
#include "yearly_rows.h"

namespace quav::cancer {

using YearCounts = std::map<DimensionKey, BinCounts>;

// The key of a streamed row: the positions of group, source type (`by_source`), chemical group,
// gender, race and residency period (`by_period`), in that order from column 0. FieldError for a
// column that holds no number.
DimensionKey read_key(const RowStream& row, bool by_source, bool by_period);

// The groups of `dims` that have home sectors in `geo_xref`. Returns 0, or 1 after its message.
int groups_with_sectors(mysqlpp::Connection& metrics, const Dimensions& dims,
                        std::set<int>& groups);

// The people of a home sector, gender and race (positions in the dimensions), each looked up once
// by `lookup`, which is handed a query of the writing connection for lookups of its own.
class SectorPeople {
 public:
  using Lookup =
      std::function<int(int hsect, const std::string& gender, int race, mysqlpp::Query& writer)>;
  SectorPeople(const Dimensions& dims, Lookup lookup) : dims_(dims), lookup_(std::move(lookup)) {}

  int of(long long hsect, int gender, int race, mysqlpp::Query& writer);

 private:
  const Dimensions& dims_;
  Lookup lookup_;
  std::map<std::tuple<long long, int, int>, int> known_;
};

// The people behind the modelled persons of a Pondrel sector (`pondrel_people`), looked up on the
// writing connection.
SectorPeople pondrel_people(MetricsGenerator& run, const Dimensions& dims);

// Counts the rows of `statement` (Ombrel): the positions of group, chemical group, gender, race
// and, `by_period`, residency period, then risk_value and the population. The wrapper's exception,
// or FieldError, when it cannot be read.
void count_rows(mysqlpp::Connection& metrics, const std::string& statement, bool by_period,
                const RiskBinSet& bins, YearCounts& counts);

// Ranks the rows of `statement` (Ombrel), ordered by ranking and home sector: the positions of
// group, chemical group, gender, race and, `by_period`, residency period, then hsect, risk_value
// and the population; each ranking is written to `out` once complete. The wrapper's exception, or
// FieldError, when it cannot be read.
void rank_rows(mysqlpp::Connection& metrics, const std::string& statement, bool by_period,
               YearOutput& out, const Dimensions& dims, int year);

// The seven rows (bin, people) of every combination of a group of `groups` with the source types
// (`by_source`, else none), chemical groups, genders, races and `periods` (positions; {-1} for
// none), in the order of those loops; a combination without counts has rows of 0.
void add_bin_rows(YearOutput& out, const Dimensions& dims, int year, const std::set<int>& groups,
                  bool by_source, const std::vector<int>& periods, const YearCounts& counts);

// The rankings of one year, from rows ordered by ranking and home sector: each is ranked and
// written once its rows are complete.
class Rankings {
 public:
  Rankings(YearOutput& out, const Dimensions& dims, int year, bool pondrel)
      : out_(out), dims_(dims), year_(year), pondrel_(pondrel) {}

  // The ranking of the next row: a new one writes the ranking before it.
  void next(const DimensionKey& key);
  void admit(const RankedSector& sector) { sectors_.push_back(sector); }
  // Writes the last ranking.
  void finish() { write(); }

 private:
  void write();

  YearOutput& out_;
  const Dimensions& dims_;
  int year_;
  bool pondrel_;
  DimensionKey current_;
  std::vector<RankedSector> sectors_;
};

}  // namespace quav::cancer
