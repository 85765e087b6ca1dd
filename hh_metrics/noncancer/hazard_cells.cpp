// Streaming the cells of the per-person hazard.
#include "hazard_cells.h"

#include "connection_facts.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "result_fields.h"

namespace quav::noncancer {

namespace {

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

bool same_key(const CellKey& a, const CellKey& b) {
  return a.group[0] == b.group[0] && a.group[1] == b.group[1] && a.group[2] == b.group[2] &&
         a.hsect == b.hsect && same_gender(a.gender, b.gender) && a.race == b.race &&
         a.source_type == b.source_type && a.chemical == b.chemical && a.organ == b.organ;
}

}  // namespace

void for_each_cell(const DbCredentials& credentials, mysqlpp::Connection& metrics, bool pondrel,
                   int year,
                   const std::function<void(const CellKey&, const std::vector<BinValue>&)>& cell) {
  mysqlpp::Connection reader(true);
  connect_to(reader, credentials, attached_database(metrics));
  mysqlpp::Query query = reader.query();
  const std::string select = std::string(pondrel ? kPondrelCells : kOmbrelCells) +
                             std::to_string(year) + (pondrel ? kPondrelOrder : kOmbrelOrder);
  mysqlpp::UseQueryResult rows = use_statement(query, select);

  CellKey key;
  bool open = false;
  std::vector<BinValue> persons;
  while (mysqlpp::Row row = rows.fetch_row()) {
    CellKey next;
    next.year = year;
    for (int i = 0; i < 3; ++i) next.group[i] = int_of(row[i], "source group");
    next.hsect = int_of(row[3], "hsect");
    next.gender = text_of(row[4]);
    next.race = int_of(row[5], "RaceID");
    next.source_type = int_of(row[6], "SourceTypeID");
    next.chemical = int_of(row[7], "chemical_num");
    next.organ = int_of(row[8], "organ_num");
    if (open && !same_key(key, next)) {
      cell(key, persons);
      persons.clear();
    }
    key = next;
    open = true;
    // A NULL hazard value is no value.
    const float value =
        row[10].is_null() ? -1.0f : static_cast<float>(real_of(row[10], "risk_value"));
    persons.push_back({int_of(row[9], "age"), value});
  }
  if (open) cell(key, persons);
}

ReportedCells::ReportedCells(const MetricsGenerator& run, bool pondrel)
    : genders_(run.genders_nc), races_(run.races_nc.begin(), run.races_nc.end()) {
  if (pondrel) source_types_.insert(run.source_type_ids.begin(), run.source_type_ids.end());
  for (const SourceGroup& g : run.source_groups) {
    const std::array<int, 3> ids = {g.study_area_id(), g.facility_id(), g.source_type_id()};
    if (!pondrel && run.multi_aggregate_only && ids[0] != 0 && ids[1] != 0 && ids[2] != 0) {
      continue;
    }
    groups_.insert(ids);
  }
  for (const PersonValue& p : run.chemical_groups_nc) pairs_.insert({p.number(), p.age()});
  if (!pondrel) source_types_.insert(0);  // the Ombrel cells carry no source type of their own
}

const std::string* ReportedCells::gender_of(const CellKey& key) const {
  const int gender = gender_position(genders_, key.gender);
  if (gender < 0 || races_.count(key.race) == 0 || source_types_.count(key.source_type) == 0 ||
      groups_.count({key.group[0], key.group[1], key.group[2]}) == 0 ||
      pairs_.count({key.chemical, key.organ}) == 0) {
    return nullptr;
  }
  return &genders_[gender];
}

void add_cell_keys(MetricRows& rows, const CellKey& key, const std::string& gender, bool pondrel) {
  rows.integer(key.year);
  rows.integer(key.hsect);
  for (int id : key.group) rows.integer(id);
  if (pondrel) rows.integer(key.source_type);
  rows.text(gender);
  rows.integer(key.race);
  rows.integer(key.chemical);
  rows.integer(key.organ);
}

}  // namespace quav::noncancer
