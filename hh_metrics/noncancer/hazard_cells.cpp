// Streaming the cells of the per-person hazard.
#include "hazard_cells.h"

#include "connection_facts.h"
#include "connection_reserve.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "result_fields.h"
#include "result_stream.h"

namespace quav::noncancer {

namespace {

// The year is appended to each statement, then its order clause. The ORDER BY sorts on the fields
// same_key compares, so each cell's rows arrive as one run. The Ombrel statement puts 0 in the
// source-type column.
const char* const kOmbrelCells =
    "select r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.hsect, a.gender, a.RaceID, 0, "
    "r.chemical_num, r.organ_num, a.age, r.risk_value from ahq_risk r join ahq a on "
    "a.person_num = r.person_num where r.year_num = ";
const char* const kOmbrelOrder =
    " order by r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.hsect, a.gender, a.RaceID, "
    "r.chemical_num, r.organ_num";
const char* const kPondrelCells =
    "select a.state_id, a.county_id, a.urban_rural_id, a.hsect, a.gender, a.RaceID, "
    "r.SourceTypeID, r.chemical_num, r.organ_num, a.age, r.risk_value from ahq a join ahq_risk r "
    "on r.person_num = a.person_num where r.year_num = ";
const char* const kPondrelOrder =
    " order by a.state_id, a.county_id, a.urban_rural_id, a.hsect, a.gender, a.RaceID, "
    "r.SourceTypeID, r.chemical_num, r.organ_num";

// The year is not compared because one stream reads a single year. Genders go through same_gender
// rather than ==; the tests expect "m" and "M" to share a cell.
bool same_key(const CellKey& a, const CellKey& b) {
  return a.group[0] == b.group[0] && a.group[1] == b.group[1] && a.group[2] == b.group[2] &&
         a.hsect == b.hsect && same_gender(a.gender, b.gender) && a.race == b.race &&
         a.source_type == b.source_type && a.chemical == b.chemical && a.organ == b.organ;
}

}  // namespace

namespace {

// The columns of a year's cells: the key of the hazard's cell and the person's age.
struct CellColumns : KeyColumns {
  CellColumns(const ResultStream& rows, bool pondrel)
      : KeyColumns(rows, pondrel, "organ_num"), age(rows.column("age")) {}

  ResultStream::Column age;
};

// key.organ is read from the chemical_group column, which KeyColumns was given as "organ_num".
CellKey key_of(const ResultStream& rows, const CellColumns& c, int year) {
  CellKey key;
  key.year = year;
  for (int i = 0; i < 3; ++i) key.group[i] = rows.whole(c.group[i]);
  key.hsect = rows.whole(c.hsect);
  // A NULL gender becomes "", the same as a blank " " read from the char(1) column.
  key.gender = std::string(rows.text(c.gender).value_or(""));
  key.race = rows.whole(c.race);
  // The Ombrel cells carry no source type of their own.
  key.source_type = c.pondrel ? rows.whole(c.source_type) : 0;
  key.chemical = rows.whole(c.chemical);
  key.organ = rows.whole(c.chemical_group);
  return key;
}

}  // namespace

// The rows are read on a lent connection to the database attached to `metrics`. This keeps the
// stream open while `cell` writes on `metrics`.
void for_each_cell(const DbCredentials& credentials, mysqlpp::Connection& metrics, bool pondrel,
                   int year,
                   const std::function<void(const CellKey&, const std::vector<BinValue>&)>& cell) {
  LentConnection reader;
  connect_to(reader, credentials, attached_database(metrics));
  ResultStream rows(reader, std::string(pondrel ? kPondrelCells : kOmbrelCells) +
                                std::to_string(year) + (pondrel ? kPondrelOrder : kOmbrelOrder));
  const CellColumns columns(rows, pondrel);
  CellKey key;
  bool open = false;
  std::vector<BinValue> persons;
  while (rows.next()) {
    CellKey next = key_of(rows, columns, year);
    // Rows come sorted by key, so a change of key means the previous cell is complete and is
    // handed over before its persons are cleared.
    if (open && !same_key(key, next)) {
      cell(key, persons);
      persons.clear();
    }
    key = std::move(next);
    open = true;
    // A NULL hazard value is no value.
    const FieldText value = rows.text(columns.value);
    // A NULL value is stored as -1; build_age_profile skips negative values.
    persons.push_back({rows.whole(columns.age),
                       value ? static_cast<float>(rows.real(columns.value)) : -1.0f});
  }
  // The last open cell is flushed here. An empty result calls `cell` zero times.
  if (open) cell(key, persons);
}

// genders_ refers to run.genders_nc, so this object must not outlive the run.
ReportedCells::ReportedCells(const MetricsGenerator& run, bool pondrel)
    : genders_(run.genders_nc), races_(run.races_nc.begin(), run.races_nc.end()) {
  if (pondrel) source_types_.insert(run.source_type_ids.begin(), run.source_type_ids.end());
  for (const SourceGroup& g : run.source_groups) {
    const std::array<int, 3> ids = {g.study_area_id(), g.facility_id(), g.source_type_id()};
    // Only Ombrel drops, under multi_aggregate_only, a group whose three ids are all non-zero;
    // Pondrel keeps every group.
    if (!pondrel && run.multi_aggregate_only && ids[0] != 0 && ids[1] != 0 && ids[2] != 0) {
      continue;
    }
    groups_.insert(ids);
  }
  // Each entry pairs number() with age(), matched against a key's (chemical, organ).
  for (const PersonValue& p : run.chemical_groups_nc) pairs_.insert({p.number(), p.age()});
  // key_of gives Ombrel keys source type 0, so 0 must be reported.
  if (!pondrel) source_types_.insert(0);  // the Ombrel cells carry no source type of their own
}

const std::string* ReportedCells::gender_of(const CellKey& key) const {
  const int gender = gender_position(genders_, key.gender);
  // Every part of the key must be listed. The returned pointer aims into genders_.
  if (gender < 0 || races_.count(key.race) == 0 || source_types_.count(key.source_type) == 0 ||
      groups_.count({key.group[0], key.group[1], key.group[2]}) == 0 ||
      pairs_.count({key.chemical, key.organ}) == 0) {
    return nullptr;
  }
  return &genders_[gender];
}

RowKey row_key(const CellKey& key, const std::string& gender) {
  RowKey k;
  k.year = key.year;
  k.hsect = key.hsect;
  for (int i = 0; i < 3; ++i) k.group[i] = key.group[i];
  k.source_type = key.source_type;  // a column of its own in the Pondrel tables only
  // k.gender keeps the address of `gender`, which must outlive the RowKey.
  k.gender = &gender;
  k.race = key.race;
  k.chemical = key.chemical;
  k.chemical_group = key.organ;
  return k;
}

}  // namespace quav::noncancer
