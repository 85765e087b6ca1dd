// The ranked home sectors: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the sectors with
// people and a hazard in the source table, ranked by that hazard (rank 1 the lowest), with their
// people, their share of the group's people and the running share in rank order: phd, phd_l,
// phd_7_l (metrics 8, 17, 18) for both models, phd_lt and phd_7_lt (23, 24) for the Ombrel
// population. Equal hazards keep the order of the sectors' numbers. People are counted exactly and
// written as whole numbers; a group without people has shares of 0.
#include <algorithm>
#include <functional>
#include <iostream>

#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_tables.h"
#include "reported_statement.h"
#include "sector_values.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kOmbrelColumns =
    "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, FacilityID "
    "smallint unsigned not null, SourceTypeID smallint unsigned not null, gender char(1) not "
    "null, RaceID tinyint not null, chemical_num smallint unsigned not null, organ_num smallint "
    "unsigned not null, hsect int unsigned not null, num_people int unsigned, risk_value float "
    "not null, percentage float not null, cum_percentile float not null, `rank` int not null, "
    "primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, "
    "organ_num, hsect))";
const char* const kPondrelColumns =
    "year_num smallint unsigned not null, state_id tinyint not null, county_id mediumint not "
    "null, urban_rural_id tinyint not null, SourceTypeID tinyint not null, gender char(1) not "
    "null, RaceID tinyint not null, chemical_num smallint unsigned not null, organ_num smallint "
    "unsigned not null, hsect int unsigned not null, num_people int unsigned, risk_value float "
    "not null, percentage float not null, cum_percentile float not null, hsect_cum_percentile "
    "float not null, `rank` int not null, primary key (year_num, state_id, county_id, "
    "urban_rural_id, SourceTypeID, gender, RaceID, chemical_num, organ_num, hsect))";
const char* const kResidencyColumns =
    "RP_percentile char(4) not null, agebin_num tinyint unsigned not null, year_num smallint "
    "unsigned not null, StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not "
    "null, SourceTypeID smallint unsigned not null, gender char(1) not null, RaceID tinyint not "
    "null, chemical_num smallint unsigned not null, organ_num smallint unsigned not null, hsect "
    "int unsigned not null, num_people int unsigned, risk_value float not null, percentage float "
    "not null, cum_percentile float not null, `rank` int not null, primary key (RP_percentile, "
    "agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, "
    "organ_num, hsect))";

// A home sector admitted to a group's ranking.
struct RankedSector {
  float value;
  int hsect;
  long long people;
};

// A ranked sector with its share of the group's people, the running share in rank order, the
// running share of the sectors, and its rank.
struct RankedRow {
  const RankedSector* sector;
  float share;
  float running;
  float sector_running;
  int rank;
};

// The group's sectors, admitted in the order of their numbers, and their people.
struct Ranking {
  std::vector<RankedSector> sectors;
  long long total = 0;

  void admit(float value, int hsect, long long people) {
    sectors.push_back({value, hsect, people});
    total += people;
  }

  // Ranks the sectors (stably, by hazard) and hands each to `row` in rank order.
  void write(const std::function<void(const RankedRow&)>& row) {
    std::stable_sort(
        sectors.begin(), sectors.end(),
        [](const RankedSector& a, const RankedSector& b) { return a.value < b.value; });
    const float sector_share = 1.0f / static_cast<float>(std::max<std::size_t>(sectors.size(), 1));
    RankedRow r{};
    for (const RankedSector& s : sectors) {
      r.sector = &s;
      r.share = total > 0
                    ? static_cast<float>(static_cast<double>(s.people) / static_cast<double>(total))
                    : 0.0f;
      r.running += r.share;
      r.sector_running += sector_share;
      ++r.rank;
      row(r);
    }
  }
};

// The first value of a sector; the others are reported.
float first_value(const std::vector<float>& values, const std::string& duplicate_note) {
  if (values.size() > 1)
    std::cerr << duplicate_note << std::endl << "Using 1st value only. " << std::endl;
  return values.front();
}

std::string ranking_texts(MetricsGenerator& run) {
  run.metric_units = "NA";
  run.metric_description =
      std::string("list of home sectors sorted by user-specified % annual inhalation ") +
      (run.aggregate_none ? "HQ " : "HI ") +
      "with corresponding population count and cumulative percent population values";
  return run.metric_description + "; " + run.statistic_label_l + "; " + run.race_description +
         "; " + run.gender_description + "; " + run.chemical_description;
}

