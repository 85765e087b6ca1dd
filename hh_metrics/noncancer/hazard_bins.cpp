// The hazard-bin frequencies: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the people of its
// home sectors counted into the seven hazard bins by the hazard of their sector, as the source
// table gives it: hbf, hbf_l, hbf_7_l (metrics 6, 15, 16) for both models, hbf_lt and hbf_7_lt
// (21, 22) for the Ombrel population. Counts are kept in double precision, exact for any number
// of people, and rounded only when written.
#include <array>
#include <iostream>

#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_tables.h"
#include "reported_statement.h"
#include "sector_values.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kOmbrelGroupColumns =
    "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, FacilityID "
    "smallint unsigned not null, SourceTypeID smallint unsigned not null, ";
const char* const kPondrelGroupColumns =
    "year_num smallint unsigned not null, state_id tinyint not null, county_id mediumint not "
    "null, urban_rural_id tinyint not null, SourceTypeID tinyint not null, ";
const char* const kResidencyColumns =
    "RP_percentile char(4) not null, agebin_num tinyint unsigned not null, ";
const char* const kBinColumns =
    "gender char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, "
    "organ_num smallint unsigned not null, bin_num tinyint unsigned not null, num_people int "
    "unsigned, ";

// The people of a group per hazard bin (positions 0 to 6).
using BinCounts = std::array<double, RiskBinSet::kBins>;

// Sets the texts of the metrics row and returns its description.
std::string hazard_bin_texts(MetricsGenerator& run, bool less_than_lifetime) {
  run.metric_units = "# people";
  run.metric_description =
      std::string(
          "hazard bin frequency counts - population count per user-specified hazard bin "
          "due to ") +
      (run.aggregate_none ? "HQ" : "HI") +
      (less_than_lifetime ? " resulting from less-than-lifetime inhalation exposure"
                          : " resulting from inhalation exposure");
  return run.metric_description + "; " + run.statistic_label_l + "; " + run.race_description +
         "; " + run.gender_description + "; " + run.chemical_description;
}

// Adds a sector's people to the bins of its values: with several values each takes an equal
// share.
void count_sector(const RiskBinSet& bins, const std::vector<float>& values, long long people,
                  BinCounts& counts) {
  const double share = static_cast<double>(people) / static_cast<double>(values.size());
  for (float v : values) counts[bins.find_bin(v) - 1] += share;
}

// The seven rows of a group; `keys` are its values before bin_num.
void add_bin_rows(noncancer::OutputRows& rows, const std::string& keys, const BinCounts& counts) {
  for (int i = 0; i < RiskBinSet::kBins; ++i) {
    rows.add("(" + keys + ", " + std::to_string(i + 1) + ", " +
             std::to_string(noncancer::round_count(counts[i])) + ")");
  }
}

std::string group_keys(int year, const SourceGroup& g) {
  return std::to_string(year) + ", " + std::to_string(g.study_area_id()) + ", " +
         std::to_string(g.facility_id()) + ", " + std::to_string(g.source_type_id());
}

std::string ombrel_sectors_of(const SourceGroup& g) {
  return "select distinct hsect from geo_xref_nc where StudyAreaID = " +
         std::to_string(g.study_area_id()) +
         " and FacilityID = " + std::to_string(g.facility_id()) +
         " and SourceTypeID = " + std::to_string(g.source_type_id()) + " order by hsect";
}

// What a failed statement of the walk was doing, for its message.
struct Walk {
  std::string failure;  // the message of the read under way
  noncancer::OutputRows rows;

  int report(const std::exception& e, const std::string& output) const {
    if (rows.failed()) {
      std::cerr << "Error writing to " << output << " file in risk metrics database. " << e.what()
                << std::endl;
    } else {
      std::cerr << failure << e.what() << std::endl;
    }
    return 1;
  }
};

int create_output(mysqlpp::Connection& metrics, const std::string& output,
                  const std::string& columns, const std::string& key) {
  return run_reported(
      metrics,
      "create table " + output + "(" + columns + kBinColumns + "primary key (" + key + "))",
      "Error creating " + output + " table in risk metrics database. ");
}

}  // namespace

