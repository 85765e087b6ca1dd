// The groups and home sectors of the hazard-bin and ranking calculators.
#include "sector_walk.h"

#include <iostream>

#include "batch_insert.h"
#include "metrics_generator.h"
#include "population_tables.h"
#include "reported_statement.h"
#include "sector_values.h"
#include "sql_text.h"

namespace quav::noncancer {

namespace {

// The ids of a source group as the rows of a metric table give them.
std::string group_ids(int year, const SourceGroup& g) {
  return std::to_string(year) + ", " + std::to_string(g.study_area_id()) + ", " +
         std::to_string(g.facility_id()) + ", " + std::to_string(g.source_type_id());
}

// The people a sector counts with in a group, or -1 when it does not count.
class SectorPeople {
 public:
  SectorPeople(MetricsGenerator& run, mysqlpp::Connection& metrics, WalkForm form)
      : form_(form), pondrel_(run, metrics) {}

  // Ombrel: reads the population table; the wrapper's exception propagates.
  void load(mysqlpp::Connection& metrics) {
    if (!form_.pondrel) stored_.load(metrics, form_.by_period);
  }

  long long of(const WalkGroup& w, int sector) {
    if (form_.pondrel) {
      const int n = pondrel_.population(sector, *w.gender, w.race);
      return n < 0 ? -1 : n;  // no one there; a population of 0 counts
    }
    const long long n =
        stored_.population(w.period ? w.period->agebin_index : 0, sector, *w.gender, w.race);
    return n < 1 ? -1 : n;
  }

 private:
  WalkForm form_;
  StoredPopulations stored_;
  PondrelPopulations pondrel_;
};

// The sectors of a source group and their hazards, read on `metrics`; `failure` names the read
// under way.
class GroupReader {
 public:
  GroupReader(const std::string& source, WalkForm form) : source_(source), form_(form) {}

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
                       source_ + where);
      return true;
    }
    failure = "Error reading list of home sectors; ";
    sectors_ = read_sectors(metrics, "select distinct hsect from geo_xref_nc where StudyAreaID = " +
                                         std::to_string(g.study_area_id()) + " and FacilityID = " +
                                         std::to_string(g.facility_id()) + " and SourceTypeID = " +
                                         std::to_string(g.source_type_id()) + " order by hsect");
    if (sectors_.empty()) return false;
    failure = "Error reading " + source_ + " file; ";
    values_.read(
        metrics,
        std::string(form_.by_period ? "select RP_percentile, agebin_num, " : "select '', 0, ") +
            "hsect, gender, RaceID, 0, chemical_num, organ_num, risk_value from " + source_ +
            " where " + (form_.by_period ? "agebin_num in (0, 1, 2, 3, 4) and " : "") +
            "year_num = " + std::to_string(year) +
            " and StudyAreaID = " + std::to_string(g.study_area_id()) +
            " and FacilityID = " + std::to_string(g.facility_id()) +
            " and SourceTypeID = " + std::to_string(g.source_type_id()));
    return true;
  }

  const std::vector<int>& sectors() const { return sectors_; }

  const std::vector<float>* values(const WalkGroup& w, int sector) const {
    return values_.find(w.period ? w.period->percentile() : "",
                        w.period ? w.period->agebin_index : 0, sector, *w.gender, w.race,
                        w.source_type, w.pair.chemical, w.pair.organ);
  }

 private:
  const std::string& source_;
  WalkForm form_;
  std::vector<int> sectors_;
  SectorValues values_;
};

// Walks the groups and sends `rows`. Returns 0, or 1 after the message of a failed read (the rows
// computed before it sent) or write.
int walk_sectors(MetricsGenerator& run, mysqlpp::Connection& metrics, const std::string& source,
                 WalkForm form, OutputRows& rows, const std::string& write_failure,
                 const SectorVisit& visit) {
  const auto pairs = aggregation_pairs(run.chemical_groups_nc);
  const std::vector<int> no_source_type = {0};
  const std::vector<int>& types = form.pondrel ? run.source_type_ids : no_source_type;
  const std::vector<ResidencyPeriod> lifetime(1);
  const std::vector<ResidencyPeriod>& periods = form.by_period ? run.res_periods_nc : lifetime;

  std::string failure;  // the message of the read under way
  mysqlpp::Query quoting = metrics.query();
  SectorPeople people(run, metrics, form);
  try {
    if (!form.pondrel) failure = "Error reading population data from stored temporary table. ";
    people.load(metrics);
    WriteTransaction transaction(metrics);
    GroupReader reader(source, form);
    for (int year : run.year_list) {
      for (const SourceGroup& g : run.source_groups) {
        if (!form.pondrel && run.multi_aggregate_only && g.study_area_id() != 0 &&
            g.facility_id() != 0 && g.source_type_id() != 0) {
          continue;
        }
        if (!reader.read(metrics, year, g, failure)) continue;
        WalkGroup w;
        w.year = year;
        w.group = &g;
        for (int type : types) {
          w.source_type = type;
          for (const AggregationPair& pair : pairs) {
            w.pair = pair;
            for (const std::string& gender : run.genders_nc) {
              w.gender = &gender;
              for (int race : run.races_nc) {
                w.race = race;
                for (const ResidencyPeriod& r : periods) {
                  // Every residency period counts its people afresh.
                  w.period = form.by_period ? &r : nullptr;
                  for (int sector : reader.sectors()) {
                    const long long n = people.of(w, sector);
                    if (n < 0) continue;
                    const std::vector<float>* v = reader.values(w, sector);
                    if (v != nullptr) visit.sector(w, sector, n, *v);
                  }
                  w.keys = (form.by_period ? sql_quote(quoting, r.percentile()) + ", " +
                                                 std::to_string(r.agebin_index) + ", "
                                           : std::string()) +
                           group_ids(year, g) +
                           (form.pondrel ? ", " + std::to_string(type) : std::string()) + ", " +
                           sql_quote(quoting, gender) + ", " + std::to_string(race) + ", " +
                           std::to_string(pair.chemical) + ", " + std::to_string(pair.organ);
                  visit.group_end(w, rows);
                }
              }
            }
          }
        }
      }
    }
    rows.flush();
    transaction.commit();
  } catch (const std::exception& e) {
    return report_stop(e, {&rows}, {failure, write_failure, ""});
  }
  return 0;
}

}  // namespace

int write_sector_metric(MetricsGenerator& run, mysqlpp::Connection& metrics,
                        const std::string& source, WalkForm form, const SectorMetric& metric,
                        const std::function<int()>& fill, const SectorVisit& visit) {
  if (run_reported(metrics, metric.create,
                   "Error creating " + metric.output + " table in risk metrics database. ") != 0) {
    return 1;
  }
  if (int status = fill(); status != 0) return status;
  OutputRows rows(metrics, metric.insert_head);
  if (walk_sectors(run, metrics, source, form, rows, metric.write_failure, visit) != 0) return 1;
  write_metrics_row(metrics,
                    {metric.metric, metric.output, run.metric_genders, run.metric_races,
                     run.metric_chemicals, run.metric_units, metric.description},
                    "Failure writing metadata for risk metric #" + std::to_string(metric.metric) +
                        " to output database. ");
  return 0;
}

}  // namespace quav::noncancer
