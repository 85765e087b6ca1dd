// What the population lookups read of the Ombrel population database: the statements' forms for a
// gender and race, the `Ages` bins that reach an age window, and the people of a window from the
// `AgePop` rows of those bins, each in the share of the bin's ages that lies in the window.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>
#include <vector>

namespace quav {

// The four statement forms chosen by the gender and race selectors.
struct Selectors {
  bool gender;  // a single gender is asked for
  bool race;    // a single race is asked for
};

Selectors selectors_of(const std::string& gender, int race);

// The condition that a statement on the population tables appends; `column` is the name of the
// gender column of the table.
std::string selector_condition(mysqlpp::Query& query, Selectors s, const std::string& gender,
                               int race, const char* column);

// The selectors as the messages of the Ombrel lookups show them.
std::string selector_text(Selectors s, const std::string& gender, int race);

// The selectors as the messages of the Pondrel lookup show them.
std::string pondrel_selector_text(Selectors s, const std::string& gender, int race);

// A row of the population database's `Ages`: an age bin with its lowest and highest age.
struct AgesRow {
  int id, lo, hi;
};

// The `Ages` rows that reach `lowest_age` (MaxAge >= it), by the statement `statement` of
// ages_statement on `ages`, the table as its database spells it; the wrapper's exception or
// FieldError propagates.
std::string ages_statement(const std::string& ages, int lowest_age);
std::vector<AgesRow> read_ages(mysqlpp::Query& ages, const std::string& statement);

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
                  const std::function<const std::vector<int>*(int bin)>& counts_of);

}  // namespace quav
