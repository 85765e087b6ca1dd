// The annual risks of a year, home sector by home sector.
#include "sector_risks.h"

#include <algorithm>
#include <string>

#include "result_stream.h"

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

// The columns of the year's statement; the group's ids are those of `acr_risk` (Ombrel) or the
// person's geography level and the source type (Pondrel).
struct RiskColumns : KeyColumns {
  RiskColumns(const ResultStream& rows, bool pondrel)
      : KeyColumns(rows, pondrel, "woe_id"),
        person(rows.column("person_num")),
        age(rows.column("age")) {}

  ResultStream::Column person, age;
};

// The risks and persons of the home sector being read.
class SectorReader {
 public:
  SectorReader(const KeyPositions& positions, const RiskColumns& columns)
      : positions_(positions), c_(columns) {}

  // Takes the current row: counts its person once and keeps its risk, when the dimensions hold
  // them.
  void add(const ResultStream& rows) {
    PersonRisk risk;
    risk.person = rows.integer(c_.person);
    risk.gender = positions_.gender_field(rows.text(c_.gender));
    risk.race = positions_.race(rows.integer(c_.race));
    if (risk.gender < 0 || risk.race < 0) return;  // a person of no dimension
    if (!count_person(rows, risk)) return;
    const bool has_risk = rows.text(c_.chemical).has_value();  // a row of acr_risk
    if (!has_risk || !place(rows, risk)) return;
    risk.chemical = positions_.pair(rows.integer(c_.chemical), rows.integer(c_.chemical_group));
    if (risk.chemical < 0) return;
    risk.age = rows.integer(c_.age);
    risk.value = static_cast<float>(rows.real(c_.value));
    risks_.push_back(risk);
  }

  // Hands the sector to `sink` and starts the next.
  void end_sector(long long hsect, const SectorAnnualRisksSink& sink) {
    sink(hsect, risks_, persons_);
    risks_.clear();
    persons_.clear();
  }

 private:
  using PersonRow = std::tuple<long long, long long, long long, long long>;

  // Counts the person of the row when it starts a person (Pondrel: a person at one geography
  // level); false for a Pondrel level of no group of the dimensions.
  bool count_person(const ResultStream& rows, PersonRisk& risk) {
    PersonRow row{risk.person, 0, 0, 0};
    int group = -1;
    if (c_.pondrel) {
      row = {risk.person, rows.integer(c_.group[0]), rows.integer(c_.group[1]),
             rows.integer(c_.group[2])};
      risk.group = positions_.group(std::get<1>(row), std::get<2>(row), std::get<3>(row));
      if (risk.group < 0) return false;
      group = risk.group;
    }
    if (row != person_row_) {
      ++persons_[{group, risk.gender, risk.race}];
      person_row_ = row;
    }
    return true;
  }

  // The group (Ombrel) or source type (Pondrel) of a risk; false when the dimensions hold none.
  bool place(const ResultStream& rows, PersonRisk& risk) const {
    if (c_.pondrel) {
      risk.source = positions_.type(rows.integer(c_.source_type));
      return risk.source >= 0;
    }
    risk.group = positions_.group(rows.integer(c_.group[0]), rows.integer(c_.group[1]),
                                  rows.integer(c_.group[2]));
    return risk.group >= 0;
  }

  const KeyPositions& positions_;
  const RiskColumns& c_;
  std::vector<PersonRisk> risks_;
  SectorPersons persons_;
  PersonRow person_row_{-1, 0, 0, 0};  // the acr row under way: its person and geography level
};

}  // namespace

void for_each_sector_annual_risks(mysqlpp::Connection& metrics, const KeyPositions& positions,
                                  bool pondrel, int year, const SectorAnnualRisksSink& sink) {
  ResultStream rows(metrics, year_statement(pondrel, year));
  const RiskColumns columns(rows, pondrel);
  SectorReader sector(positions, columns);
  bool any = false;  // a sector under way
  long long current = 0;
  while (rows.next()) {
    const long long hsect = rows.integer(columns.hsect);
    if (any && hsect != current) sector.end_sector(current, sink);
    any = true;
    current = hsect;
    sector.add(rows);
  }
  if (any) sector.end_sector(current, sink);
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
