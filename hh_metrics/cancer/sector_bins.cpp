// The age-bin values of every home sector of the cancer calculations, year by year, and the rows
// made of them.
#include "sector_bins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <tuple>
#include <vector>

#include "age_bin_values.h"
#include "cancer_common.h"
#include "connection_reserve.h"
#include "sector_risks.h"
#include "sorted_runs.h"

namespace quav::cancer {

namespace {

const char* const kWriteFailure = "Error writing risk value to database. ";
const char* const kSortFailure = "Error sorting the age-bin values of year ";

// The bin values of one combination of a year, held for each row of lcr of the year: in 40 bytes
// (a home sector of acr is an int unsigned; the dimensions' positions are small).
struct CombinationBins {
  std::uint32_t hsect;
  std::int32_t group;
  std::int32_t source;
  std::int32_t chemical;
  std::int16_t gender;
  std::int16_t race;
  std::array<float, AgeBinSet::kBins> values;

  SectorKey key(int year) const {
    SectorKey k;
    k.year = year;
    k.hsect = hsect;
    k.group = group;
    k.source = source;
    k.chemical = chemical;
    k.gender = gender;
    k.race = race;
    return k;
  }
};

// The order of the loops within a year: Ombrel by group, race, gender, sector, chemical group;
// Pondrel by geography group, gender, race, sector, source type, chemical group.
struct LoopOrder {
  bool pondrel;
  bool operator()(const CombinationBins& a, const CombinationBins& b) const {
    if (pondrel) {
      return std::tie(a.group, a.gender, a.race, a.hsect, a.source, a.chemical) <
             std::tie(b.group, b.gender, b.race, b.hsect, b.source, b.chemical);
    }
    return std::tie(a.group, a.race, a.gender, a.hsect, a.chemical) <
           std::tie(b.group, b.race, b.gender, b.hsect, b.chemical);
  }
};

// The bins of every combination of a year with a risk (one entry per row of lcr, 10^5 - 10^7 a
// year), brought into loop order in a buffer of fixed size and the disk.
using YearCombinations = SortedRuns<CombinationBins, LoopOrder>;

// A Pondrel person whose age-bin position lies outside the bins.
struct AgeBinOutside {
  long long person;
  long long position;
};

// Summarises the risks of one home sector into one entry of `year` for each combination of which
// a person has a risk.
void summarise_sector(MetricsGenerator& run, bool pondrel, long long hsect,
                      std::vector<PersonRisk>& risks, YearCombinations& year) {
  group_by_combination(risks);
  std::vector<HazardValue> persons;
  for (std::size_t first = 0; first < risks.size();) {
    std::size_t end = first;
    persons.clear();
    for (; end < risks.size() && combination(risks[end]) == combination(risks[first]); ++end) {
      const PersonRisk& r = risks[end];
      HazardValue person;
      person.person_num = static_cast<int>(r.person);
      if (pondrel) {
        if (r.age < 0 || r.age >= AgeBinSet::kBins) throw AgeBinOutside{r.person, r.age};
        person.age = static_cast<int>(r.age);
      } else {
        person.age = run.age_bins_c.bin_for_age(static_cast<int>(r.age));
      }
      person.set_value(r.value);  // a negative value is no value
      persons.push_back(person);
    }
    set_bin_values(run.age_bins_c, persons, run.percentile_c);
    CombinationBins entry;
    entry.hsect = static_cast<std::uint32_t>(hsect);
    entry.group = risks[first].group;
    entry.source = risks[first].source;
    entry.chemical = risks[first].chemical;
    entry.gender = static_cast<std::int16_t>(risks[first].gender);
    entry.race = static_cast<std::int16_t>(risks[first].race);
    for (int b = 0; b < AgeBinSet::kBins; ++b) entry.values[b] = run.age_bins_c.bin(b).value();
    year.add(entry);
    first = end;
  }
}

}  // namespace

RowKey row_key(const Dimensions& dims, const SectorKey& key) {
  RowKey k = row_key(dims, key.year,
                     DimensionKey{key.group, key.source, key.chemical, key.gender, key.race});
  k.hsect = key.hsect;
  return k;
}

int for_each_sector_bins(MetricsGenerator& run, mysqlpp::Connection& metrics,
                         const Dimensions& dims, bool pondrel, const SectorBinsSink& sink) {
  const KeyPositions positions = dimension_positions(dims);
  // Handed on in loop order once the year is read.
  YearCombinations combinations(LoopOrder{pondrel});
  for (int year : run.year_list) {
    try {
      for_each_sector_annual_risks(
          metrics, positions, pondrel, year,
          [&](long long hsect, std::vector<PersonRisk>& risks, const SectorPersons&) {
            summarise_sector(run, pondrel, hsect, risks, combinations);
          });
    } catch (const SortingFailure& e) {
      std::cerr << kSortFailure << year << "; " << e.what() << std::endl;
      return 1;
    } catch (const AgeBinOutside& e) {
      std::cerr << "Age bin position " << e.position << " of person " << e.person
                << " in acr is outside 0 to 4." << std::endl;
      return 1;
    } catch (const std::exception& e) {
      std::cerr << "Error reading acr_risk; " << e.what() << std::endl;
      return 1;
    }
    int status = 0;
    try {
      status = combinations.for_each([&](const CombinationBins& c) {
        for (int b = 0; b < AgeBinSet::kBins; ++b) run.age_bins_c.set_value(b, c.values[b]);
        return sink(c.key(year), run.age_bins_c);
      });
    } catch (const SortingFailure& e) {
      std::cerr << kSortFailure << year << "; " << e.what() << std::endl;
      return 1;
    }
    if (status != 0) return status;
  }
  return 0;
}

int write_sector_rows(MetricsGenerator& run, mysqlpp::Connection& metrics, const Dimensions& dims,
                      bool pondrel, const MetricTable& table, const SectorRows& add) {
  LentConnection writer;
  try {
    connect_alike(run, metrics, writer);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  MetricRows rows(run, writer, table);
  const int status = for_each_sector_bins(
      run, metrics, dims, pondrel, [&](const SectorKey& key, const AgeBinSet& bins) -> int {
        try {
          add(key, bins, rows);
        } catch (const std::exception& e) {
          std::cerr << kWriteFailure << e.what() << std::endl;
          return 1;
        }
        return 0;
      });
  if (rows.failed()) return status;  // reported
  try {
    rows.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  return status;
}

}  // namespace quav::cancer
