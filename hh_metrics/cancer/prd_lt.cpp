// Metric 12, the home sectors of the Ombrel model ranked by less-than-lifetime cancer risk (table
// `prd_lt`): a ranking per residency period, year, group, chemical group, gender and race, each
// sector with the people of the period's age bin.
#include <iostream>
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

const char* const kCreate =
    "create table prd_lt (RP_percentile char(4) not null, agebin_num tinyint unsigned not null, "
    "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, FacilityID "
    "smallint unsigned not null, SourceTypeID smallint unsigned not null, gender char(1) not null, "
    "RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id smallint unsigned "
    "not null, hsect int unsigned not null, num_people int unsigned not null, risk_value float not "
    "null, percentage float not null, cum_percentile float not null, `rank` int not null, primary "
    "key (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
    "RaceID, chemical_num, woe_id, hsect))";

// Positions of group, chemical group, gender, race and residency period.
using RankKey = std::tuple<int, int, int, int, int>;

struct WriteFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void write_ranking(BatchInsert& rows, mysqlpp::Query& quoting, const cancer::Dimensions& dims,
                   int year, const RankKey& key, std::vector<cancer::RankedSector>& sectors) {
  if (sectors.empty()) return;
  cancer::rank_sectors(sectors);
  const auto [g, c, gi, ri, p] = key;
  const SourceGroup& sg = dims.groups[g];
  const ResidencyPeriod& period = dims.periods[p];
  const std::string head =
      "(" + sql_quote(quoting, period.percentile()) + ", " + std::to_string(period.agebin_index) +
      ", " + std::to_string(year) + ", " + std::to_string(sg.study_area_id()) + ", " +
      std::to_string(sg.facility_id()) + ", " + std::to_string(sg.source_type_id()) + ", " +
      sql_quote(quoting, dims.genders[gi]) + ", " + std::to_string(dims.races[ri]) + ", " +
      std::to_string(dims.chemicals[c].number()) + ", " + std::to_string(dims.chemicals[c].age()) +
      ", ";
  try {
    for (const cancer::RankedSector& r : sectors) {
      rows.add(head + std::to_string(r.hsect) + ", " + sql_real(r.risk) + ", " +
               sql_real(r.percentage) + ", " + sql_real(r.cum_percentile) + ", " +
               std::to_string(r.people) + ", " + std::to_string(r.rank) + ")");
    }
  } catch (const mysqlpp::Exception& e) {
    throw WriteFailed(e.what());
  }
  sectors.clear();
}

}  // namespace

int MetricsGenerator::prd_lt_ombrel(mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  std::cerr << "Calculating PRD_lt" << std::endl;
  metric_units = "NA";
  metric_description =
      "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
      "less-than-lifetime residency period with corresponding population count and cumulative "
      "percent population values";
  const std::string description = cancer::cancer_description(
      *this, res_percentile_label_c + " residency period; " + percentile_label_c + "; ");
  try {
    require_connected(metrics);
    execute(metrics, kCreate);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating prd_lt table in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                         "Error reading sectors from risk metrics database. ",
                                         "No sectors found in risk metrics database. ", nullptr};
  if (int status = cancer::ensure_agebin_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  mysqlpp::Connection writer(true);
  try {
    cancer::DimensionTables tables(metrics, dims);
    cancer::connect_alike(*this, metrics, writer);
    BatchInsert rows(writer,
                     "insert into prd_lt (RP_percentile, agebin_num, year_num, StudyAreaID, "
                     "FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id, hsect, "
                     "risk_value, percentage, cum_percentile, num_people, `rank`) values ");
    mysqlpp::Query quoting = writer.query();
    for (int year : year_list) {
      // Each ranking's sectors in the order of the home-sector list (ascending), those without
      // people of the period's age bin left out.
      try {
        cancer::RowStream lcr_lt(
            metrics,
            "select grp.idx, ch.idx, gi.idx, ri.idx, rp.idx, l.hsect, l.risk_value, p.population "
            "from lcr_lt l join cdim_groups grp on grp.a = l.StudyAreaID and grp.f = "
            "l.FacilityID and grp.s = l.SourceTypeID join cdim_chems ch on ch.c = l.chemical_num "
            "and ch.w = l.woe_id join cdim_genders gi on gi.gender = l.gender join cdim_races ri "
            "on ri.race = l.RaceID join cdim_periods rp on rp.percentile = l.RP_percentile and "
            "rp.agebin = l.agebin_num join ombrel_pop_agebin_c p on p.agebin_num = l.agebin_num "
            "and p.sector = l.hsect and p.gender = gi.gender and p.RaceID = ri.race where "
            "l.year_num = " +
                std::to_string(year) +
                " and p.population >= 1 order by grp.idx, ch.idx, gi.idx, ri.idx, rp.idx, "
                "l.hsect");
        RankKey current;
        std::vector<cancer::RankedSector> sectors;
        while (lcr_lt.next()) {
          const RankKey key{static_cast<int>(lcr_lt.integer(0, "group")),
                            static_cast<int>(lcr_lt.integer(1, "chemical group")),
                            static_cast<int>(lcr_lt.integer(2, "gender")),
                            static_cast<int>(lcr_lt.integer(3, "race")),
                            static_cast<int>(lcr_lt.integer(4, "residency period"))};
          if (!sectors.empty() && key != current) {
            write_ranking(rows, quoting, dims, year, current, sectors);
          }
          current = key;
          cancer::RankedSector s;
          s.hsect = lcr_lt.integer(5, "hsect");
          s.risk = static_cast<float>(lcr_lt.real(6, "risk_value"));
          s.people = lcr_lt.integer(7, "population");
          sectors.push_back(s);
        }
        write_ranking(rows, quoting, dims, year, current, sectors);
      } catch (const WriteFailed& e) {
        std::cerr << "Failure writing to prd_lt file in output database. " << e.what()
                  << std::endl;
        return 1;
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr_lt file for year " << year << "; " << e.what()
                  << std::endl;
        rows.flush();
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure writing to prd_lt file in output database. " << e.what() << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 12, "prd_lt", description,
                           "Failure writing metadata for risk metric #12 to output database. ");
  return 0;
}

}  // namespace quav
