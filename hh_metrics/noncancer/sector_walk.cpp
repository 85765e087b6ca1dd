// The cells and home sectors of the hazard-bin and ranking calculators, and the metrics written
// from them.
#include "sector_walk.h"

#include <algorithm>
#include <array>

#include "cell_numbers.h"
#include "metrics_generator.h"
#include "population_tables.h"
#include "sector_values.h"
#include "sql_text.h"

namespace quav::noncancer {

namespace {

// The people a sector counts with in a group, or -1 when it does not count; the sectors are those
// of the source group being walked, by position.
class WalkPeople {
 public:
  WalkPeople(MetricsGenerator& run, mysqlpp::Connection& metrics, WalkForm form,
             const KeyPositions& keys)
      : form_(form), keys_(keys), pondrel_(run, metrics) {}

  // Ombrel: reads the population table; the wrapper's exception propagates.
  void load(mysqlpp::Connection& metrics) {
    if (!form_.pondrel) stored_.load(metrics, form_.by_period, keys_);
  }

  void start_group(const std::vector<int>& sectors) {
    sectors_ = &sectors;
    if (form_.pondrel) {
      // Asked for when the walk first needs them, as the lookups would be.
      known_.assign(
          static_cast<std::size_t>(keys_.gender_count()) * keys_.race_count() * sectors.size(),
          kUnknown);
      return;
    }
    slots_.resize(sectors.size());
    for (std::size_t i = 0; i < sectors.size(); ++i) slots_[i] = stored_.slot(sectors[i]);
  }

  // `gender` and `race` are positions of the walk's keys; `gender_code` and `race_id` what they
  // stand for.
  long long of(int agebin, int gender, int race, std::size_t position,
               const std::string& gender_code, int race_id) {
    if (form_.pondrel) {
      long long& people =
          known_[(static_cast<std::size_t>(gender) * keys_.race_count() + race) * sectors_->size() +
                 position];
      if (people == kUnknown) {
        const int n = pondrel_.population((*sectors_)[position], gender_code, race_id);
        people = n < 0 ? -1 : n;  // no one there; a population of 0 counts
      }
      return people;
    }
    const long long n = stored_.population(agebin, gender, race, slots_[position]);
    return n < 1 ? -1 : n;
  }

 private:
  static constexpr long long kUnknown = -2;

  WalkForm form_;
  const KeyPositions& keys_;
  StoredPopulations stored_;
  PondrelPopulations pondrel_;
  const std::vector<int>* sectors_ = nullptr;
  std::vector<int> slots_;         // Ombrel: of the group's sectors in the population table
  std::vector<long long> known_;   // Pondrel: per gender, race and sector of the group
};

// The residency periods of a less-than-lifetime walk as a condition on the first two columns of
// the key of hq_lt and max7hq_lt, followed by " and ", so that the key serves the read of a source
// group's hazards (their key goes on with year and source group); empty for no period.
std::string period_condition(mysqlpp::Query& quoting, const std::vector<ResidencyPeriod>& periods) {
  std::vector<std::string> percentiles;
  std::vector<int> agebins;
  for (const ResidencyPeriod& r : periods) {
    const std::string p = sql_quote(quoting, r.percentile());
    if (std::find(percentiles.begin(), percentiles.end(), p) == percentiles.end())
      percentiles.push_back(p);
    if (std::find(agebins.begin(), agebins.end(), r.agebin_index) == agebins.end())
      agebins.push_back(r.agebin_index);
  }
  if (percentiles.empty()) return "";
  std::string condition = "RP_percentile in (";
  for (std::size_t i = 0; i < percentiles.size(); ++i)
    condition += (i > 0 ? ", " : "") + percentiles[i];
  return condition + ") and agebin_num in (" + int_list(agebins) + ") and ";
}

// The sectors of a source group and their hazards, read on `metrics`; `failure` names the read
// under way.
class GroupReader {
 public:
  // `periods` are those of a less-than-lifetime walk (`form.by_period`); `cells` the walk's cells
  // by combination (GroupValues).
  GroupReader(mysqlpp::Query& quoting, const std::string& source, WalkForm form,
              const std::vector<ResidencyPeriod>& periods, const KeyPositions& keys,
              std::vector<std::pair<long long, int>> cells)
      : source_(source), form_(form), keys_(keys), values_(std::move(cells)) {
    if (form.by_period) periods_ = period_condition(quoting, periods);
  }

