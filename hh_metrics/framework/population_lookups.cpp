// Population lookups of the run object: the people of a home sector in the Ombrel population
// database (all ages, or an age window), the same numbers kept in the temporary population tables
// of the risk metrics database, the people behind the modelled persons of a Pondrel home sector;
// and the sum and reset of the chemical values.
#include <mysql++/mysql++.h>

#include <cmath>
#include <functional>
#include <iostream>

#include "lock_wait.h"
#include "metrics_generator.h"
#include "population_failure.h"
#include "population_fill.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// The four statement forms chosen by the gender and race selectors.
struct Selectors {
  bool gender;  // a single gender is asked for
  bool race;    // a single race is asked for
};

Selectors selectors_of(const std::string& gender, int race) { return {gender != " ", race != 0}; }

// The condition that a statement on the population tables appends; `column` is the name of the
// gender column of the table.
std::string selector_condition(mysqlpp::Query& query, Selectors s, const std::string& gender,
                               int race, const char* column) {
  std::string condition;
  if (s.gender) condition += std::string(" and ") + column + " = " + sql_quote(query, gender);
  if (s.race) condition += " and RaceID = " + std::to_string(race);
  return condition;
}

// The selectors as the messages of the Ombrel lookups show them.
std::string selector_text(Selectors s, const std::string& gender, int race) {
  std::string text;
  if (s.gender) text += " and Gender " + gender;
  if (s.race) text += " and RaceID " + std::to_string(race);
  return text;
}

// The selectors as the messages of the Pondrel lookup show them.
std::string pondrel_selector_text(Selectors s, const std::string& gender, int race) {
  if (s.gender && s.race) return ", gender " + gender + ", RaceID " + std::to_string(race);
  if (s.gender) return " and gender = " + gender;
  if (s.race) return " and RaceID = " + std::to_string(race);
  return "";
}

// The share of an `Ages` bin (lo to hi, hi already at most 69) that lies in the window A to B, as a
// real quotient stored in single precision.
float window_share(int lo, int hi, int a, int b) {
  const double width = hi - lo + 1;
  if (a > lo && b < hi) return static_cast<float>((b - a + 1) / width);
  if (a > lo) return static_cast<float>((hi - a + 1) / width);
  if (b >= hi) return 1.0f;
  if (b >= lo) return static_cast<float>((b - lo + 1) / width);
  return 0.0f;  // the bin lies above the window
}

// A float holds every whole number up to 2^24; a count beyond it would be cut before the product.
constexpr int kLargestExactFloatCount = 1 << 24;

// The people that a row of `AgePop` of `count` people adds to a window that holds `share` of its
// bin.
int people_in_share(int count, float share) {
  if (share == 1.0f) return count;  // a whole bin adds its count exactly
  if (count <= kLargestExactFloatCount && count >= -kLargestExactFloatCount) {
    // Each row's share is formed in single precision and rounded before the rows are summed.
    const float people = static_cast<float>(count) * share;
    return round_half_up(people);
  }
  // The whole count times the same single-precision share.
  return static_cast<int>(round_count(static_cast<double>(count) * static_cast<double>(share)));
}

// The note on an `Ages` bin that `AgePop` holds no row of for the sector.
void no_bin_rows(int hsect, int bin, Selectors s, const std::string& gender, int race) {
  std::cerr << "No population records found for sector " << hsect
            << (s.gender && s.race ? " and age bin " + std::to_string(bin) : "")
            << selector_text(s, gender, race) << std::endl;
}

// The sector, gender and race whose people a window counts.
struct WindowSector {
  int hsect;
  const std::string& gender;
  int race;
};

