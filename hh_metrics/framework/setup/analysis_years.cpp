// The analysis years of a run in the risk results.
#include "analysis_years.h"

#include <algorithm>

#include "connection_facts.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

std::string every_year(mysqlpp::Connection& results, const TableNames& in, std::vector<int>& years,
                       std::vector<std::string>& passed_over) {
  // Each select is paired with set-up's message for its table, to which the server's text is added
  // when the read fails.
  const struct {
    std::string select;
    const char* failure;
  } lists[] = {
      {"select distinct year_num from " + in("cancer_risk"),
       "Error reading list of years from cancer_risk table; "},
      {"select distinct year_num from " + in("noncancer_risk"),
       "Error reading list of years from noncancer_risk table; "},
  };
  for (const auto& list : lists) {
    // A failing table is only recorded in passed_over, so the years of the other table still
    // count.
    try {
      mysqlpp::Query query = results.query();
      const mysqlpp::StoreQueryResult rows = store_statement(query, list.select);
      for (std::size_t i = 0; i < rows.num_rows(); ++i) {
        years.push_back(int_of(rows[i][0], "year_num"));
      }
    } catch (const mysqlpp::Exception& e) {
      passed_over.push_back(list.failure + std::string(e.what()));
    }
  }
  // The message is returned only when neither table gave a year and `years` held none on entry.
  if (years.empty()) return "No years in database. ";
  std::sort(years.begin(), years.end());
  // Sorting before unique makes every duplicate adjacent, so {2002, 1999, 2002} becomes {1999,
  // 2002}.
  years.erase(std::unique(years.begin(), years.end()), years.end());
  return "";
}

bool risks_in_years(mysqlpp::Connection& results, const TableNames& in,
                    const std::vector<int>& years) {
  // An empty list would leave "in ()", which the server refuses as a syntax error.
  if (years.empty()) return false;
  std::string list;
  for (std::size_t i = 0; i < years.size(); ++i) {
    list += (i > 0 ? "," : "") + std::to_string(years[i]);
  }
  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    // Each "exists" gives 0 or 1; cancer_risk is checked first and the search stops at the first
    // table that has a row.
    if (count_of(results, std::string("select exists (select 1 from ") + in(table) +
                              " where year_num in (" + list + "))") > 0) {
      return true;
    }
  }
  return false;
}

std::string joined_years(const std::vector<int>& years) {
  // The article and plural follow the count; an empty list gives the text with no year.
  std::string text = years.size() > 1 ? "the analysis years " : "the analysis year ";
  for (std::size_t i = 0; i < years.size(); ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(years[i]);
  }
  return text;
}

}  // namespace quav