  // False for a group that has no sector.
  bool read(mysqlpp::Connection& metrics, int year, const SourceGroup& g, std::string& failure) {
    if (form_.pondrel) {
      const std::string where = " where year_num = " + std::to_string(year) +
                                " and state_id = " + std::to_string(g.study_area_id()) +
                                " and county_id = " + std::to_string(g.facility_id()) +
                                " and urban_rural_id = " + std::to_string(g.source_type_id());
      failure = "Error reading list of home sectors from " + source_ + "; ";
      sectors_ = read_sectors(metrics,
                              "select distinct hsect from " + source_ + where + " order by hsect");
      if (sectors_.empty()) return false;
      failure = "Error reading " + source_ + " file; ";
      values_.read(metrics,
                   "select '', 0, hsect, gender, RaceID, SourceTypeID, chemical_num, organ_num, "
                   "risk_value from " +
                       source_ + where,
                   keys_, sectors_);
      return true;
    }
    failure = "Error reading list of home sectors; ";
    sectors_ = read_sectors(metrics, "select distinct hsect from geo_xref_nc where StudyAreaID = " +
                                         std::to_string(g.study_area_id()) + " and FacilityID = " +
                                         std::to_string(g.facility_id()) + " and SourceTypeID = " +
                                         std::to_string(g.source_type_id()) + " order by hsect");
    if (sectors_.empty()) return false;
    failure = "Error reading " + source_ + " file; ";
    if (form_.by_period && periods_.empty()) return true;  // no period to look values up for
    values_.read(
        metrics,
        std::string(form_.by_period ? "select RP_percentile, agebin_num, " : "select '', 0, ") +
            "hsect, gender, RaceID, 0, chemical_num, organ_num, risk_value from " + source_ +
            " where " + periods_ + "year_num = " + std::to_string(year) +
            " and StudyAreaID = " + std::to_string(g.study_area_id()) +
            " and FacilityID = " + std::to_string(g.facility_id()) +
            " and SourceTypeID = " + std::to_string(g.source_type_id()),
        keys_, sectors_);
    return true;
  }

  // Ascending.
  const std::vector<int>& sectors() const { return sectors_; }
  // The values read, handed out once in the walk's order.
  GroupValues& values() { return values_; }

 private:
  const std::string& source_;
  WalkForm form_;
  const KeyPositions& keys_;
  std::string periods_;
  std::vector<int> sectors_;
  GroupValues values_;
};

// One combination of the walk's dimensions, in the order the walk takes them within a source group
// (source type, chemical pair, gender, race, residency period: the lists of the run, the last
// turning fastest), with its number among the keys and the positions of its people.
struct CellPlan {
  int source_type;
  AggregationPair pair;
  const std::string* gender;
  int race;
  const ResidencyPeriod* period;  // the lifetime forms: the one period "" 0
  long long combination;
  int gender_key;
  int race_key;
};

// Every cell of a source group, in the walk's order.
std::vector<CellPlan> plan_cells(const std::vector<int>& types,
                                 const std::vector<AggregationPair>& pairs,
                                 const std::vector<std::string>& genders,
                                 const std::vector<int>& races,
                                 const std::vector<ResidencyPeriod>& periods,
                                 const KeyPositions& keys) {
  std::vector<CellPlan> cells;
  for_each_cell<5>(
      {types.size(), pairs.size(), genders.size(), races.size(), periods.size()},
      [&](const std::array<int, 5>& p) {
        const int type = types[p[0]];
        const AggregationPair& pair = pairs[p[1]];
        const std::string& gender = genders[p[2]];
        const int race = races[p[3]];
        const ResidencyPeriod& r = periods[p[4]];
        CellPlan cell{type, pair, &gender, race, &r, -1, keys.gender(gender), keys.race(race)};
        cell.combination =
            keys.combination(keys.period(r.percentile(), r.agebin_index), keys.type(type),
                             keys.pair(pair.chemical, pair.organ), cell.gender_key, cell.race_key);
        cells.push_back(cell);
      });
  return cells;
}

// The walk of a source group's cells, in order, and of each cell's sectors, in order, as the
// group's values come in the walk's order: every sector of every cell has its people asked for
// (the lookups and their messages as a walk sector by sector makes them), those with people and
// values are handed to `visit.sector`, and every cell ends with `visit.cell_end`. One sector's
// values are held at a time.
class GroupWalk {
 public:
  GroupWalk(WalkCell& w, const std::vector<CellPlan>& cells, bool by_period,
            const std::vector<int>& sectors, WalkPeople& people, const CellVisit& visit,
            MetricRows& rows)
      : w_(w),
        cells_(cells),
        by_period_(by_period),
        sectors_(sectors),
        people_(people),
        visit_(visit),
        rows_(rows) {
    enter();
  }

  // The next value in the walk's order.
  void value(const GroupValue& v) {
    if (v.cell == static_cast<int>(cell_) && v.sector == held_) {
      values_.push_back(v.value);
      return;
    }
    end_held();
    while (cell_ < static_cast<std::size_t>(v.cell)) end_cell();
    pass_sectors(v.sector);
    held_ = v.sector;
    values_.assign(1, v.value);
  }

  // The cells after the last value.
  void end() {
    end_held();
    while (cell_ < cells_.size()) end_cell();
  }

 private:
  long long people_of(int sector) {
    const CellPlan& cell = cells_[cell_];
    return people_.of(cell.period->agebin_index, cell.gender_key, cell.race_key,
                      static_cast<std::size_t>(sector), *cell.gender, cell.race);
  }