// The people of `who` aged `lowest_age` to `highest_age`: each `Ages` bin of `bins` (those that
// reach the window) adds the counts of its `AgePop` rows, `counts_of(bin)`, each in the share of
// the bin's ages that lies in the window; a bin without rows (nullptr or none) adds nothing, with
// its note. -1, with its note, when no bin reaches the window.
int window_people(const std::vector<AgesRow>& bins, int lowest_age, int highest_age,
                  const WindowSector& who,
                  const std::function<const std::vector<int>*(int bin)>& counts_of) {
  if (bins.empty()) {
    std::cerr << "No Ages records found for age range " << lowest_age << " - " << highest_age
              << std::endl;
    return -1;
  }
  const Selectors s = selectors_of(who.gender, who.race);
  int sum = 0;
  for (const AgesRow& bin : bins) {
    const int hi = bin.hi > 69 ? 69 : bin.hi;  // ages above 69 count as 69
    if (hi < lowest_age) continue;
    const float share = window_share(bin.lo, hi, lowest_age, highest_age);
    const std::vector<int>* counts = counts_of(bin.id);
    if (counts == nullptr || counts->empty()) {
      no_bin_rows(who.hsect, bin.id, s, who.gender, who.race);
      continue;
    }
    for (int count : *counts) sum += people_in_share(count, share);
  }
  return sum;
}

const char* const kPopulationWriteFailure = "Error saving to temporary population table. ";

// Raises the failure of a population read that the server refused: `message` (the lookup's own
// text), the server's text and the statement, which a lock wait names already.
[[noreturn]] void refused(const std::string& message, const mysqlpp::Exception& e,
                          const std::string& statement) {
  std::string text = message + e.what();
  const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&e);
  if (bad == nullptr || !lock_wait_timed_out(bad->errnum())) {
    text += " (the statement: " + statement + ")";
  }
  throw PopulationReadFailure(text);
}

}  // namespace

int MetricsGenerator::agebin_population(int lowest_age, int highest_age, std::string gender,
                                        int race, int hsect, mysqlpp::Query& agepop,
                                        mysqlpp::Query& ages) {
  const Selectors s = selectors_of(gender, race);
  const std::string sector = std::to_string(hsect);
  std::vector<AgesRow> bins;
  const std::string bins_read = ages_statement(input_tables.population("Ages"), lowest_age);
  const char* const bins_failure = "Error reading AgeBin from Ombrel population database. ";
  try {
    bins = read_ages(ages, bins_read);
  } catch (const mysqlpp::Exception& e) {
    refused(bins_failure, e, bins_read);
  } catch (const FieldError& e) {
    std::cerr << bins_failure << e.what() << std::endl;
    return -1;
  }

  // The rows of one `Ages` bin, read as the window reaches it.
  std::vector<int> counts;
  const auto read_bin = [&](int bin) -> const std::vector<int>* {
    counts.clear();
    std::string read;
    try {
      agepop.reset();
      read = "select PopCnt from " + input_tables.population("AgePop") + " where HSectID = " +
             sector + " and AgeBin = " + std::to_string(bin) +
             selector_condition(agepop, s, gender, race, "Gender");
      const mysqlpp::StoreQueryResult rows = store_statement(agepop, read);
      for (std::size_t i = 0; i < rows.num_rows(); ++i)
        counts.push_back(int_of(rows[i][0], "PopCnt"));
    } catch (const mysqlpp::Exception& e) {
      // The sum of the other bins would be taken for the whole window, and -1 would leave the
      // sector's people out of every count: the run cannot go on.
      refused("Error reading population count for sector " + std::to_string(hsect) +
                  selector_text(s, gender, race) + ". ",
              e, read);
    }
    return &counts;
  };
  try {
    return window_people(bins, lowest_age, highest_age, {hsect, gender, race}, read_bin);
  } catch (const FieldError& e) {
    // A count that holds no number: the window's people are not known.
    std::cerr << "Error reading population count for sector " << hsect
              << selector_text(s, gender, race) << ". " << e.what() << std::endl;
    return -1;
  }
}

std::string ages_statement(const std::string& ages, int lowest_age) {
  return "select AgeBin, MinAge, MaxAge from " + ages + " where MaxAge >= " +
         std::to_string(lowest_age);
}