std::string ombrel_sectors_of(const SourceGroup& g) {
  return "select distinct hsect from geo_xref_nc where StudyAreaID = " +
         std::to_string(g.study_area_id()) +
         " and FacilityID = " + std::to_string(g.facility_id()) +
         " and SourceTypeID = " + std::to_string(g.source_type_id()) + " order by hsect";
}

std::string group_values(int year, const SourceGroup& g) {
  return std::to_string(year) + ", " + std::to_string(g.study_area_id()) + ", " +
         std::to_string(g.facility_id()) + ", " + std::to_string(g.source_type_id());
}

struct Walk {
  std::string failure;
  noncancer::OutputRows rows;

  int report(const std::exception& e, const std::string& output) const {
    if (rows.failed()) {
      std::cerr << "Failure writing to " << output << " file in output database. " << e.what()
                << std::endl;
    } else {
      std::cerr << failure << e.what() << std::endl;
    }
    return 1;
  }
};

void write_metrics(MetricsGenerator& run, mysqlpp::Connection& metrics, int metric,
                   const std::string& output, const std::string& description) {
  write_metrics_row(metrics,
                    {metric, output, run.metric_genders, run.metric_races, run.metric_chemicals,
                     run.metric_units, description},
                    "Failure writing metadata for risk metric #" + std::to_string(metric) +
                        " to output database. ");
}

bool skipped(const MetricsGenerator& run, const SourceGroup& g) {
  return run.multi_aggregate_only && g.study_area_id() != 0 && g.facility_id() != 0 &&
         g.source_type_id() != 0;
}

}  // namespace

