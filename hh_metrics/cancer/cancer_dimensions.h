// The dimensions a cancer calculator loops over (source or geography groups, genders, races,
// source types, chemical groups, residency periods), each value by its position in the loop; the
// statements bring the ids, in the order of a table's key, and the client finds their positions.
#pragma once

#include <mysql++/mysql++.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "field_readers.h"
#include "key_positions.h"
#include "metric_rows.h"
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

// The position of no residency period (a lifetime metric) or no source type (an Ombrel one).
constexpr int kNone = -1;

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

// The key of a row of the combination `key` in `year`: its residency period (with one), the
// group's three ids (Ombrel: study area, facility, source type; Pondrel: state, county,
// urban/rural class), its source type (with one), gender, race, chemical and weight of evidence.
// A row of a home sector adds its hsect.
RowKey row_key(const Dimensions& dims, int year, const DimensionKey& key);

// The run's cancer dimensions; with `skip_full_groups` (the Ombrel metrics under "multi aggregate
// only") without the groups whose three ids are all non-zero.
Dimensions cancer_dimensions(const MetricsGenerator& run, bool skip_full_groups);

// The dimensions of a metric of the model: those of an Ombrel metric leave out the groups whose
// three ids are all non-zero under "multi aggregate only".
Dimensions metric_dimensions(const MetricsGenerator& run, bool pondrel);

// The positions of the groups of `dims` among the (a, f, s) rows that `statement` returns (the
// groups that have home sectors), ascending. The wrapper's exception, or FieldError, when it
// cannot be read.
std::vector<int> groups_present(mysqlpp::Connection& conn, const Dimensions& dims,
                                const std::string& statement);

// The positions of the dimensions by the values a row holds, for results that bring the ids
// themselves (in key order, without joins that would make the server sort them): the groups, the
// source types, the chemical groups (chemical_num and woe_id), genders and races of `dims`; a
// value met at several positions takes the first.
KeyPositions dimension_positions(const Dimensions& dims);

// The positions of the residency periods of `dims`, each (percentile, age bin) once at its first.
std::vector<int> distinct_periods(const Dimensions& dims);

// " and " the condition on the group's three ids of a row of `l` (lcr or lcr_lt): StudyAreaID,
// FacilityID and SourceTypeID, or for the Pondrel model state_id, county_id and urban_rural_id.
std::string group_condition(const SourceGroup& group, bool pondrel);

// The Ombrel statement that reads a year's rows of lcr (`period` null) or of lcr_lt for one
// residency period, each with the people of its home sector, gender and race (of the period's age
// bin for lcr_lt), through the keys of both: the columns of for_each_lcr_row with the
// population last. `condition` (" and ..." on `l`, e.g. group_condition) narrows the rows; sectors
// without a person are left out.
std::string ombrel_risks_with_people(mysqlpp::Query& quoting, int year,
                                     const ResidencyPeriod* period, const std::string& condition);

}  // namespace quav::cancer
