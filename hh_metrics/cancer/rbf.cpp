// Metric 5, the risk bin frequency (table `rbf`): per year, group, chemical group, gender and race,
// the people of the group's home sectors counted into the seven cancer risk bins by the sectors'
// lifetime risks, for the Ombrel and the Pondrel model.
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

const char* const kCreateOmbrel =
    "create table rbf (year_num smallint unsigned not null, StudyAreaID smallint unsigned not "
    "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, gender "
    "char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id "
    "smallint unsigned not null, bin_num tinyint unsigned not null, num_people int unsigned, "
    "primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, "
    "woe_id, bin_num))";
const char* const kCreatePondrel =
    "create table rbf (year_num smallint unsigned not null, state_id tinyint not null, county_id "
    "mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint not null, gender "
    "char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not null, woe_id "
    "smallint unsigned not null, bin_num tinyint unsigned not null, num_people int unsigned, "
    "primary key (year_num, state_id, county_id, urban_rural_id, SourceTypeID, gender, RaceID, "
    "chemical_num, woe_id, bin_num))";

// Counts of one year, by positions in the dimensions: group, source type (-1 for Ombrel), chemical
// group, gender, race.
using CountKey = std::tuple<int, int, int, int, int>;

void start(MetricsGenerator& run, std::string& description) {
  std::cerr << "Calculating RBF" << std::endl;
  run.metric_units = "# people";
  run.metric_description =
      "risk bin frequency counts - population count per user-specified risk bin due to excess "
      "individual lifetime cancer risk resulting from lifetime inhalation exposure";
  description = cancer::cancer_description(run, run.percentile_label_c + "; ");
}