int MetricsGenerator::hbf_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = hazard_bin_texts(*this, false);
  if (create_output(metrics, output, kOmbrelGroupColumns,
                    "year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
                    "chemical_num, organ_num, bin_num") != 0) {
    return 1;
  }
  if (int status = fill_ombrel_population_nc(metrics, population, false); status != 0) {
    return status;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (year_num, StudyAreaID, FacilityID, "
                                                   "SourceTypeID, gender, RaceID, chemical_num, "
                                                   "organ_num, bin_num, num_people) values ")};
  mysqlpp::Query quoting = metrics.query();
  try {
    walk.failure = "Error reading population data from stored temporary table. ";
    noncancer::StoredPopulations people;
    people.load(metrics, false);
    WriteTransaction transaction(metrics);
    noncancer::SectorValues values;
    for (int year : year_list) {
      for (const SourceGroup& g : source_groups) {
        if (multi_aggregate_only && g.study_area_id() != 0 && g.facility_id() != 0 &&
            g.source_type_id() != 0) {
          continue;
        }
        walk.failure = "Error reading list of home sectors; ";
        const std::vector<int> sectors = noncancer::read_sectors(metrics, ombrel_sectors_of(g));
        if (sectors.empty()) continue;
        walk.failure = "Error reading " + source + " file; ";
        values.read(metrics,
                    "select '', 0, hsect, gender, RaceID, 0, chemical_num, organ_num, "
                    "risk_value from " +
                        source + " where year_num = " + std::to_string(year) +
                        " and StudyAreaID = " + std::to_string(g.study_area_id()) +
                        " and FacilityID = " + std::to_string(g.facility_id()) +
                        " and SourceTypeID = " + std::to_string(g.source_type_id()));
        for (const auto& pair : pairs) {
          for (const std::string& gender : genders_nc) {
            for (int race : races_nc) {
              BinCounts counts{};
              for (int sector : sectors) {
                const long long n = people.population(0, sector, gender, race);
                if (n < 1) continue;
                const std::vector<float>* v =
                    values.find("", 0, sector, gender, race, 0, pair.chemical, pair.organ);
                if (v != nullptr) count_sector(risk_bins_nc, *v, n, counts);
              }
              add_bin_rows(walk.rows,
                           group_keys(year, g) + ", " + sql_quote(quoting, gender) + ", " +
                               std::to_string(race) + ", " + std::to_string(pair.chemical) + ", " +
                               std::to_string(pair.organ),
                           counts);
            }
          }
        }
      }
    }
    walk.rows.flush();
    transaction.commit();
  } catch (const std::exception& e) {
    return walk.report(e, output);
  }
  write_metrics_row(
      metrics,
      {metric, output, metric_genders, metric_races, metric_chemicals, metric_units, description},
      "Failure writing metadata for risk metric #" + std::to_string(metric) +
          " to output database. ");
  return 0;
}

int MetricsGenerator::hbf_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = hazard_bin_texts(*this, false);
  if (create_output(metrics, output, kPondrelGroupColumns,
                    "year_num, state_id, county_id, urban_rural_id, SourceTypeID, gender, RaceID, "
                    "chemical_num, organ_num, bin_num") != 0) {
    return 1;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (year_num, state_id, county_id, "
                                                   "urban_rural_id, SourceTypeID, gender, RaceID, "
                                                   "chemical_num, organ_num, bin_num, num_people) "
                                                   "values ")};
  mysqlpp::Query quoting = metrics.query();
  noncancer::PondrelPopulations people(*this, metrics);
  try {
    WriteTransaction transaction(metrics);
    noncancer::SectorValues values;
    for (int year : year_list) {
      for (const SourceGroup& g : source_groups) {
        const std::string where = " where year_num = " + std::to_string(year) +
                                  " and state_id = " + std::to_string(g.study_area_id()) +
                                  " and county_id = " + std::to_string(g.facility_id()) +
                                  " and urban_rural_id = " + std::to_string(g.source_type_id());
        walk.failure = "Error reading list of home sectors from " + source + "; ";
        const std::vector<int> sectors = noncancer::read_sectors(
            metrics, "select distinct hsect from " + source + where + " order by hsect");
        if (sectors.empty()) continue;
        walk.failure = "Error reading " + source + " file; ";
        values.read(metrics,
                    "select '', 0, hsect, gender, RaceID, SourceTypeID, chemical_num, "
                    "organ_num, risk_value from " +
                        source + where);
        for (int type : source_type_ids) {
          for (const auto& pair : pairs) {
            for (const std::string& gender : genders_nc) {
              for (int race : races_nc) {
                BinCounts counts{};
                for (int sector : sectors) {
                  const int n = people.population(sector, gender, race);
                  if (n < 0) continue;  // no one there; a population of 0 adds nothing
                  const std::vector<float>* v =
                      values.find("", 0, sector, gender, race, type, pair.chemical, pair.organ);
                  if (v != nullptr) count_sector(risk_bins_nc, *v, n, counts);
                }
                add_bin_rows(walk.rows,
                             group_keys(year, g) + ", " + std::to_string(type) + ", " +
                                 sql_quote(quoting, gender) + ", " + std::to_string(race) + ", " +
                                 std::to_string(pair.chemical) + ", " + std::to_string(pair.organ),
                             counts);
              }
            }
          }
        }
      }
    }
    walk.rows.flush();
    transaction.commit();
  } catch (const std::exception& e) {
    return walk.report(e, output);
  }
  write_metrics_row(
      metrics,
      {metric, output, metric_genders, metric_races, metric_chemicals, metric_units, description},
      "Failure writing metadata for risk metric #" + std::to_string(metric) +
          " to output database. ");
  return 0;
}

