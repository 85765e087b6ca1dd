// The metric tables of the calculators.
#include "metric_tables.h"

#include <initializer_list>
#include <vector>

namespace quav {

namespace {

using Columns = std::vector<TableColumn>;
using Names = std::vector<std::string>;

// Every real column of these tables is "float not null", and risk_value is built this way. The
// annual tables are the exception: they declare risk_value by hand, as a nullable "float".
TableColumn integer(const char* name, const char* type) { return {name, type, ValueKind::kInteger}; }
TableColumn real(const char* name) { return {name, "float not null", ValueKind::kReal}; }

// Concatenates the column groups in the order given. This order becomes the order of the create
// statement and of the inserts' column list.
Columns joined(std::initializer_list<Columns> parts) {
  Columns all;
  for (const Columns& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Names names_of(const Columns& columns) {
  Names names;
  for (const TableColumn& c : columns) names.push_back(c.name);
  return names;
}

// The same concatenation for key names. Key order is built separately from column order, so the
// two may differ.
Names joined_names(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// These columns are shared by many tables. Reusing them keeps name, type and kind identical
// wherever year_num, hsect or risk_value appear.
const TableColumn kYear = integer("year_num", "smallint unsigned not null");
const TableColumn kSector = integer("hsect", "int unsigned not null");
const TableColumn kRisk = real("risk_value");

// The residency period of the less-than-lifetime tables.
Columns period_columns(TableForm form) {
  // Outside the less-than-lifetime form this returns nothing. The period columns then vanish from
  // both the columns and the key, rather than being declared empty.
  if (!form.by_period) return {};
  return {{"RP_percentile", "char(4) not null", ValueKind::kText},
          integer("agebin_num", "tinyint unsigned not null")};
}

// A source group's three ids (Ombrel), or the geography levels and the source type (Pondrel).
Columns group_columns(bool pondrel) {
  // SourceTypeID is the last group column in both layouts, and `sector_key` relies on that to
  // place hsect before it in the Pondrel key. The types also differ: SourceTypeID is "tinyint not
  // null" here but "smallint unsigned not null" in the Ombrel group.
  if (pondrel) {
    return {integer("state_id", "tinyint not null"), integer("county_id", "mediumint not null"),
            integer("urban_rural_id", "tinyint not null"),
            integer("SourceTypeID", "tinyint not null")};
  }
  return {integer("StudyAreaID", "smallint unsigned not null"),
          integer("FacilityID", "smallint unsigned not null"),
          integer("SourceTypeID", "smallint unsigned not null")};
}

// Gender, race and the chemical group, whose second id is the weight of evidence (cancer) or the
// target organ (noncancer).
Columns demography_columns(bool cancer) {
  // Only the name of the fourth column depends on the half; its type is the same for both.
  return {{"gender", "char(1) not null", ValueKind::kText}, integer("RaceID", "tinyint not null"),
          integer("chemical_num", "smallint unsigned not null"),
          integer(cancer ? "woe_id" : "organ_num", "smallint unsigned not null")};
}

// The key of a table with a row per home sector: the sector after the source group (Ombrel), or
// after the geography levels and before the source type (Pondrel).
Names sector_key(TableForm form, bool cancer) {
  // For Ombrel, not by period, the key is year_num, StudyAreaID, FacilityID, SourceTypeID, hsect,
  // gender, RaceID, chemical_num, woe_id. For Pondrel, `group.end() - 1` stops before
  // SourceTypeID, giving year_num, state_id, county_id, urban_rural_id, hsect, SourceTypeID, then
  // the demography columns. With `by_period`, RP_percentile and agebin_num lead either key.
  const Names group = names_of(group_columns(form.pondrel));
  Names key = joined_names({names_of(period_columns(form)), {kYear.name}});
  if (form.pondrel) {
    key.insert(key.end(), group.begin(), group.end() - 1);
    key.push_back(kSector.name);
    key.push_back(group.back());
  } else {
    key.insert(key.end(), group.begin(), group.end());
    key.push_back(kSector.name);
  }
  return joined_names({key, names_of(demography_columns(cancer))});
}

// The columns of a group of a population metric: period, year, source group, demography.
Columns population_group_columns(TableForm form, bool cancer) {
  // The columns of this group are in the same order as the first part of every bin and ranked key.
  // hsect is not among them.
  return joined({period_columns(form), {kYear}, group_columns(form.pondrel),
                 demography_columns(cancer)});
}

// A row per count of a risk or hazard bin (rbf, hbf).
MetricTable bin_table(const std::string& name, TableForm form, bool cancer,
                      CreateSpelling spelling) {
  // The key is the group plus bin_num. num_people is the only nullable column and stays out of the
  // key.
  const Columns group = population_group_columns(form, cancer);
  const TableColumn bin = integer("bin_num", "tinyint unsigned not null");
  return MetricTable(name, joined({group, {bin, integer("num_people", "int unsigned")}}),
                     joined_names({names_of(group), {bin.name}}), spelling);
}

// A row per ranked home sector (prd, phd); the Pondrel rows also with the running share of the
// sectors.
MetricTable ranked_table(const std::string& name, TableForm form, bool cancer,
                         const char* people_type) {
  const Columns group = population_group_columns(form, cancer);
  // hsect opens the ranked columns and is the last key column. The name `rank` is kept back-quoted
  // because it goes into the statements unchanged. num_people's type comes from the caller, so prd
  // and phd can differ in its "not null".
  Columns ranked = {kSector, integer("num_people", people_type), kRisk, real("percentage"),
                    real("cum_percentile")};
  if (form.pondrel) ranked.push_back(real("hsect_cum_percentile"));
  ranked.push_back(integer("`rank`", "int not null"));
  return MetricTable(name, joined({group, ranked}), joined_names({names_of(group), {kSector.name}}));
}

// The person, source group, chemical entry and year of an Ombrel annual value, as the annual
// tables have always declared them; `defaults` for the work table of the sums.
Columns annual_value_columns(Half half, bool pondrel, const std::string& defaults) {
  // In these annual tables, woe_id is "tinyint unsigned" while organ_num is "smallint unsigned",
  // unlike the demography columns. Here `defaults` is either empty or " default 0", which gives
  // "smallint unsigned not null default 0".
  const char* group = half == Half::kCancer ? "woe_id" : "organ_num";
  const char* group_type =
      half == Half::kCancer ? "tinyint unsigned not null" : "smallint unsigned not null";
  // The temporary string made by "+" lives until the end of the full expression. `integer()`
  // therefore copies the text from `c_str()` into the column's std::string before that string is
  // destroyed.
  Columns columns = {integer("person_num", ("int unsigned not null" + defaults).c_str())};
  if (pondrel) {
    columns.push_back(integer("SourceTypeID", "tinyint not null"));
  } else {
    // The Ombrel group ids are copied with `defaults` appended to each type. The Pondrel value
    // carries only SourceTypeID.
    for (const TableColumn& c : group_columns(false)) {
      columns.push_back({c.name, c.type + defaults, c.kind});
    }
  }
  columns.push_back(integer("chemical_num", ("smallint unsigned not null" + defaults).c_str()));
  columns.push_back(integer(group, (group_type + defaults).c_str()));
  columns.push_back(integer("year_num", ("smallint unsigned not null" + defaults).c_str()));
  // risk_value is nullable "float" in the annual value tables. In the sums table it becomes "float
  // default 0.0" rather than taking `defaults` verbatim.
  columns.push_back(
      {"risk_value", defaults.empty() ? "float" : "float default 0.0", ValueKind::kReal});
  return columns;
}

// The key of an Ombrel annual value.
Names annual_value_key(Half half) {
  // Year, person and chemical entry lead the key, and the three source-group ids end it.
  // `annual_value_table` indexes into this list by position.
  return {"year_num",    "person_num", "chemical_num", half == Half::kCancer ? "woe_id" : "organ_num",
          "StudyAreaID", "FacilityID", "SourceTypeID"};
}

}  // namespace

MetricTable annual_person_table(Half half, bool pondrel) {
  const char* name = half == Half::kCancer ? "acr" : "ahq";
  const Columns person = {integer("person_num", "int unsigned not null"), kSector,
                          integer("age", "tinyint unsigned not null"),
                          {"gender", "char(1) not null", ValueKind::kText},
                          integer("RaceID", "tinyint not null")};
  CreateSpelling spelling;
  // Pondrel persons are keyed by geography level; `level.end() - 1` drops SourceTypeID. Only acr
  // ends with " )".
  if (pondrel) {
    // The geography level, without the source type.
    const Columns level = group_columns(true);
    spelling.blank_before_end = half == Half::kCancer;
    return MetricTable(name, joined({Columns(level.begin(), level.end() - 1), person}),
                       {"state_id", "county_id", "urban_rural_id", "gender", "RaceID", "hsect",
                        "person_num"},
                       spelling);
  }
  // The demo index is written "demo(" for acr and "demo (" for ahq.
  spelling.blank_after_index_name = half == Half::kNoncancer;
  return MetricTable(name, person, {"person_num"}, spelling,
                     {{"demo", {"hsect", "RaceID", "gender", "person_num"}}});
}

MetricTable annual_value_table(Half half, bool pondrel) {
  const std::string name = half == Half::kCancer ? "acr_risk" : "ahq_risk";
  const Columns columns = annual_value_columns(half, pondrel, "");
  // The Pondrel value table has a five-column key with SourceTypeID third, and no second index.
  if (pondrel) {
    return MetricTable(name, columns,
                       {"year_num", "person_num", "SourceTypeID", "chemical_num",
                        half == Half::kCancer ? "woe_id" : "organ_num"});
  }
  CreateSpelling spelling;
  spelling.blank_after_index_name = half == Half::kNoncancer;
  const Names key = annual_value_key(half);
  // The second index turns the three ids of the source group around.
  const Names by_source_type = {key[0], key[1], key[2], key[3], key[6], key[5], key[4]};
  return MetricTable(name, columns, key, spelling, {{"idx2", by_source_type}});
}

MetricTable annual_sums_table(Half half) {
  // The sums table always uses the Ombrel columns, with " default 0" on every id. Only the cancer
  // one ends with " )".
  CreateSpelling spelling;
  spelling.blank_before_end = half == Half::kCancer;
  return MetricTable(half == Half::kCancer ? "tmp_acr_risk" : "tmp_ahq_risk",
                     annual_value_columns(half, false, " default 0"), annual_value_key(half),
                     spelling);
}

MetricTable group_sectors_table(Half half) {
  // Each of the four columns is part of the key, and `select distinct` gives one row per pair of
  // source group and home sector. The join on person_num links each value to its person's hsect.
  // For the cancer half, the select reads acr and acr_risk.
  const std::string persons = half == Half::kCancer ? "acr" : "ahq";
  const std::string values = persons + "_risk";
  const Columns columns = joined({group_columns(false), {kSector}});
  return MetricTable::from_select(
      half == Half::kCancer ? "geo_xref" : "geo_xref_nc", columns, names_of(columns),
      "select distinct " + values + ".StudyAreaID, " + values + ".FacilityID, " + values +
          ".SourceTypeID, " + persons + ".hsect from " + persons + ", " + values + " where " +
          persons + ".person_num = " + values + ".person_num");
}

MetricTable lcr_table(TableForm form) {
  // With periods, hsect follows the source group, as in RP_percentile, agebin_num, year_num,
  // group, hsect. Without them it follows year_num directly. In both cases the key from
  // `sector_key` puts hsect after the group.
  const Columns group = group_columns(form.pondrel);
  const Columns head = form.by_period
                           ? joined({period_columns(form), {kYear}, group, {kSector}})
                           : joined({{kYear, kSector}, group});
  CreateSpelling spelling;
  // Only the Ombrel lcr writes ",risk_value" without a blank.
  if (!form.pondrel) spelling.unspaced_column = kRisk.name;
  return MetricTable(form.by_period ? "lcr_lt" : "lcr",
                     joined({head, demography_columns(true), {kRisk}}), sector_key(form, true),
                     spelling);
}

MetricTable rbf_table(TableForm form) {
  return bin_table(form.by_period ? "rbf_lt" : "rbf", form, true, {});
}

MetricTable prd_table(TableForm form) {
  // Only the Pondrel prd lets num_people be null.
  return ranked_table(form.by_period ? "prd_lt" : "prd", form, true,
                      form.pondrel ? "int unsigned" : "int unsigned not null");
}

MetricTable sci_table(bool pondrel) {
  // sci has no period form. Its head puts hsect right after year_num for Pondrel and after the
  // group for Ombrel, while the key order comes from `sector_key` in both cases. The closing " )"
  // is written for both.
  const TableForm form{pondrel, false};
  const Columns group = group_columns(pondrel);
  const Columns head =
      pondrel ? joined({{kYear, kSector}, group}) : joined({{kYear}, group, {kSector}});
  CreateSpelling spelling;
  spelling.blank_before_end = true;
  return MetricTable("sci",
                     joined({head, demography_columns(true), {real("sci_ann"), real("sci_nyrs")}}),
                     sector_key(form, true), spelling);
}

MetricTable hazard_cell_table(const std::string& name, TableForm form) {
  // The columns put hsect right after year_num. The key, from `sector_key`, places it after the
  // source group, so column order and key order differ here.
  return MetricTable(name,
                     joined({period_columns(form), {kYear, kSector}, group_columns(form.pondrel),
                             demography_columns(false), {kRisk}}),
                     sector_key(form, false));
}

MetricTable hazard_bin_table(const std::string& name, TableForm form) {
  CreateSpelling spelling;
  // Each hazard bin table is written "name(" with no blank after the name. The cancer rbf tables
  // keep the blank.
  spelling.blank_after_name = false;
  return bin_table(name, form, false, spelling);
}

MetricTable ranked_hazard_table(const std::string& name, TableForm form) {
  // num_people is nullable in every ranked hazard table, whatever its layout.
  return ranked_table(name, form, false, "int unsigned");
}

}  // namespace quav
