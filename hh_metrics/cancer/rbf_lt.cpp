// Metric 11, the less-than-lifetime risk bin frequency of the Ombrel model (table `rbf_lt`): per
// residency period, year, group, chemical group, gender and race, the people of the period's age
// bin in the group's home sectors counted into the seven cancer risk bins by the sectors'
// less-than-lifetime risks.
#include <iostream>
#include <map>
#include <set>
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
    "create table rbf_lt (RP_percentile char(4) not null, agebin_num tinyint unsigned not null, "
    "year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, FacilityID "
    "smallint unsigned not null, SourceTypeID smallint unsigned not null, gender char(1) not null, "
    "RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id smallint unsigned "
    "not null, bin_num tinyint unsigned not null, num_people int unsigned, primary key "
    "(RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
    "chemical_num, woe_id, bin_num))";

// Positions of group, chemical group, gender, race and residency period.
using CountKey = std::tuple<int, int, int, int, int>;

// The residency periods (positions in dims.periods) once each, in the run's order.
std::vector<int> distinct_periods(const cancer::Dimensions& dims) {
  std::set<std::pair<std::string, int>> seen;
  std::vector<int> periods;
  for (std::size_t i = 0; i < dims.periods.size(); ++i) {
    if (seen.insert({dims.periods[i].percentile(), dims.periods[i].agebin_index}).second) {
      periods.push_back(static_cast<int>(i));
    }
  }
  return periods;
}

}  // namespace

int MetricsGenerator::rbf_lt_ombrel(mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  std::cerr << "Calculating RBF_lt" << std::endl;
  metric_units = "# people";
  metric_description =
      "risk bin frequency counts - population count per user-specified risk bin due to excess "
      "individual lifetime cancer risk resulting from less-than-lifetime residency period";
  const std::string description = cancer::cancer_description(
      *this, res_percentile_label_c + " residency period; " + percentile_label_c + "; ");
  try {
    require_connected(metrics);
    execute(metrics, kCreate);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating rbf_lt table in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  const cancer::PopulationTexts texts = {
      "Error reading number of records from ombrel_pop_agebin_c; ",
      "Error reading sectors from risk metrics database. ",
      "No sectors found in risk metrics database. ", nullptr};
  if (int status = cancer::ensure_agebin_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  const std::vector<int> periods = distinct_periods(dims);
  std::set<int> groups;
  try {
    groups = cancer::groups_present(
        metrics, dims, "select distinct StudyAreaID, FacilityID, SourceTypeID from geo_xref");
  } catch (const std::exception& e) {
    std::cerr << "Error reading list of home sectors; " << e.what() << std::endl;
    return 1;
  }
  mysqlpp::Connection writer(true);
  try {
    cancer::DimensionTables tables(metrics, dims);
    cancer::connect_alike(*this, metrics, writer);
    BatchInsert rows(writer,
                     "insert into rbf_lt (RP_percentile, agebin_num, year_num, StudyAreaID, "
                     "FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id, bin_num, "
                     "num_people) values ");
    mysqlpp::Query quoting = writer.query();
    for (int year : year_list) {
      // The less-than-lifetime risk of each home sector with the people of the period's age bin.
      std::map<CountKey, cancer::BinCounts> counts;
      try {
        cancer::RowStream lcr_lt(
            metrics,
            "select grp.idx, ch.idx, gi.idx, ri.idx, rp.idx, l.risk_value, p.population from "
            "lcr_lt l join cdim_groups grp on grp.a = l.StudyAreaID and grp.f = l.FacilityID and "
            "grp.s = l.SourceTypeID join cdim_chems ch on ch.c = l.chemical_num and ch.w = "
            "l.woe_id join cdim_genders gi on gi.gender = l.gender join cdim_races ri on ri.race "
            "= l.RaceID join cdim_periods rp on rp.percentile = l.RP_percentile and rp.agebin = "
            "l.agebin_num join ombrel_pop_agebin_c p on p.agebin_num = l.agebin_num and p.sector "
            "= l.hsect and p.gender = gi.gender and p.RaceID = ri.race where l.year_num = " +
                std::to_string(year) + " and p.population >= 1");
        while (lcr_lt.next()) {
          const CountKey key{static_cast<int>(lcr_lt.integer(0, "group")),
                             static_cast<int>(lcr_lt.integer(1, "chemical group")),
                             static_cast<int>(lcr_lt.integer(2, "gender")),
                             static_cast<int>(lcr_lt.integer(3, "race")),
                             static_cast<int>(lcr_lt.integer(4, "residency period"))};
          counts[key].add(risk_bins_c, static_cast<float>(lcr_lt.real(5, "risk_value")),
                          static_cast<double>(lcr_lt.integer(6, "population")));
        }
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr_lt file for year " << year << "; " << e.what()
                  << std::endl;
        rows.flush();
        return 1;
      }
      try {
        const cancer::BinCounts none;
        for (int g : groups) {
          const SourceGroup& sg = dims.groups[g];
          for (std::size_t c = 0; c < dims.chemicals.size(); ++c) {
            for (std::size_t gi = 0; gi < dims.genders.size(); ++gi) {
              for (std::size_t ri = 0; ri < dims.races.size(); ++ri) {
                for (int p : periods) {
                  const ResidencyPeriod& period = dims.periods[p];
                  const auto found = counts.find({g, static_cast<int>(c), static_cast<int>(gi),
                                                  static_cast<int>(ri), p});
                  const cancer::BinCounts& count = found == counts.end() ? none : found->second;
                  const std::string head =
                      "(" + sql_quote(quoting, period.percentile()) + ", " +
                      std::to_string(period.agebin_index) + ", " + std::to_string(year) + ", " +
                      std::to_string(sg.study_area_id()) + ", " +
                      std::to_string(sg.facility_id()) + ", " +
                      std::to_string(sg.source_type_id()) + ", " +
                      sql_quote(quoting, dims.genders[gi]) + ", " +
                      std::to_string(dims.races[ri]) + ", " +
                      std::to_string(dims.chemicals[c].number()) + ", " +
                      std::to_string(dims.chemicals[c].age()) + ", ";
                  for (int i = 0; i < RiskBinSet::kBins; ++i) {
                    rows.add(head + std::to_string(i + 1) + ", " +
                             std::to_string(count.rounded(i)) + ")");
                  }
                }
              }
            }
          }
        }
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error writing to rbf_lt file in risk metrics database. " << e.what()
                  << std::endl;
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing to rbf_lt file in risk metrics database. " << e.what()
              << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 11, "rbf_lt", description,
                           "Failure writing metadata for risk metric #11 to output database. ");
  return 0;
}

}  // namespace quav