int MetricsGenerator::hbf_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = hazard_bin_texts(*this, true);
  if (create_output(metrics, output, std::string(kResidencyColumns) + kOmbrelGroupColumns,
                    "RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, "
                    "gender, RaceID, chemical_num, organ_num, bin_num") != 0) {
    return 1;
  }
  if (int status = fill_ombrel_agebin_population_nc(metrics, population, false); status != 0) {
    return status;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (RP_percentile, agebin_num, year_num, "
                                                   "StudyAreaID, FacilityID, SourceTypeID, gender, "
                                                   "RaceID, chemical_num, organ_num, bin_num, "
                                                   "num_people) values ")};
  mysqlpp::Query quoting = metrics.query();
  try {
    walk.failure = "Error reading population data from stored temporary table. ";
    noncancer::StoredPopulations people;
    people.load(metrics, true);
    WriteTransaction transaction(metrics);
    noncancer::SectorValues values;
    for (int year : year_list) {
      for (const SourceGroup& g : source_groups) {
        if (multi_aggregate_only && g.study_area_id() != 0 && g.facility_id() != 0 &&
            g.source_type_id() != 0) {
          continue;
        }
        walk.failure = "Error reading list of home sectors; ";
        const std::vector<int> sectors = noncancer::read_sectors(metrics, ombrel_sectors_of(g));
        if (sectors.empty()) continue;
        walk.failure = "Error reading " + source + " file; ";
        values.read(metrics,
                    "select RP_percentile, agebin_num, hsect, gender, RaceID, 0, "
                    "chemical_num, organ_num, risk_value from " +
                        source + " where agebin_num in (0, 1, 2, 3, 4) and year_num = " +
                        std::to_string(year) +
                        " and StudyAreaID = " + std::to_string(g.study_area_id()) +
                        " and FacilityID = " + std::to_string(g.facility_id()) +
                        " and SourceTypeID = " + std::to_string(g.source_type_id()));
        for (const auto& pair : pairs) {
          for (const std::string& gender : genders_nc) {
            for (int race : races_nc) {
              for (const ResidencyPeriod& r : res_periods_nc) {
                BinCounts counts{};  // every residency period counts its people afresh
                for (int sector : sectors) {
                  const long long n = people.population(r.agebin_index, sector, gender, race);
                  if (n < 1) continue;
                  const std::vector<float>* v =
                      values.find(r.percentile(), r.agebin_index, sector, gender, race, 0,
                                  pair.chemical, pair.organ);
                  if (v != nullptr) count_sector(risk_bins_nc, *v, n, counts);
                }
                add_bin_rows(walk.rows,
                             sql_quote(quoting, r.percentile()) + ", " +
                                 std::to_string(r.agebin_index) + ", " + group_keys(year, g) +
                                 ", " + sql_quote(quoting, gender) + ", " + std::to_string(race) +
                                 ", " + std::to_string(pair.chemical) + ", " +
                                 std::to_string(pair.organ),
                             counts);
              }
            }
          }
        }
      }
    }
    walk.rows.flush();
    transaction.commit();
  } catch (const std::exception& e) {
    return walk.report(e, output);
  }
  write_metrics_row(
      metrics,
      {metric, output, metric_genders, metric_races, metric_chemicals, metric_units, description},
      "Failure writing metadata for risk metric #" + std::to_string(metric) +
          " to output database. ");
  return 0;
}

}  // namespace quav
