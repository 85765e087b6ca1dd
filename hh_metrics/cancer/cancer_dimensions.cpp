// The dimensions a cancer calculator loops over, each value by its position.
#include "cancer_dimensions.h"

#include <set>
#include <tuple>

#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::cancer {

Dimensions cancer_dimensions(const MetricsGenerator& run, bool skip_full_groups) {
  Dimensions d;
  // Groups are deduplicated by their three ids, and the first group met with a triple is the one
  // kept.
  std::set<std::tuple<int, int, int>> seen;
  for (const SourceGroup& g : run.source_groups) {
    const int a = g.study_area_id(), f = g.facility_id(), s = g.source_type_id();
    if (skip_full_groups && a != 0 && f != 0 && s != 0) continue;
    if (seen.insert({a, f, s}).second) d.groups.push_back(g);
  }
  d.genders = run.genders_c;
  d.races = run.races_c;
  std::set<int> sources;
  // Source types are kept once each, in the order first met. Genders, races, chemicals and periods
  // are copied as they are, repeats included.
  for (int s : run.source_type_ids) {
    if (sources.insert(s).second) d.sources.push_back(s);
  }
  d.chemicals = run.chemical_groups_c;
  d.periods = run.res_periods_c;
  return d;
}

Dimensions metric_dimensions(const MetricsGenerator& run, bool pondrel) {
  // Groups are skipped only for an Ombrel metric with multi_aggregate_only set. A Pondrel metric
  // keeps every group.
  return cancer_dimensions(run, !pondrel && run.multi_aggregate_only);
}

RowKey row_key(const Dimensions& dims, int year, const DimensionKey& key) {
  RowKey k;
  // `period` and `gender` point into `dims`, so the key is valid only while `dims` lives
  // unchanged. A negative position leaves the field unset.
  if (key.period >= 0) k.period = &dims.periods[key.period];
  k.year = year;
  k.set_group(dims.groups[key.group]);
  if (key.source >= 0) k.source_type = dims.sources[key.source];
  k.gender = &dims.genders[key.gender];
  k.race = dims.races[key.race];
  const PersonValue& c = dims.chemicals[key.chemical];
  k.chemical = c.number();
  // The chemical group is the woe id, which the PersonValue keeps in its age field.
  k.chemical_group = c.age();
  return k;
}

std::vector<int> groups_present(mysqlpp::Connection& conn, const Dimensions& dims,
                                const std::string& statement) {
  // The statement's first three columns are read as one triple per row. A field that does not
  // parse as an integer throws.
  std::set<std::tuple<long long, long long, long long>> present;
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, statement);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    present.insert({integer_field(field_text(rows[i][0]), "id"),
                    integer_field(field_text(rows[i][1]), "id"),
                    integer_field(field_text(rows[i][2]), "id")});
  }
  std::vector<int> groups;
  // Walking `dims.groups` in order makes the positions ascending whatever order the rows came in,
  // and a triple returned several times counts once.
  for (std::size_t g = 0; g < dims.groups.size(); ++g) {
    const SourceGroup& sg = dims.groups[g];
    if (present.count({sg.study_area_id(), sg.facility_id(), sg.source_type_id()}) > 0) {
      groups.push_back(static_cast<int>(g));
    }
  }
  return groups;
}

KeyPositions dimension_positions(const Dimensions& dims) {
  std::vector<std::pair<int, int>> chemicals;
  for (const PersonValue& c : dims.chemicals) chemicals.emplace_back(c.number(), c.age());
  KeyPositions positions;
  positions.groups(dims.groups)
      .types(dims.sources)
      .pairs(chemicals)
      .genders(dims.genders)
      .races(dims.races);
  return positions;
}

std::vector<int> distinct_periods(const Dimensions& dims) {
  std::vector<int> positions;
  std::set<std::pair<std::string, int>> seen;
  for (std::size_t i = 0; i < dims.periods.size(); ++i) {
    const ResidencyPeriod& p = dims.periods[i];
    // Periods ("95", 0), ("95", 1), ("95", 0) give positions 0 and 1; the third repeats the first.
    if (seen.insert({p.percentile(), p.agebin_index}).second) {
      positions.push_back(static_cast<int>(i));
    }
  }
  return positions;
}

std::string group_condition(const SourceGroup& group, bool pondrel) {
  // Row 0 names the Ombrel columns and row 1 the Pondrel ones. A Pondrel group 6, 6001, 0 gives "
  // and l.state_id = 6 and l.county_id = 6001 and l.urban_rural_id = 0".
  const char* const names[2][3] = {{"StudyAreaID", "FacilityID", "SourceTypeID"},
                                   {"state_id", "county_id", "urban_rural_id"}};
  const int ids[3] = {group.study_area_id(), group.facility_id(), group.source_type_id()};
  std::string condition;
  for (int i = 0; i < 3; ++i) {
    condition += std::string(" and l.") + names[pondrel ? 1 : 0][i] + " = " + std::to_string(ids[i]);
  }
  return condition;
}

std::string ombrel_risks_with_people(mysqlpp::Query& quoting, int year,
                                     const ResidencyPeriod* period, const std::string& condition) {
  std::string select =
      "select l.StudyAreaID, l.FacilityID, l.SourceTypeID, l.chemical_num, l.woe_id, l.gender, "
      "l.RaceID, l.hsect, l.risk_value, p.population from ";
  // STRAIGHT_JOIN makes the server read `l` first and look up each row's people. The lcr_lt branch
  // ends in "and " so that the sector condition below continues its join condition.
  select += period != nullptr ? "lcr_lt l straight_join ombrel_pop_agebin_c p on p.agebin_num = "
                                "l.agebin_num and "
                              : "lcr l straight_join ombrel_pop_c p on ";
  select += "p.sector = l.hsect and p.gender = l.gender and p.RaceID = l.RaceID where ";
  if (period != nullptr) {
    // The percentile is quoted through `quoting`, and the age bin repeats the join's bin as a
    // filter on `l`.
    select += "l.RP_percentile = " + sql_quote(quoting, period->percentile()) +
              " and l.agebin_num = " + std::to_string(period->agebin_index) + " and ";
  }
  // The population must be at least 1, which drops the sectors stored with 0 people.
  return select + "l.year_num = " + std::to_string(year) + condition + " and p.population >= 1";
}

}  // namespace quav::cancer
