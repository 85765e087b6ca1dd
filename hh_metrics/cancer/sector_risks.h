// The annual risks of a year home sector by home sector, as the metrics made of a sector's persons
// (the age-bin values of lcr and lcr_lt, the incidence) read them: the persons of `acr` in the
// order of their home sectors, each with its rows of `acr_risk` found by that table's key, so that
// the server sorts the persons (10^4 - 10^6) and never the risks (10^6 - 10^8 a year). One
// sector's risks are held at a time.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "cancer_dimensions.h"

namespace quav::cancer {

// A person's annual risk in one combination of the dimensions (their positions).
struct PersonRisk {
  long long person = 0;
  long long age = 0;  // as `acr` holds it: Ombrel the age, Pondrel the age-bin position
  int group = 0;
  int source = -1;  // -1 for the Ombrel model
  int chemical = 0;
  int gender = 0;
  int race = 0;
  float value = 0.0f;  // as the server writes the float, kept in single precision
};

// The combination a risk belongs to: group, source, chemical group, gender and race positions.
std::tuple<int, int, int, int, int> combination(const PersonRisk& r);

// Orders a sector's risks so that each combination's risks stand together, in the order of the
// combinations, each combination's persons kept in their order.
void group_by_combination(std::vector<PersonRisk>& risks);

// The modelled persons of a sector by (group, gender, race) positions, the group -1 for the
// Ombrel model, whose persons belong to no group.
using SectorPersons = std::map<std::tuple<int, int, int>, long long>;

// Called with each home sector that has a person of the dimensions, in ascending order: its risks
// of the dimensions, in ascending order of the persons (the callee may reorder them), and its
// persons, with a risk in the year or not.
using SectorAnnualRisksSink =
    std::function<void(long long hsect, std::vector<PersonRisk>& risks, const SectorPersons&)>;

// Streams the risks of `year` from `metrics`' acr and acr_risk. The wrapper's exception, or
// FieldError (a NULL risk_value named), when the rows cannot be read.
void for_each_sector_annual_risks(mysqlpp::Connection& metrics, const KeyPositions& positions,
                                  bool pondrel, int year, const SectorAnnualRisksSink& sink);

}  // namespace quav::cancer