std::vector<AgesRow> read_ages(mysqlpp::Query& ages, const std::string& statement) {
  ages.reset();
  const mysqlpp::StoreQueryResult read = store_statement(ages, statement);
  std::vector<AgesRow> rows;
  for (std::size_t i = 0; i < read.num_rows(); ++i) {
    rows.push_back({int_of(read[i][0], "AgeBin"), int_of(read[i][1], "MinAge"),
                    int_of(read[i][2], "MaxAge")});
  }
  return rows;
}

std::optional<std::vector<AgesRow>> AgeBinPeople::ages_rows(int lowest_age) {
  const auto known = ages_read_.find(lowest_age);
  if (known != ages_read_.end()) return known->second;
  std::vector<AgesRow> rows;
  try {
    rows = read_ages(ages_, ages_statement(run_.input_tables.population("Ages"), lowest_age));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  ages_read_.emplace(lowest_age, rows);
  return rows;
}

void AgeBinPeople::read(const std::string& gender, int race, int hsect) {
  gender_ = gender;
  race_ = race;
  hsect_ = hsect;
  one_by_one_ = true;
  counts_.clear();
  for (int i = 0; i < AgeBinSet::kBins; ++i) {
    const auto rows = ages_rows(bins_.bin(i).min_age());
    if (!rows) return;
    windows_[i] = *rows;
  }
  try {
    agepop_.reset();
    const mysqlpp::StoreQueryResult rows = store_statement(
        agepop_, "select AgeBin, PopCnt from " + run_.input_tables.population("AgePop") +
                     " where HSectID = " + std::to_string(hsect) +
                     selector_condition(agepop_, selectors_of(gender, race), gender, race,
                                        "Gender"));
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      counts_[int_of(rows[i][0], "AgeBin")].push_back(int_of(rows[i][1], "PopCnt"));
    }
  } catch (const std::exception&) {
    counts_.clear();
    return;
  }
  one_by_one_ = false;
}

int AgeBinPeople::of_bin(int i) {
  const AgeBin bin = bins_.bin(i);
  const int lowest_age = bin.min_age();
  if (one_by_one_) {
    return run_.agebin_population(lowest_age, bin.max_age(), gender_, race_, hsect_, agepop_,
                                  ages_);
  }
  return window_people(windows_[i], lowest_age, bin.max_age(), {hsect_, gender_, race_},
                       [this](int id) -> const std::vector<int>* {
                         const auto found = counts_.find(id);
                         return found == counts_.end() ? nullptr : &found->second;
                       });
}

int MetricsGenerator::sector_population(std::string gender, int race, int hsect,
                                        mysqlpp::Query& population) {
  const Selectors s = selectors_of(gender, race);
  std::string read;
  try {
    population.reset();
    read = "select PopCnt from " + input_tables.population("TotPop") +
           " where HSectID = " + std::to_string(hsect) +
           selector_condition(population, s, gender, race, "Gender");
    const mysqlpp::StoreQueryResult rows = store_statement(population, read);
    if (rows.num_rows() == 0) {
      std::cerr << "No population records found for sector " << hsect
                << selector_text(s, gender, race) << std::endl;
      return -1;
    }
    int sum = 0;
    for (std::size_t i = 0; i < rows.num_rows(); ++i) sum += int_of(rows[i][0], "PopCnt");
    return sum;
  } catch (const mysqlpp::Exception& e) {
    refused("Error reading population count for sector " + std::to_string(hsect) +
                selector_text(s, gender, race) + ". ",
            e, read);
  } catch (const FieldError& e) {
    std::cerr << "Error reading population count for sector " << hsect
              << selector_text(s, gender, race) << ". " << e.what() << std::endl;
    return -1;
  }
}