int MetricsGenerator::phd_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = ranking_texts(*this);
  if (run_reported(metrics, "create table " + output + " (" + kOmbrelColumns,
                   "Error creating " + output + " table in risk metrics database. ") != 0) {
    return 1;
  }
  if (int status = fill_ombrel_population_nc(metrics, population, true); status != 0) {
    return status;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (year_num, StudyAreaID, FacilityID, "
                                                   "SourceTypeID, gender, RaceID, chemical_num, "
                                                   "organ_num, hsect, risk_value, percentage, "
                                                   "cum_percentile, num_people, `rank`) values ")};
  mysqlpp::Query quoting = metrics.query();
  try {
    walk.failure = "Error reading population data from stored temporary table. ";
    noncancer::StoredPopulations people;
    people.load(metrics, false);
    WriteTransaction transaction(metrics);
    noncancer::SectorValues values;
    for (int year : year_list) {
      for (const SourceGroup& g : source_groups) {
        if (skipped(*this, g)) continue;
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
              Ranking ranking;
              for (int sector : sectors) {
                const long long n = people.population(0, sector, gender, race);
                if (n < 1) continue;
                const std::vector<float>* v =
                    values.find("", 0, sector, gender, race, 0, pair.chemical, pair.organ);
                if (v == nullptr) continue;
                ranking.admit(
                    first_value(*v,
                                "Found more than 1 lifetime hazard quotient value for hsect = " +
                                    std::to_string(sector) + " and gender = " + gender +
                                    " and RaceID = " + std::to_string(race) +
                                    " and chemical_num = " + std::to_string(pair.chemical)),
                    sector, n);
              }
              const std::string head = "(" + group_values(year, g) + ", " +
                                       sql_quote(quoting, gender) + ", " + std::to_string(race) +
                                       ", " + std::to_string(pair.chemical) + ", " +
                                       std::to_string(pair.organ) + ", ";
              ranking.write([&](const RankedRow& r) {
                walk.rows.add(head + std::to_string(r.sector->hsect) + ", " +
                              sql_real(r.sector->value) + ", " + sql_real(r.share) + ", " +
                              sql_real(r.running) + ", " + std::to_string(r.sector->people) + ", " +
                              std::to_string(r.rank) + ")");
              });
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
  write_metrics(*this, metrics, metric, output, description);
  return 0;
}

int MetricsGenerator::phd_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = ranking_texts(*this);
  if (run_reported(metrics, "create table " + output + " (" + kPondrelColumns,
                   "Error creating " + output + " table in risk metrics database. ") != 0) {
    return 1;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (year_num, state_id, county_id, "
                                                   "urban_rural_id, SourceTypeID, gender, RaceID, "
                                                   "chemical_num, organ_num, hsect, num_people, "
                                                   "risk_value, percentage, cum_percentile, "
                                                   "hsect_cum_percentile, `rank`) values ")};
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
                Ranking ranking;
                for (int sector : sectors) {
                  const int n = people.population(sector, gender, race);
                  if (n < 0) continue;  // no one there; a population of 0 is ranked
                  const std::vector<float>* v =
                      values.find("", 0, sector, gender, race, type, pair.chemical, pair.organ);
                  if (v == nullptr) continue;
                  ranking.admit(
                      first_value(*v,
                                  "Found more than 1 lifetime hazard quotient value for hsect = " +
                                      std::to_string(sector) + " and gender = " + gender +
                                      " and chemical_num = " + std::to_string(pair.chemical) +
                                      " and organ_num = " + std::to_string(pair.organ)),
                      sector, n);
                }
                const std::string head =
                    "(" + group_values(year, g) + ", " + std::to_string(type) + ", " +
                    sql_quote(quoting, gender) + ", " + std::to_string(race) + ", " +
                    std::to_string(pair.chemical) + ", " + std::to_string(pair.organ) + ", ";
                ranking.write([&](const RankedRow& r) {
                  walk.rows.add(head + std::to_string(r.sector->hsect) + ", " +
                                std::to_string(r.sector->people) + ", " +
                                sql_real(r.sector->value) + ", " + sql_real(r.share) + ", " +
                                sql_real(r.running) + ", " + sql_real(r.sector_running) + ", " +
                                std::to_string(r.rank) + ")");
                });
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
  write_metrics(*this, metrics, metric, output, description);
  return 0;
}

int MetricsGenerator::phd_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = ranking_texts(*this);
  if (run_reported(metrics, "create table " + output + " (" + kResidencyColumns,
                   "Error creating " + output + " table in risk metrics database. ") != 0) {
    return 1;
  }
  if (int status = fill_ombrel_agebin_population_nc(metrics, population, true); status != 0) {
    return status;
  }

  const auto pairs = noncancer::aggregation_pairs(chemical_groups_nc);
  Walk walk{"", noncancer::OutputRows(metrics, "insert into " + output +
                                                   " (RP_percentile, agebin_num, year_num, "
                                                   "StudyAreaID, FacilityID, SourceTypeID, gender, "
                                                   "RaceID, chemical_num, organ_num, hsect, "
                                                   "risk_value, percentage, cum_percentile, "
                                                   "num_people, `rank`) values ")};
  mysqlpp::Query quoting = metrics.query();
  try {
    walk.failure = "Error reading population data from stored temporary table. ";
    noncancer::StoredPopulations people;
    people.load(metrics, true);
    WriteTransaction transaction(metrics);
    noncancer::SectorValues values;
    for (int year : year_list) {
      for (const SourceGroup& g : source_groups) {
        if (skipped(*this, g)) continue;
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
                Ranking ranking;  // each residency period is ranked on its own
                for (int sector : sectors) {
                  const long long n = people.population(r.agebin_index, sector, gender, race);
                  if (n < 1) continue;
                  const std::vector<float>* v =
                      values.find(r.percentile(), r.agebin_index, sector, gender, race, 0,
                                  pair.chemical, pair.organ);
                  if (v == nullptr) continue;
                  ranking.admit(
                      first_value(*v,
                                  "Found more than 1 lifetime hazard quotient value for hsect = " +
                                      std::to_string(sector) + " and gender = " + gender +
                                      " and RaceID = " + std::to_string(race) +
                                      " and chemical_num = " + std::to_string(pair.chemical)),
                      sector, n);
                }
                const std::string head =
                    "(" + sql_quote(quoting, r.percentile()) + ", " +
                    std::to_string(r.agebin_index) + ", " + group_values(year, g) + ", " +
                    sql_quote(quoting, gender) + ", " + std::to_string(race) + ", " +
                    std::to_string(pair.chemical) + ", " + std::to_string(pair.organ) + ", ";
                ranking.write([&](const RankedRow& r) {
                  walk.rows.add(head + std::to_string(r.sector->hsect) + ", " +
                                sql_real(r.sector->value) + ", " + sql_real(r.share) + ", " +
                                sql_real(r.running) + ", " + std::to_string(r.sector->people) +
                                ", " + std::to_string(r.rank) + ")");
                });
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
  write_metrics(*this, metrics, metric, output, description);
  return 0;
}

}  // namespace quav
