// Metric 7, the home sectors ranked by lifetime cancer risk (table `prd`): per year, group,
// chemical group, gender and race, the group's home sectors from the lowest lifetime risk up, each
// with its people, its share of the group's people and the running share, for the Ombrel and the
// Pondrel model.
#include <iostream>
#include <map>
#include <stdexcept>
#include <tuple>

#include "batch_insert.h"
#include "cancer_common.h"
#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "db_connect.h"
#include "metrics_generator.h"
#include "population_counts.h"
#include "result_fields.h"
#include "row_stream.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kCreateOmbrel =
    "create table prd (year_num smallint unsigned not null, StudyAreaID smallint unsigned not "
    "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, gender "
    "char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id "
    "smallint unsigned not null, hsect int unsigned not null, num_people int unsigned not null, "
    "risk_value float not null, percentage float not null, cum_percentile float not null, `rank` "
    "int not null, primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
    "chemical_num, woe_id, hsect))";
const char* const kCreatePondrel =
    "create table prd (year_num smallint unsigned not null, state_id tinyint not null, county_id "
    "mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint not null, gender "
    "char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id "
    "smallint unsigned not null, hsect int unsigned not null, num_people int unsigned, risk_value "
    "float not null, percentage float not null, cum_percentile float not null, "
    "hsect_cum_percentile float not null, `rank` int not null, primary key (year_num, state_id, "
    "county_id, urban_rural_id, SourceTypeID, gender, RaceID, chemical_num, woe_id, hsect))";

// One ranking: positions of group, source type (-1 for Ombrel), chemical group, gender, race.
using RankKey = std::tuple<int, int, int, int, int>;