int create_table(mysqlpp::Connection& metrics, const char* create) {
  try {
    require_connected(metrics);
    execute(metrics, create);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating rbf table in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// The seven rows of every combination of a group with home sectors, in the order of the loops.
void write_rows(BatchInsert& rows, mysqlpp::Query& quoting, const cancer::Dimensions& dims,
                int year, const std::set<int>& groups, bool pondrel,
                const std::map<CountKey, cancer::BinCounts>& counts) {
  const std::vector<int> no_source = {-1};
  std::vector<int> sources = no_source;
  if (pondrel) {
    sources.clear();
    for (std::size_t s = 0; s < dims.sources.size(); ++s) sources.push_back(static_cast<int>(s));
  }
  const cancer::BinCounts none;
  for (int g : groups) {
    const SourceGroup& sg = dims.groups[g];
    const std::string ids = std::to_string(sg.study_area_id()) + ", " +
                            std::to_string(sg.facility_id()) + ", " +
                            std::to_string(sg.source_type_id()) + ", ";
    for (int s : sources) {
      const std::string source = s < 0 ? "" : std::to_string(dims.sources[s]) + ", ";
      for (std::size_t c = 0; c < dims.chemicals.size(); ++c) {
        for (std::size_t gi = 0; gi < dims.genders.size(); ++gi) {
          for (std::size_t ri = 0; ri < dims.races.size(); ++ri) {
            const auto found = counts.find({g, s, static_cast<int>(c), static_cast<int>(gi),
                                            static_cast<int>(ri)});
            const cancer::BinCounts& count = found == counts.end() ? none : found->second;
            const std::string head = "(" + std::to_string(year) + ", " + ids + source +
                                     sql_quote(quoting, dims.genders[gi]) + ", " +
                                     std::to_string(dims.races[ri]) + ", " +
                                     std::to_string(dims.chemicals[c].number()) + ", " +
                                     std::to_string(dims.chemicals[c].age()) + ", ";
            for (int i = 0; i < RiskBinSet::kBins; ++i) {
              rows.add(head + std::to_string(i + 1) + ", " + std::to_string(count.rounded(i)) +
                       ")");
            }
          }
        }
      }
    }
  }
}

}  // namespace

int MetricsGenerator::rbf_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::string description;
  start(*this, description);
  if (int status = create_table(metrics, kCreateOmbrel); status != 0) return status;
  const cancer::PopulationTexts texts = {
      "Error retrieving number of records in ombrel_pop_c; ",
      "Error reading sectors from risk metrics database. ",
      "No sectors found in risk metrics database. ", "Error saving Ombrel population to database."};
  if (int status = cancer::ensure_sector_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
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
                     "insert into rbf (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
                     "RaceID, chemical_num, woe_id, bin_num, num_people) values ");
    mysqlpp::Query quoting = writer.query();
    for (int year : year_list) {
      // The lifetime risk of each home sector with its people (a sector without people, or
      // without a stored population, counts for no one).
      std::map<CountKey, cancer::BinCounts> counts;
      try {
        cancer::RowStream lcr(
            metrics,
            "select grp.idx, ch.idx, gi.idx, ri.idx, l.risk_value, p.population from lcr l join "
            "cdim_groups grp on grp.a = l.StudyAreaID and grp.f = l.FacilityID and grp.s = "
            "l.SourceTypeID join cdim_chems ch on ch.c = l.chemical_num and ch.w = l.woe_id join "
            "cdim_genders gi on gi.gender = l.gender join cdim_races ri on ri.race = l.RaceID "
            "join ombrel_pop_c p on p.sector = l.hsect and p.gender = gi.gender and p.RaceID = "
            "ri.race where l.year_num = " +
                std::to_string(year) + " and p.population >= 1");
        while (lcr.next()) {
          const CountKey key{static_cast<int>(lcr.integer(0, "group")), -1,
                             static_cast<int>(lcr.integer(1, "chemical group")),
                             static_cast<int>(lcr.integer(2, "gender")),
                             static_cast<int>(lcr.integer(3, "race"))};
          counts[key].add(risk_bins_c, static_cast<float>(lcr.real(4, "risk_value")),
                          static_cast<double>(lcr.integer(5, "population")));
        }
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr file for year " << year << "; " << e.what() << std::endl;
        rows.flush();
        return 1;
      }
      try {
        write_rows(rows, quoting, dims, year, groups, false, counts);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error writing to rbf file in risk metrics database. " << e.what()
                  << std::endl;
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing to rbf file in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 5, "rbf", description,
                           "Failure writing metadata for risk metric #5 to output database. ");
  return 0;
}

int MetricsGenerator::rbf_pondrel(mysqlpp::Connection& metrics) {
  std::string description;
  start(*this, description);
  if (int status = create_table(metrics, kCreatePondrel); status != 0) return status;

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, false);
  mysqlpp::Connection writer(true);
  try {
    cancer::DimensionTables tables(metrics, dims);
    cancer::connect_alike(*this, metrics, writer);
    BatchInsert rows(writer,
                     "insert into rbf (year_num, state_id, county_id, urban_rural_id, "
                     "SourceTypeID, gender, RaceID, chemical_num, woe_id, bin_num, num_people) "
                     "values ");
    mysqlpp::Query quoting = writer.query();
    mysqlpp::Query lookup = writer.query();
    // The people behind a sector's persons, looked up once per sector, gender and race.
    std::map<std::tuple<long long, int, int>, int> people;
    for (int year : year_list) {
      std::set<int> groups;
      std::map<CountKey, cancer::BinCounts> counts;
      try {
        groups = cancer::groups_present(metrics, dims,
                                     "select distinct state_id, county_id, urban_rural_id from "
                                     "lcr where year_num = " +
                                         std::to_string(year));
      } catch (const std::exception& e) {
        std::cerr << "Error reading list of home sectors from lcr; " << e.what() << std::endl;
        rows.flush();
        return 1;
      }
      try {
        cancer::RowStream lcr(
            metrics,
            "select grp.idx, st.idx, ch.idx, gi.idx, ri.idx, l.hsect, l.risk_value from lcr l "
            "join cdim_groups grp on grp.a = l.state_id and grp.f = l.county_id and grp.s = "
            "l.urban_rural_id join cdim_sources st on st.id = l.SourceTypeID join cdim_chems ch "
            "on ch.c = l.chemical_num and ch.w = l.woe_id join cdim_genders gi on gi.gender = "
            "l.gender join cdim_races ri on ri.race = l.RaceID where l.year_num = " +
                std::to_string(year));
        while (lcr.next()) {
          const CountKey key{static_cast<int>(lcr.integer(0, "group")),
                             static_cast<int>(lcr.integer(1, "source type")),
                             static_cast<int>(lcr.integer(2, "chemical group")),
                             static_cast<int>(lcr.integer(3, "gender")),
                             static_cast<int>(lcr.integer(4, "race"))};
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
          if (found->second < 0) continue;  // no one behind the sector's persons
          counts[key].add(risk_bins_c, static_cast<float>(lcr.real(6, "risk_value")),
                          static_cast<double>(found->second));
        }
      } catch (const std::exception& e) {
        std::cerr << "Error reading lcr values; " << e.what() << std::endl;
        rows.flush();
        return 1;
      }
      try {
        write_rows(rows, quoting, dims, year, groups, true, counts);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error writing to rbf file in risk metrics database. " << e.what()
                  << std::endl;
        return 1;
      }
    }
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing to rbf file in risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  write_cancer_metrics_row(metrics, 5, "rbf", description,
                           "Failure writing metadata for risk metric #5 to output database. ");
  return 0;
}

}  // namespace quav