  // Asks for the people of the cell's sectors before `end`, which have no value (every residency
  // period counts its people afresh).
  void pass_sectors(int end) {
    for (; next_ < end; ++next_) people_of(next_);
  }

  // The sector whose values are held: visited when it has people.
  void end_held() {
    if (held_ < 0) return;
    const long long n = people_of(held_);
    if (n >= 0) visit_.sector(w_, sectors_[held_], n, values_);
    next_ = held_ + 1;
    held_ = -1;
  }

  void end_cell() {
    pass_sectors(static_cast<int>(sectors_.size()));
    visit_.cell_end(w_, rows_);
    ++cell_;
    enter();
  }

  // Sets the walk's cell to the current one.
  void enter() {
    next_ = 0;
    if (cell_ == cells_.size()) return;
    const CellPlan& cell = cells_[cell_];
    w_.source_type = cell.source_type;
    w_.pair = cell.pair;
    w_.gender = cell.gender;
    w_.race = cell.race;
    w_.period = by_period_ ? cell.period : nullptr;
  }

  WalkCell& w_;
  const std::vector<CellPlan>& cells_;
  bool by_period_;
  const std::vector<int>& sectors_;
  WalkPeople& people_;
  const CellVisit& visit_;
  MetricRows& rows_;
  std::size_t cell_ = 0;  // the cell under way
  int next_ = 0;          // the position of its next sector to ask the people of
  int held_ = -1;         // the position of the sector whose values are held
  std::vector<float> values_;
};

// The walk's cells by the combination of keys each stands for: (combination, place in the walk's
// order), ascending.
std::vector<std::pair<long long, int>> cells_by_combination(const std::vector<CellPlan>& cells) {
  std::vector<std::pair<long long, int>> by_combination;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    by_combination.emplace_back(cells[i].combination, static_cast<int>(i));
  }
  std::sort(by_combination.begin(), by_combination.end());
  return by_combination;
}

// Whether the walk takes a source group: an Ombrel walk under "multi aggregate only" leaves out
// the groups whose three ids are all non-zero.
bool walked(const MetricsGenerator& run, WalkForm form, const SourceGroup& g) {
  return form.pondrel || !run.multi_aggregate_only || g.study_area_id() == 0 ||
         g.facility_id() == 0 || g.source_type_id() == 0;
}

}  // namespace

RowKey WalkCell::row_key() const {
  RowKey key;
  key.period = period;
  key.year = year;
  key.set_group(*group);
  if (pondrel) key.source_type = source_type;
  key.gender = gender;
  key.race = race;
  key.chemical = pair.chemical;
  key.chemical_group = pair.organ;
  return key;
}

void walk_cells(MetricsGenerator& run, mysqlpp::Connection& metrics, const std::string& source,
                WalkForm form, RowsOutput& out, const CellVisit& visit) {
  const auto pairs = aggregation_pairs(run.chemical_groups_nc);
  const std::vector<int> no_source_type = {0};
  const std::vector<int>& types = form.pondrel ? run.source_type_ids : no_source_type;
  const std::vector<ResidencyPeriod> lifetime(1);
  const std::vector<ResidencyPeriod>& periods = form.by_period ? run.res_periods_nc : lifetime;
  const KeyPositions keys = walk_positions(periods, types, pairs, run.genders_nc, run.races_nc);
  const std::vector<CellPlan> cells =
      plan_cells(types, pairs, run.genders_nc, run.races_nc, periods, keys);

  WalkPeople people(run, metrics, form, keys);
  if (!form.pondrel) out.reading = "Error reading population data from stored temporary table. ";
  people.load(metrics);
  GroupReader reader(out.quoting, source, form, periods, keys, cells_by_combination(cells));
  for (int year : run.year_list) {
    try {
      for (const SourceGroup& g : run.source_groups) {
        if (!walked(run, form, g) || !reader.read(metrics, year, g, out.reading)) continue;
        people.start_group(reader.sectors());
        WalkCell w;
        w.year = year;
        w.group = &g;
        w.pondrel = form.pondrel;
        GroupWalk walk(w, cells, form.by_period, reader.sectors(), people, visit, out.rows);
        reader.values().for_each([&](const GroupValue& v) { walk.value(v); });
        walk.end();
      }
    } catch (const SortingFailure&) {
      // The sort's work file, made, written or read.
      out.reading =
          "Error sorting the " + source + " values of year " + std::to_string(year) + "; ";
      throw;
    }
  }
}

int write_walk_metric(MetricsGenerator& run, mysqlpp::Connection& metrics,
                      const std::string& source, WalkForm form, const Metric& metric,
                      const std::function<int()>& fill, const std::string& write_failure,
                      const CellVisit& visit) {
  MetricSteps steps;
  steps.fill = fill;
  steps.write = [&] {
    return write_rows(run, metrics, metric.table, RowsConnection::kMetricsTransaction,
                      {write_failure, ""},
                      [&](RowsOutput& out) { walk_cells(run, metrics, source, form, out, visit); });
  };
  return write_metric(run, metrics, metric, steps);
}

}  // namespace quav::noncancer