int start(MetricsGenerator& run, mysqlpp::Connection& metrics, const char* create,
          std::string& description) {
  std::cerr << "Calculating PRD" << std::endl;
  run.metric_units = "NA";
  run.metric_description =
      "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
      "lifetime inhalation exposure with corresponding population count and cumulative percent "
      "population values";
  description = cancer::cancer_description(run, run.percentile_label_c + "; ");
  try {
    require_connected(metrics);
    execute(metrics, create);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating prd table in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// A row of `prd` the server refused, apart from a failing read.
struct WriteFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The ranked rows of one group.
void write_ranking(BatchInsert& rows, mysqlpp::Query& quoting, const cancer::Dimensions& dims,
                   int year, const RankKey& key, std::vector<cancer::RankedSector>& sectors,
                   bool pondrel) {
  if (sectors.empty()) return;
  cancer::rank_sectors(sectors);
  const auto [g, s, c, gi, ri] = key;
  const SourceGroup& sg = dims.groups[g];
  const std::string head =
      "(" + std::to_string(year) + ", " + std::to_string(sg.study_area_id()) + ", " +
      std::to_string(sg.facility_id()) + ", " + std::to_string(sg.source_type_id()) + ", " +
      (pondrel ? std::to_string(dims.sources[s]) + ", " : "") +
      sql_quote(quoting, dims.genders[gi]) + ", " + std::to_string(dims.races[ri]) + ", " +
      std::to_string(dims.chemicals[c].number()) + ", " + std::to_string(dims.chemicals[c].age()) +
      ", ";
  try {
  for (const cancer::RankedSector& r : sectors) {
    if (pondrel) {
      rows.add(head + std::to_string(r.hsect) + ", " + std::to_string(r.people) + ", " +
               sql_real(r.risk) + ", " + sql_real(r.percentage) + ", " +
               sql_real(r.cum_percentile) + ", " + sql_real(r.hsect_cum_percentile) + ", " +
               std::to_string(r.rank) + ")");
    } else {
      rows.add(head + std::to_string(r.hsect) + ", " + sql_real(r.risk) + ", " +
               sql_real(r.percentage) + ", " + sql_real(r.cum_percentile) + ", " +
               std::to_string(r.people) + ", " + std::to_string(r.rank) + ")");
    }
  }
  } catch (const mysqlpp::Exception& e) {
    throw WriteFailed(e.what());
  }
  sectors.clear();
}

}  // namespace

int MetricsGenerator::prd_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::string description;
  if (int status = start(*this, metrics, kCreateOmbrel, description); status != 0) return status;
  const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                         "Error reading list of sectors; ", "No sectors found.",
                                         "Error saving Ombrel population to database."};
  if (int status = cancer::ensure_sector_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }
  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  mysqlpp::Connection writer(true);
  try {
    cancer::DimensionTables tables(metrics, dims);
    cancer::connect_alike(*this, metrics, writer);
    BatchInsert rows(writer,
                     "insert into prd (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
                     "RaceID, chemical_num, woe_id, hsect, risk_value, percentage, "
                     "cum_percentile, num_people, `rank`) values ");
    mysqlpp::Query quoting = writer.query();
    for (int year : year_list) {
      // The sectors of each ranking in the order of the home-sector list (ascending), those
      // without people or without a stored population left out.
      try {
        cancer::RowStream lcr(
            metrics,
            "select grp.idx, ch.idx, gi.idx, ri.idx, l.hsect, l.risk_value, p.population from "
            "lcr l join cdim_groups grp on grp.a = l.StudyAreaID and grp.f = l.FacilityID and "
            "grp.s = l.SourceTypeID join cdim_chems ch on ch.c = l.chemical_num and ch.w = "
            "l.woe_id join cdim_genders gi on gi.gender = l.gender join cdim_races ri on ri.race "
            "= l.RaceID join ombrel_pop_c p on p.sector = l.hsect and p.gender = gi.gender and "
            "p.RaceID = ri.race where l.year_num = " +
                std::to_string(year) +
                " and p.population >= 1 order by grp.idx, ch.idx, gi.idx, ri.idx, l.hsect");
        RankKey current;
        std::vector<cancer::RankedSector> sectors;
        while (lcr.next()) {
          const RankKey key{static_cast<int>(lcr.integer(0, "group")), -1,
                            static_cast<int>(lcr.integer(1, "chemical group")),
                            static_cast<int>(lcr.integer(2, "gender")),
                            static_cast<int>(lcr.integer(3, "race"))};
          if (!sectors.empty() && key != current) {
            write_ranking(rows, quoting, dims, year, current, sectors, false);
          }
          current = key;
          cancer::RankedSector s;
          s.hsect = lcr.integer(4, "hsect");
          s.risk = static_cast<float>(lcr.real(5, "risk_value"));
          s.people = lcr.integer(6, "population");
          sectors.push_back(s);
        }
        write_ranking(rows, quoting, dims, year, current, sectors, false);
      } catch (const WriteFailed& e) {
        std::cerr << "Failure writing to prd file in output database. " << e.what() << std::endl;
        return 1;
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr file for year " << year << "; " << e.what() << std::endl;
        rows.flush();
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure writing to prd file in output database. " << e.what() << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 7, "prd", description,
                           "Failure writing metadata for risk metric #7 to output database. ");
  return 0;
}

int MetricsGenerator::prd_pondrel(mysqlpp::Connection& metrics) {
  std::string description;
  if (int status = start(*this, metrics, kCreatePondrel, description); status != 0) return status;
  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, false);
  mysqlpp::Connection writer(true);
  try {
    cancer::DimensionTables tables(metrics, dims);
    cancer::connect_alike(*this, metrics, writer);
    BatchInsert rows(writer,
                     "insert into prd (year_num, state_id, county_id, urban_rural_id, "
                     "SourceTypeID, gender, RaceID, chemical_num, woe_id, hsect, num_people, "
                     "risk_value, percentage, cum_percentile, hsect_cum_percentile, `rank`) "
                     "values ");
    mysqlpp::Query quoting = writer.query();
    mysqlpp::Query lookup = writer.query();
    std::map<std::tuple<long long, int, int>, int> people;
    for (int year : year_list) {
      try {
        cancer::RowStream lcr(
            metrics,
            "select grp.idx, st.idx, ch.idx, gi.idx, ri.idx, l.hsect, l.risk_value from lcr l "
            "join cdim_groups grp on grp.a = l.state_id and grp.f = l.county_id and grp.s = "
            "l.urban_rural_id join cdim_sources st on st.id = l.SourceTypeID join cdim_chems ch "
            "on ch.c = l.chemical_num and ch.w = l.woe_id join cdim_genders gi on gi.gender = "
            "l.gender join cdim_races ri on ri.race = l.RaceID where l.year_num = " +
                std::to_string(year) +
                " order by grp.idx, st.idx, ch.idx, gi.idx, ri.idx, l.hsect");
        RankKey current;
        std::vector<cancer::RankedSector> sectors;
        while (lcr.next()) {
          const RankKey key{static_cast<int>(lcr.integer(0, "group")),
                            static_cast<int>(lcr.integer(1, "source type")),
                            static_cast<int>(lcr.integer(2, "chemical group")),
                            static_cast<int>(lcr.integer(3, "gender")),
                            static_cast<int>(lcr.integer(4, "race"))};
          if (!sectors.empty() && key != current) {
            write_ranking(rows, quoting, dims, year, current, sectors, true);
          }
          current = key;
          const long long hsect = lcr.integer(5, "hsect");
          const auto who = std::make_tuple(hsect, std::get<3>(key), std::get<4>(key));
          auto found = people.find(who);
          if (found == people.end()) {
            found = people
                        .emplace(who, pondrel_population(static_cast<int>(hsect),
                                                         dims.genders[std::get<3>(key)],
                                                         dims.races[std::get<4>(key)], lookup))
                        .first;
          }
          // Only an unknown population leaves a sector out; a sector of 0 people is ranked.
          if (found->second < 0) continue;
          cancer::RankedSector s;
          s.hsect = hsect;
          s.risk = static_cast<float>(lcr.real(6, "risk_value"));
          s.people = found->second;
          sectors.push_back(s);
        }
        write_ranking(rows, quoting, dims, year, current, sectors, true);
      } catch (const WriteFailed& e) {
        std::cerr << "Failure writing to prd file in output database. " << e.what() << std::endl;
        return 1;
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr file; " << e.what() << std::endl;
        rows.flush();
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure writing to prd file in output database. " << e.what() << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 7, "prd", description,
                           "Failure writing metadata for risk metric #7 to output database. ");
  return 0;
}

}  // namespace quav
