// The small value records that the run object and the metric calculators keep in their lists:
// chemicals and their groups, home sectors, per-person values, source and demographic groups,
// residency periods; their ordering by value and the rounding the population counts use.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace mysqlpp {
class Query;
}

namespace quav {

// The value that says a record holds no value; any negative value counts as missing.
constexpr float kNoValue = -1.0f;

// ---- the value tree ----------------------------------------------------------------------------

class ValueRecord {
 public:
  ValueRecord() = default;
  virtual ~ValueRecord() = default;
  ValueRecord(const ValueRecord&) = default;
  ValueRecord& operator=(const ValueRecord&) = default;

  float value() const { return value_; }
  void set_value(float value) { value_ = value; }
  void add(float x) { value_ += x; }
  void unset() { value_ = kNoValue; }

  // The ordering of every sort of these records, and the equality of the de-duplicating pass.
  bool less(const ValueRecord& other) const { return value_ < other.value_; }
  bool equals(const ValueRecord& other) const { return value_ == other.value_; }

 protected:
  explicit ValueRecord(float value) : value_(value) {}

 private:
  float value_ = 0.0f;
};

class NumberedValue : public ValueRecord {
 public:
  NumberedValue() = default;

  int number() const { return number_; }
  void set_number(int number) { number_ = number; }

 protected:
  explicit NumberedValue(float value) : ValueRecord(value) {}

 private:
  int number_ = 0;
};

// An entry of the chemical dimension: number = chemical_num (0 for a group), age = the woe id
// (cancer) or organ number (noncancer) of a group, 0 otherwise.
class PersonValue : public NumberedValue {
 public:
  PersonValue() : NumberedValue(kNoValue) {}

  int age() const { return age_; }
  void set_age(int age) {
    if (age >= 0) age_ = age;
  }
  void reset();

 private:
  int age_ = 0;
};

// A selected chemical: number = chemical_num, value = the per-person working value of the annual
// calculators.
class ChemicalRecord : public NumberedValue {
 public:
  ChemicalRecord() : NumberedValue(kNoValue) {}

  int TargetOrgan_ID() const { return TargetOrgan_ID_; }
  int woe_id() const { return woe_id_; }
  const std::string& CAS() const { return CAS_; }
  const std::string& ChemName() const { return ChemName_; }
  void set_cas(const std::string& cas) { CAS_ = cas; }
  void set_chem_name(const std::string& name) { ChemName_ = name; }
  void set_target_organ_id(int id) { TargetOrgan_ID_ = id; }
  void set_woe_id(int id) { woe_id_ = id; }
  void reset();

  // Inserts the chemical's `chemicals` row of the risk metrics database. Returns 0, or 1 after its
  // message.
  int write(mysqlpp::Query& query) const;

  // Set directly by set-up.
  bool isCancer = false;     // the chemical has a unit risk factor
  bool isNoncancer = false;  // the chemical has a reference concentration

 private:
  int TargetOrgan_ID_ = 0;
  std::string CAS_;
  std::string ChemName_;
  int woe_id_ = 0;
};

// A target-organ group: number = organ_num; set-up stores the organ number as the value too, so
// that sorting and de-duplicating by value order and merge the groups by organ.
class OrganGroup : public NumberedValue {
 public:
  OrganGroup() : NumberedValue(kNoValue) {}

  const std::string& name() const { return organ_name_; }
  const std::string& cas_list() const { return cas_list_; }
  void set_name(const std::string& name) { organ_name_ = name; }
  void append_cas(const std::string& cas);
  void reset();

  // Inserts the group's `organs` row. Returns 0, or 1 after its message.
  int write(mysqlpp::Query& query) const;

 private:
  std::string organ_name_;
  std::string cas_list_ = " ";
};

// A weight-of-evidence group: number = woe_id.
class WoeGroup : public NumberedValue {
 public:
  WoeGroup() : NumberedValue(kNoValue) {}

  const std::string& description() const { return woe_descrp_; }
  const std::string& cas_list() const { return cas_list_; }
  void set_description(const std::string& text) { woe_descrp_ = text; }
  void append_cas(const std::string& cas);

  // Inserts the group's `Woes` row. Returns 0, or 1 after its message.
  int write(mysqlpp::Query& query) const;

