// The annual risks of a year, home sector by home sector.
#include "sector_risks.h"

#include <algorithm>
#include <string>

#include "row_stream.h"

namespace quav::cancer {

namespace {

// Every person with its risks of the year (or one row of NULLs without any), by home sector and
// person; an Ombrel person is one row of acr, a Pondrel person one row per geography level.
std::string year_statement(bool pondrel, int year) {
  const std::string group = pondrel ? "a.state_id, a.county_id, a.urban_rural_id, r.SourceTypeID"
                                    : "r.StudyAreaID, r.FacilityID, r.SourceTypeID, -1";
  return "select a.hsect, a.person_num, a.gender, a.RaceID, a.age, " + group +
         ", r.chemical_num, r.woe_id, r.risk_value from acr a left join acr_risk r on "
         "r.year_num = " +
         std::to_string(year) + " and r.person_num = a.person_num order by a.hsect, a.person_num";
}

}  // namespace

void for_each_sector_annual_risks(mysqlpp::Connection& metrics, const KeyPositions& positions,
                                  bool pondrel, int year, const SectorAnnualRisksSink& sink) {
  RowStream rows(metrics, year_statement(pondrel, year));
  std::vector<PersonRisk> risks;
  SectorPersons persons;
  bool any = false;  // a sector under way
  long long sector = 0;
  // The acr row under way: its person and geography level.
  std::tuple<long long, long long, long long, long long> person_row{-1, 0, 0, 0};
  while (rows.next()) {
    const long long hsect = rows.integer(0, "hsect");
    if (any && hsect != sector) {
      sink(sector, risks, persons);
      risks.clear();
      persons.clear();
    }
    any = true;
    sector = hsect;
    PersonRisk risk;
    risk.person = rows.integer(1, "person_num");
    risk.gender = positions.gender_field(rows.text(2));
    risk.race = positions.race(rows.integer(3, "RaceID"));
    if (risk.gender < 0 || risk.race < 0) continue;  // a person of no dimension
    const bool has_risk = rows.text(9).has_value();  // chemical_num: a row of acr_risk
    if (pondrel) {
      const long long st = rows.integer(5, "state_id"), co = rows.integer(6, "county_id"),
                      ur = rows.integer(7, "urban_rural_id");
      risk.group = positions.group(st, co, ur);
      if (risk.group < 0) continue;
      const decltype(person_row) row{risk.person, st, co, ur};
      if (row != person_row) {
        ++persons[{risk.group, risk.gender, risk.race}];
        person_row = row;
      }
      if (has_risk) risk.source = positions.type(rows.integer(8, "SourceTypeID"));
    } else {
      if (std::get<0>(person_row) != risk.person) {
        ++persons[{-1, risk.gender, risk.race}];
        person_row = {risk.person, 0, 0, 0};
      }
      if (has_risk) {
        risk.group = positions.group(rows.integer(5, "StudyAreaID"), rows.integer(6, "FacilityID"),
                                     rows.integer(7, "SourceTypeID"));
      }
    }
    if (!has_risk || risk.group < 0 || (pondrel && risk.source < 0)) continue;
    risk.chemical = positions.pair(rows.integer(9, "chemical_num"), rows.integer(10, "woe_id"));
    if (risk.chemical < 0) continue;
    risk.age = rows.integer(4, "age");
    risk.value = static_cast<float>(rows.real(11, "risk_value"));
    risks.push_back(risk);
  }
  if (any) sink(sector, risks, persons);
}

std::tuple<int, int, int, int, int> combination(const PersonRisk& r) {
  return {r.group, r.source, r.chemical, r.gender, r.race};
}

void group_by_combination(std::vector<PersonRisk>& risks) {
  std::stable_sort(risks.begin(), risks.end(), [](const PersonRisk& a, const PersonRisk& b) {
    return combination(a) < combination(b);
  });
}

}  // namespace quav::cancer
