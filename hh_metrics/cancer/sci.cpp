// Metric 9, the statistical cancer incidence (table `sci`): per year, group, home sector, gender,
// race and chemical group, the people of the sector times the mean annual risk of its modelled
// persons, per year and over the run's number of exposure years, for the Ombrel and the Pondrel
// model. The mean is taken over every modelled person of the sector, gender and race: a person
// without a risk in the group (none there, or a sum of 0 that the annual table does not keep)
// counts as a risk of 0, so that a group summed over others equals the sum of their incidences.
#include <iostream>
#include <tuple>

#include "cancer_common.h"
#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metrics_generator.h"
#include "population_rows.h"
#include "row_stream.h"
#include "sql_text.h"
#include "yearly_rows.h"

namespace quav {

namespace {

const char* const kCreateOmbrel =
    "create table sci (year_num smallint unsigned not null, StudyAreaID smallint unsigned not "
    "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, hsect "
    "int unsigned not null, gender char(1) not null, RaceID tinyint not null, chemical_num "
    "smallint unsigned not null, woe_id smallint unsigned not null, sci_ann float not null, "
    "sci_nyrs float not null, primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, "
    "hsect, gender, RaceID, chemical_num, woe_id) )";
const char* const kCreatePondrel =
    "create table sci (year_num smallint unsigned not null, hsect int unsigned not null, state_id "
    "tinyint not null, county_id mediumint not null, urban_rural_id tinyint not null, "
    "SourceTypeID tinyint not null, gender char(1) not null, RaceID tinyint not null, "
    "chemical_num smallint unsigned not null, woe_id smallint unsigned not null, sci_ann float "
    "not null, sci_nyrs float not null, primary key (year_num, state_id, county_id, "
    "urban_rural_id, hsect, SourceTypeID, gender, RaceID, chemical_num, woe_id) )";

// One row of `sci`: group, home sector, source type (-1 for Ombrel), chemical group, gender and
// race, as positions in the dimensions (the sector as its number).
struct IncidenceKey {
  int group = 0;
  long long hsect = 0;
  int source = -1;
  int chemical = 0;
  int gender = 0;
  int race = 0;
  bool operator!=(const IncidenceKey& o) const {
    return std::tie(group, hsect, source, chemical, gender, race) !=
           std::tie(o.group, o.hsect, o.source, o.chemical, o.gender, o.race);
  }
};

void start(MetricsGenerator& run, std::string& description) {
  std::cerr << "Calculating SCI" << std::endl;
  run.metric_units = "cancer incidence";
  run.metric_description =
      "statistical cancer incidence estimates based on excess lifetime cancer risk resulting from "
      "inhalation exposure";
  description = cancer::cancer_description(run, run.exposure_years_label + "; ");
}

const char* const kCreateFailure = "Error creating sci table in output database. ";
const char* const kWriteFailure = "Error writing sci to database. ";

// The modelled persons of each home sector, gender and race (Pondrel: of each geography group
// too), as a table to join each risk with: the persons the mean is taken over.
const char* const kOmbrelPersons =
    " join (select hsect, gender, RaceID, count(*) as persons from acr group by hsect, gender, "
    "RaceID) pc on pc.hsect = a.hsect and pc.gender = a.gender and pc.RaceID = a.RaceID";
const char* const kPondrelPersons =
    " join (select state_id, county_id, urban_rural_id, hsect, gender, RaceID, count(*) as "
    "persons from acr group by state_id, county_id, urban_rural_id, hsect, gender, RaceID) pc on "
    "pc.state_id = a.state_id and pc.county_id = a.county_id and pc.urban_rural_id = "
    "a.urban_rural_id and pc.hsect = a.hsect and pc.gender = a.gender and pc.RaceID = a.RaceID";

// The year's step: walks the annual risks in the order of the rows of `sci` and writes a row for
// every sector, gender, race (and source type) and chemical group of which a person has a risk;
// `people` gives the sector's population, or below `minimum` for a sector that gets no row.
cancer::YearStep incidence_rows(MetricsGenerator& run, mysqlpp::Connection& metrics,
                                const cancer::Dimensions& dims, bool pondrel,
                                cancer::SectorPeople& people, int minimum) {
  return [&run, &metrics, &dims, pondrel, &people, minimum](int year, cancer::YearOutput& out,
                                                            std::string& failure) {
    const std::string y = std::to_string(year);
    const std::string statement =
        pondrel
            ? "select grp.idx, a.hsect, st.idx, ch.idx, gi.idx, ri.idx, r.risk_value, "
              "pc.persons from acr a join cdim_groups grp on grp.a = a.state_id and grp.f = "
              "a.county_id and grp.s = a.urban_rural_id join cdim_genders gi on gi.gender = "
              "a.gender join cdim_races ri on ri.race = a.RaceID join acr_risk r on r.person_num "
              "= a.person_num and r.year_num = " +
                  y +
                  " join cdim_sources st on st.id = r.SourceTypeID join cdim_chems ch on ch.c "
                  "= r.chemical_num and ch.w = r.woe_id" +
                  kPondrelPersons +
                  " order by grp.idx, gi.idx, ri.idx, a.hsect, st.idx, ch.idx, a.person_num"
            : "select grp.idx, a.hsect, -1, ch.idx, gi.idx, ri.idx, r.risk_value, pc.persons "
              "from acr_risk r join cdim_groups grp on grp.a = r.StudyAreaID and grp.f = "
              "r.FacilityID and grp.s = r.SourceTypeID join cdim_chems ch on ch.c = "
              "r.chemical_num and ch.w = r.woe_id join acr a on a.person_num = r.person_num join "
              "cdim_genders gi on gi.gender = a.gender join cdim_races ri on ri.race = a.RaceID" +
                  std::string(kOmbrelPersons) + " where r.year_num = " + y +
                  " order by grp.idx, a.hsect, gi.idx, ri.idx, ch.idx, a.person_num";
    IncidenceKey current;
    float sum = 0.0f;       // of the persons' risks, in single precision and person order
    long long count = 0;    // of the risks read
    long long persons = 0;  // the modelled persons of the sector, gender and race
    const auto write = [&]() {
      if (count == 0) return;  // no risk of any person: no row
      const int population = people.of(current.hsect, current.gender, current.race, out.lookup);
      if (population >= minimum) {
        const float annual =
            static_cast<float>(static_cast<double>(population) * static_cast<double>(sum) /
                               static_cast<double>(persons));
        const float years = static_cast<float>(run.stat_incidence_nyrs) * annual;
        const SourceGroup& g = dims.groups[current.group];
        const std::string ids = std::to_string(g.study_area_id()) + ", " +
                                std::to_string(g.facility_id()) + ", " +
                                std::to_string(g.source_type_id()) + ", ";
        const std::string rest = sql_quote(out.quoting, dims.genders[current.gender]) + ", " +
                                 std::to_string(dims.races[current.race]) + ", " +
                                 std::to_string(dims.chemicals[current.chemical].number()) + ", " +
                                 std::to_string(dims.chemicals[current.chemical].age()) + ", " +
                                 sql_real(annual) + ", " + sql_real(years) + ")";
        const std::string sector = std::to_string(current.hsect) + ", ";
        if (pondrel) {
          out.rows.add("(" + y + ", " + sector + ids +
                       std::to_string(dims.sources[current.source]) + ", " + rest);
        } else {
          out.rows.add("(" + y + ", " + ids + sector + rest);
        }
      }
      sum = 0.0f;
      count = 0;
    };
    failure = "Error reading risk_value; ";
    cancer::RowStream risks(metrics, statement);
    while (risks.next()) {
      IncidenceKey key;
      key.group = static_cast<int>(risks.integer(0, "group"));
      key.hsect = risks.integer(1, "hsect");
      key.source = static_cast<int>(risks.integer(2, "SourceTypeID"));
      key.chemical = static_cast<int>(risks.integer(3, "chemical group"));
      key.gender = static_cast<int>(risks.integer(4, "gender"));
      key.race = static_cast<int>(risks.integer(5, "race"));
      if (count > 0 && key != current) write();
      current = key;
      sum += static_cast<float>(risks.real(6, "risk_value"));
      ++count;
      persons = risks.integer(7, "persons");
    }
    write();
  };
}

}  // namespace

int MetricsGenerator::sci_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& results) {
  std::string description;
  start(*this, description);
  mysqlpp::Connection population(true);
  if (int status = open_population_database(*this, results, population); status != 0) {
    return status;
  }
  if (cancer::create_output_table(metrics, kCreateOmbrel, kCreateFailure) != 0) return 1;
  const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                         "Error reading list of sectors; ", "No sectors found.",
                                         "Error saving Ombrel population to database."};
  if (int status = cancer::ensure_sector_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  mysqlpp::Query lookup = population.query();
  // The people of the sector in the population database itself: a sector it does not know gets no
  // row, a sector of 0 people rows of 0.
  cancer::SectorPeople people(dims,
                              [&](int hsect, const std::string& gender, int race, mysqlpp::Query&) {
                                return sector_population(gender, race, hsect, lookup);
                              });
  const int status = cancer::write_by_year(
      *this, metrics, dims,
      "insert into sci (year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, "
      "chemical_num, woe_id, sci_ann, sci_nyrs) values ",
      kWriteFailure, incidence_rows(*this, metrics, dims, false, people, 0));
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 9, "sci", description,
                           "Failure writing metadata for risk metric #9 to output database. ");
  return 0;
}

int MetricsGenerator::sci_pondrel(mysqlpp::Connection& metrics) {
  std::string description;
  start(*this, description);
  if (cancer::create_output_table(metrics, kCreatePondrel, kCreateFailure) != 0) return 1;
  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, false);
  // A sector whose persons stand for no one (or for less than one person) gets no row.
  cancer::SectorPeople people = cancer::pondrel_people(*this, dims);
  const int status =
      cancer::write_by_year(*this, metrics, dims,
                            "insert into sci (year_num, hsect, state_id, county_id, "
                            "urban_rural_id, SourceTypeID, gender, RaceID, chemical_num, woe_id, "
                            "sci_ann, sci_nyrs) values ",
                            kWriteFailure, incidence_rows(*this, metrics, dims, true, people, 1));
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 9, "sci", description,
                           "Failure writing metadata for risk metric #9 to output database. ");
  return 0;
}

}  // namespace quav