 private:
  std::string woe_descrp_;
  std::string cas_list_ = " ";
};

// A home sector in a ranking: number = hsect, value = the sector's risk or hazard.
class SectorRank : public NumberedValue {
 public:
  float num_people() const { return num_people_; }
  float percentage() const { return percentage_; }
  float cum_percentile() const { return cum_percentile_; }
  void set(float value, int number, float num_people);
  void set_percentage(float p) { percentage_ = p; }
  void set_cum_percentile(float p) { cum_percentile_ = p; }

 private:
  float num_people_ = 0.0f;
  float percentage_ = 0.0f;
  float cum_percentile_ = 0.0f;
};

// One person's risk or hazard value, with the weight the percentile statistics give it; the
// calculators set the fields directly.
class HazardValue : public ValueRecord {
 public:
  HazardValue() : ValueRecord(kNoValue) {}
  void reset();  // keeps person_num and age

  int person_num = 0;
  int age = 0;
  float weight = 0.0f;
  float cum_fraction = 0.0f;
};

// ---- records of their own ----------------------------------------------------------------------

// A geographic group; an id of 0 means summed over that dimension. Ombrel: study area, facility,
// source type; Pondrel: state_id, county_id, urban_rural_id.
class SourceGroup {
 public:
  SourceGroup() = default;
  virtual ~SourceGroup() = default;
  SourceGroup(const SourceGroup&) = default;
  SourceGroup& operator=(const SourceGroup&) = default;

  int study_area_id() const { return StudyAreaID_; }
  int facility_id() const { return FacilityID_; }
  int source_type_id() const { return SourceTypeID_; }
  void set_study_area_id(int id) {
    if (id >= 0) StudyAreaID_ = id;
  }
  void set_facility_id(int id) {
    if (id >= 0) FacilityID_ = id;
  }
  void set_source_type_id(int id) {
    if (id >= 0) SourceTypeID_ = id;
  }
  void reset() { StudyAreaID_ = FacilityID_ = SourceTypeID_ = 0; }

 private:
  int StudyAreaID_ = 0;
  int FacilityID_ = 0;
  int SourceTypeID_ = 0;
};

// A Pondrel demographic group; gender " " stands for all genders.
class DemoGroup {
 public:
  DemoGroup() = default;
  virtual ~DemoGroup() = default;
  DemoGroup(const DemoGroup&) = default;
  DemoGroup& operator=(const DemoGroup&) = default;

  int demo_grp() const { return demo_grp_; }
  int race_id() const { return RaceID_; }
  int agebin() const { return agebin_; }
  std::string gender() const { return gender_; }
  void set_demo_grp(int n) {
    if (n >= 0) demo_grp_ = n;
  }
  void set_race_id(int id) {
    if (id >= 0) RaceID_ = id;
  }
  void set_agebin(int bin) {
    if (bin >= 0) agebin_ = bin;
  }
  void set_gender(const std::string& gender) { gender_ = gender; }
  void reset();  // keeps agebin

 private:
  int demo_grp_ = 0;
  int RaceID_ = 0;
  int agebin_ = 0;
  std::string gender_ = " ";
};

// The residency period of one age bin at one residency percentile; set-up fills every field.
class ResidencyPeriod {
 public:
  ResidencyPeriod() = default;
  virtual ~ResidencyPeriod() = default;
  ResidencyPeriod(const ResidencyPeriod&) = default;
  ResidencyPeriod& operator=(const ResidencyPeriod&) = default;

  const std::string& percentile() const { return percentile_text; }

  std::string percentile_text;  // "mean", "50", "75", "90", "95" or "99"
  int agebin_index = 0;
  int res_per = 0;    // years
  int start_age = 0;  // the age the period was looked up for
};

// ---- operations --------------------------------------------------------------------------------

// Halves round towards positive infinity: 2.5 gives 3, -2.5 gives -2.
int round_half_up(float x);
// The same rule for a count of people summed in double precision, exact for every count a double
// holds exactly (well beyond the 2^24 a float counts by ones).
long long round_count(double count);

// Sorts ascending by value; records with equal values keep their order.
template <class Record>
void sort_by_value(std::vector<Record>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.less(b); });
}

// Keeps the first of each run of records with equal values.
template <class Record>
void remove_equal_values(std::vector<Record>& records) {
  records.erase(std::unique(records.begin(), records.end(),
                            [](const Record& a, const Record& b) { return a.equals(b); }),
                records.end());
}

}  // namespace quav