int MetricsGenerator::stored_population(std::string suffix, std::string gender, int race,
                                        int sector, mysqlpp::Query& metrics) {
  try {
    metrics.reset();
    const mysqlpp::StoreQueryResult rows =
        store_statement(metrics, "Select population from ombrel_pop" + suffix +
                                     " where sector = " + std::to_string(sector) +
                                     " and gender = " + sql_quote(metrics, gender) +
                                     " and RaceID = " + std::to_string(race));
    if (rows.num_rows() == 0) {
      std::cerr << "Failed to find population data in stored temporary table. " << std::endl;
      return -1;
    }
    return int_of(rows[0][0], "population");
  } catch (const std::exception& e) {
    std::cerr << "Error reading population data from stored temporary table. " << e.what()
              << std::endl;
    return -1;
  }
}

int MetricsGenerator::stored_agebin_population(std::string suffix, int agebin, std::string gender,
                                               int race, int sector, mysqlpp::Query& metrics) {
  try {
    metrics.reset();
    const mysqlpp::StoreQueryResult rows =
        store_statement(metrics, "Select population from ombrel_pop_agebin" + suffix +
                                     " where agebin_num = " + std::to_string(agebin) +
                                     " and sector = " + std::to_string(sector) +
                                     " and gender = " + sql_quote(metrics, gender) +
                                     " and RaceID = " + std::to_string(race));
    if (rows.num_rows() == 0) return -1;
    return int_of(rows[0][0], "population");
  } catch (const std::exception& e) {
    std::cerr << "Error reading population data from stored temporary table. " << e.what()
              << std::endl;
    return -1;
  }
}

int MetricsGenerator::pondrel_population(int hsect, std::string gender, int race,
                                         mysqlpp::Query& metrics) {
  const Selectors s = selectors_of(gender, race);
  float sum = 0.0f;
  std::string read;
  try {
    metrics.reset();
    read = "select pop_factor from pondrel_people where hsect = " + std::to_string(hsect) +
           selector_condition(metrics, s, gender, race, "gender");
    const mysqlpp::StoreQueryResult rows = store_statement(metrics, read);
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      if (rows[i][0].is_null()) continue;  // a person without a weight stands for no one
      const float factor = static_cast<float>(real_of(rows[i][0], "pop_factor"));
      sum += factor;
    }
  } catch (const mysqlpp::Exception& e) {
    refused("Error retrieving population data for sector " + std::to_string(hsect) +
                pondrel_selector_text(s, gender, race) + "; ",
            e, read);
  } catch (const FieldError& e) {
    std::cerr << "Error retrieving population data for sector " << hsect
              << pondrel_selector_text(s, gender, race) << "; " << e.what() << std::endl;
    return -1;
  }
  if (sum > 0.0f) return round_half_up(sum);
  return -1;
}

int MetricsGenerator::write_population(std::string suffix, std::string gender, int race, int sector,
                                       int population, mysqlpp::Query& metrics) {
  return run_reported(metrics,
                      "insert into ombrel_pop" + suffix +
                          " (sector, gender, RaceID, population) values (" +
                          std::to_string(sector) + ", " + sql_quote(metrics, gender) + ", " +
                          std::to_string(race) + ", " + std::to_string(population) + ")",
                      kPopulationWriteFailure);
}

int MetricsGenerator::write_agebin_population(std::string suffix, int agebin, std::string gender,
                                              int race, int sector, int population,
                                              mysqlpp::Query& metrics) {
  return run_reported(metrics,
                      "insert into ombrel_pop_agebin" + suffix +
                          " (agebin_num, sector, gender, RaceID, population) values (" +
                          std::to_string(agebin) + ", " + std::to_string(sector) + ", " +
                          sql_quote(metrics, gender) + ", " + std::to_string(race) + ", " +
                          std::to_string(population) + ")",
                      kPopulationWriteFailure);
}

float MetricsGenerator::sum_chemical_values() const {
  float sum = 0.0f;
  for (const ChemicalRecord& c : chemical_list) {
    if (c.value() > 0.0f) sum += c.value();
  }
  return sum;
}

void MetricsGenerator::reset_chemical_values() {
  for (ChemicalRecord& c : chemical_list) c.unset();
}

}  // namespace quav
