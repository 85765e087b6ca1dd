// The value records of the run object and the calculators, and their writers.
#include "value_records.h"

#include <mysql++/mysql++.h>

#include <algorithm>
#include <cmath>

#include "reported_statement.h"
#include "sql_text.h"

namespace quav {

namespace {

// A new group's list holds one blank; the first CAS number replaces it.
void append_to_cas_list(std::string& list, const std::string& cas) {
  if (list.size() < 2) {
    list = cas;
  } else {
    list += "," + cas;
  }
}

}  // namespace

void PersonValue::reset() {
  set_number(0);
  age_ = 0;
  unset();
}

void ChemicalRecord::reset() {
  isCancer = false;
  isNoncancer = false;
  CAS_.clear();
  ChemName_.clear();
  set_number(0);
  unset();
  TargetOrgan_ID_ = 0;
  woe_id_ = 0;
}

int ChemicalRecord::write(mysqlpp::Query& query) const {
  // The id columns are unsigned: a negative id (a chemical in no weight-of-evidence group) is
  // stored as 0, which is what a server that is not strict stores for it, rather than losing the
  // chemical's row.
  const int woe_id = std::max(woe_id_, 0);
  const int organ_id = std::max(TargetOrgan_ID_, 0);
  const std::string statement =
      "insert into chemicals set chemical_num= " + std::to_string(number()) +
      ", CAS=" + sql_quote(query, CAS_) + ", ChemName=" + sql_quote(query, ChemName_) +
      ", isCancer=" + (isCancer ? "1" : "0") + ", isNoncancer=" + (isNoncancer ? "1" : "0") +
      ", Woe_id=" + std::to_string(woe_id) + ", TargetOrgan_ID=" + std::to_string(organ_id);
  return run_reported(query, statement, "Error writing chemical to post-processing database.");
}

void OrganGroup::append_cas(const std::string& cas) { append_to_cas_list(cas_list_, cas); }

void OrganGroup::reset() {
  organ_name_.clear();
  cas_list_.clear();
  set_number(0);
  unset();
}

int OrganGroup::write(mysqlpp::Query& query) const {
  const std::string statement = "insert into organs set organ_num = " + std::to_string(number()) +
                                ", organ_name = " + sql_quote(query, organ_name_) +
                                ", cas_list = " + sql_quote(query, cas_list_);
  return run_reported(query, statement, "Error writing organ to post-processing database. ");
}

void WoeGroup::append_cas(const std::string& cas) { append_to_cas_list(cas_list_, cas); }

int WoeGroup::write(mysqlpp::Query& query) const {
  const std::string statement = "insert into Woes set woe_id = " + std::to_string(number()) +
                                ",  woe_descrp = " + sql_quote(query, woe_descrp_) +
                                ", cas_list = " + sql_quote(query, cas_list_);
  return run_reported(query, statement, "Error writing Woes to risk metrics database. ");
}

void SectorRank::set(float value, int number, float num_people) {
  set_value(value);
  set_number(number);
  num_people_ = num_people;
  percentage_ = 0.0f;
  cum_percentile_ = 0.0f;
}

void HazardValue::reset() {
  unset();
  weight = 0.0f;
  cum_fraction = 0.0f;
}

void DemoGroup::reset() {
  demo_grp_ = 0;
  RaceID_ = 0;
  gender_.clear();
}

int round_half_up(float x) {
  // The difference of a float and its floor is exact in double.
  return static_cast<int>(round_count(static_cast<double>(x)));
}

long long round_count(double count) {
  const double whole = std::floor(count);
  return static_cast<long long>(count - whole < 0.5 ? whole : std::ceil(count));
}

}  // namespace quav
