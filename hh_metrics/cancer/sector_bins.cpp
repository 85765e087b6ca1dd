// The age-bin values of every home sector of the cancer calculations, year by year, and the rows
// made of them.
#include "sector_bins.h"

#include <iostream>

#include "age_bin_values.h"
#include "cancer_common.h"
#include "row_stream.h"

namespace quav::cancer {

namespace {

const char* const kWriteFailure = "Error writing risk value to database. ";

// Every risk of the year with its person, in the order of the loops of each model: Ombrel by
// group, race, gender, sector, chemical group; Pondrel by geography group, gender, race, sector,
// source type, chemical group.
std::string year_statement(bool pondrel, int year) {
  const std::string y = std::to_string(year);
  if (!pondrel) {
    return "select grp.idx, gi.idx, ri.idx, a.hsect, -1, ch.idx, a.person_num, a.age, "
           "r.risk_value from acr_risk r join cdim_groups grp on grp.a = r.StudyAreaID and "
           "grp.f = r.FacilityID and grp.s = r.SourceTypeID join cdim_chems ch on ch.c = "
           "r.chemical_num and ch.w = r.woe_id join acr a on a.person_num = r.person_num join "
           "cdim_races ri on ri.race = a.RaceID join cdim_genders gi on gi.gender = a.gender "
           "where r.year_num = " +
           y + " order by grp.idx, ri.idx, gi.idx, a.hsect, ch.idx, a.person_num";
  }
  return "select grp.idx, gi.idx, ri.idx, a.hsect, st.idx, ch.idx, a.person_num, a.age, "
         "r.risk_value from acr a join cdim_groups grp on grp.a = a.state_id and grp.f = "
         "a.county_id and grp.s = a.urban_rural_id join cdim_genders gi on gi.gender = a.gender "
         "join cdim_races ri on ri.race = a.RaceID join acr_risk r on r.person_num = "
         "a.person_num and r.year_num = " +
         y +
         " join cdim_sources st on st.id = r.SourceTypeID join cdim_chems ch on ch.c = "
         "r.chemical_num and ch.w = r.woe_id order by grp.idx, gi.idx, ri.idx, a.hsect, st.idx, "
         "ch.idx, a.person_num";
}

bool same_sector(const SectorKey& a, const SectorKey& b) {
  return a.group == b.group && a.gender == b.gender && a.race == b.race && a.hsect == b.hsect &&
         a.source == b.source && a.chemical == b.chemical;
}

}  // namespace

int for_each_sector_bins(MetricsGenerator& run, mysqlpp::Connection& metrics,
                         const Dimensions& dims, bool pondrel, const SectorBinsSink& sink) {
  try {
    DimensionTables tables(metrics, dims);
    for (int year : run.year_list) {
      RowStream rows(metrics, year_statement(pondrel, year));
      SectorKey current;
      std::vector<HazardValue> persons;
      auto flush = [&]() -> int {
        if (persons.empty()) return 0;
        set_bin_values(run.age_bins_c, persons, run.percentile_c);
        persons.clear();
        return sink(current, run.age_bins_c);
      };
      while (rows.next()) {
        SectorKey key;
        key.year = year;
        key.group = static_cast<int>(rows.integer(0, "group"));
        key.gender = static_cast<int>(rows.integer(1, "gender"));
        key.race = static_cast<int>(rows.integer(2, "race"));
        key.hsect = rows.integer(3, "hsect");
        key.source = static_cast<int>(rows.integer(4, "SourceTypeID"));
        key.chemical = static_cast<int>(rows.integer(5, "chemical group"));
        if (!persons.empty() && !same_sector(key, current)) {
          if (int status = flush(); status != 0) return status;
        }
        current = key;
        HazardValue person;
        person.person_num = static_cast<int>(rows.integer(6, "person_num"));
        const long long age = rows.integer(7, "age");
        if (pondrel) {
          if (age < 0 || age >= AgeBinSet::kBins) {
            std::cerr << "Age bin position " << age << " of person " << person.person_num
                      << " in acr is outside 0 to 4." << std::endl;
            return 1;
          }
          person.age = static_cast<int>(age);
        } else {
          person.age = run.age_bins_c.bin_for_age(static_cast<int>(age));
        }
        // The value as the server writes the float, read as a double and kept in single
        // precision; a negative value is no value.
        person.set_value(static_cast<float>(rows.real(8, "risk_value")));
        persons.push_back(person);
      }
      if (int status = flush(); status != 0) return status;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error reading acr_risk; " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int write_sector_rows(MetricsGenerator& run, mysqlpp::Connection& metrics, const Dimensions& dims,
                      bool pondrel, const std::string& head, const SectorRows& add) {
  mysqlpp::Connection writer(true);
  try {
    connect_alike(run, metrics, writer);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  BatchInsert rows(writer, head);
  mysqlpp::Query quoting = writer.query();
  const int status = for_each_sector_bins(
      run, metrics, dims, pondrel, [&](const SectorKey& key, const AgeBinSet& bins) -> int {
        try {
          add(key, bins, quoting, rows);
        } catch (const mysqlpp::Exception& e) {
          std::cerr << kWriteFailure << e.what() << std::endl;
          return 1;
        }
        return 0;
      });
  try {
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  return status;
}

}  // namespace quav::cancer
