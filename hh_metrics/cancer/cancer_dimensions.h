// The dimensions a cancer calculator loops over (source or geography groups, genders, races,
// source types, chemical groups), held as temporary tables of its connection so that one statement
// brings a whole year's rows in the order of the loops, each dimension by its position.
#pragma once

#include <mysql++/mysql++.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "metrics_generator.h"

namespace quav::cancer {

struct Dimensions {
  std::vector<SourceGroup> groups;  // each once, in the run's order
  std::vector<std::string> genders;
  std::vector<int> races;
  std::vector<int> sources;              // the source types (the Pondrel metrics loop over them)
  std::vector<PersonValue> chemicals;    // number = chemical_num, age = woe id
  std::vector<ResidencyPeriod> periods;  // the residency periods of the cancer age bins
};

// A combination of the dimensions by position: group, source type (-1 for none: the Ombrel
// metrics), chemical group, gender, race and residency period (-1 for none: the lifetime metrics).
struct DimensionKey {
  int group = 0;
  int source = -1;
  int chemical = 0;
  int gender = 0;
  int race = 0;
  int period = -1;
  bool operator<(const DimensionKey& o) const {
    return std::tie(group, source, chemical, gender, race, period) <
           std::tie(o.group, o.source, o.chemical, o.gender, o.race, o.period);
  }
  bool operator!=(const DimensionKey& o) const { return *this < o || o < *this; }
};

// The key values of a row of a population metric, in the order of its table's columns: residency
// percentile and age bin (with a period), year, the group's three ids, source type (with one),
// gender, race, chemical and weight of evidence, joined by ", ".
std::string key_values(mysqlpp::Query& quoting, const Dimensions& dims, int year,
                       const DimensionKey& key);

// The run's cancer dimensions; with `skip_full_groups` (the Ombrel metrics under "multi aggregate
// only") without the groups whose three ids are all non-zero.
Dimensions cancer_dimensions(const MetricsGenerator& run, bool skip_full_groups);

// The positions of the groups of `dims` among the (a, f, s) rows that `statement` returns (the
// groups that have home sectors). The wrapper's exception, or FieldError, when it cannot be read.
std::set<int> groups_present(mysqlpp::Connection& conn, const Dimensions& dims,
                             const std::string& statement);

// The temporary tables cdim_groups (idx, a, f, s), cdim_genders (idx, gender), cdim_races (idx,
// race), cdim_sources (idx, id), cdim_chems (idx, c, w) and cdim_periods (idx, percentile, agebin),
// made on `conn` and dropped with the object. The wrapper's exception when they cannot be made.
class DimensionTables {
 public:
  DimensionTables(mysqlpp::Connection& conn, const Dimensions& dims);
  ~DimensionTables();
  DimensionTables(const DimensionTables&) = delete;
  DimensionTables& operator=(const DimensionTables&) = delete;

 private:
  mysqlpp::Connection& conn_;
};

}  // namespace quav::cancer
