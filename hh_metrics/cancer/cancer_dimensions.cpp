// The dimensions a cancer calculator loops over, as temporary tables.
#include "cancer_dimensions.h"

#include <set>
#include <tuple>

#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::cancer {

Dimensions cancer_dimensions(const MetricsGenerator& run, bool skip_full_groups) {
  Dimensions d;
  std::set<std::tuple<int, int, int>> seen;
  for (const SourceGroup& g : run.source_groups) {
    const int a = g.study_area_id(), f = g.facility_id(), s = g.source_type_id();
    if (skip_full_groups && a != 0 && f != 0 && s != 0) continue;
    if (seen.insert({a, f, s}).second) d.groups.push_back(g);
  }
  d.genders = run.genders_c;
  d.races = run.races_c;
  std::set<int> sources;
  for (int s : run.source_type_ids) {
    if (sources.insert(s).second) d.sources.push_back(s);
  }
  d.chemicals = run.chemical_groups_c;
  d.periods = run.res_periods_c;
  return d;
}

std::string key_values(mysqlpp::Query& quoting, const Dimensions& dims, int year,
                       const DimensionKey& key) {
  std::string values;
  if (key.period >= 0) {
    const ResidencyPeriod& p = dims.periods[key.period];
    values = sql_quote(quoting, p.percentile()) + ", " + std::to_string(p.agebin_index) + ", ";
  }
  const SourceGroup& g = dims.groups[key.group];
  values += std::to_string(year) + ", " + std::to_string(g.study_area_id()) + ", " +
            std::to_string(g.facility_id()) + ", " + std::to_string(g.source_type_id()) + ", ";
  if (key.source >= 0) values += std::to_string(dims.sources[key.source]) + ", ";
  const PersonValue& c = dims.chemicals[key.chemical];
  return values + sql_quote(quoting, dims.genders[key.gender]) + ", " +
         std::to_string(dims.races[key.race]) + ", " + std::to_string(c.number()) + ", " +
         std::to_string(c.age());
}

std::set<int> groups_present(mysqlpp::Connection& conn, const Dimensions& dims,
                             const std::string& statement) {
  std::set<std::tuple<long long, long long, long long>> present;
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, statement);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    present.insert({integer_field(field_text(rows[i][0]), "id"),
                    integer_field(field_text(rows[i][1]), "id"),
                    integer_field(field_text(rows[i][2]), "id")});
  }
  std::set<int> groups;
  for (std::size_t g = 0; g < dims.groups.size(); ++g) {
    const SourceGroup& sg = dims.groups[g];
    if (present.count({sg.study_area_id(), sg.facility_id(), sg.source_type_id()}) > 0) {
      groups.insert(static_cast<int>(g));
    }
  }
  return groups;
}

namespace {

// Creates `name` with `columns` and inserts `rows` ("(0, 1, 2)", ...).
void create(mysqlpp::Connection& conn, const std::string& name, const std::string& columns,
            const std::vector<std::string>& rows) {
  execute(conn, "create temporary table " + name + " (" + columns + ")");
  if (rows.empty()) return;
  std::string values;
  for (const auto& r : rows) values += (values.empty() ? "" : ", ") + r;
  execute(conn, "insert into " + name + " values " + values);
}

std::string row(std::size_t idx, const std::string& rest) {
  return "(" + std::to_string(idx) + ", " + rest + ")";
}

}  // namespace

DimensionTables::DimensionTables(mysqlpp::Connection& conn, const Dimensions& dims) : conn_(conn) {
  execute(conn_,
          "drop temporary table if exists cdim_groups, cdim_genders, cdim_races, cdim_sources, "
          "cdim_chems, cdim_periods");
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < dims.groups.size(); ++i) {
    const SourceGroup& g = dims.groups[i];
    rows.push_back(row(i, std::to_string(g.study_area_id()) + ", " +
                              std::to_string(g.facility_id()) + ", " +
                              std::to_string(g.source_type_id())));
  }
  create(conn_, "cdim_groups",
         "idx int not null, a int not null, f int not null, s int not null, primary key (a, f, s)",
         rows);
  rows.clear();
  mysqlpp::Query quoting = conn_.query();
  for (std::size_t i = 0; i < dims.genders.size(); ++i) {
    rows.push_back(row(i, sql_quote(quoting, dims.genders[i])));
  }
  create(conn_, "cdim_genders", "idx int not null, gender char(1) not null", rows);
  rows.clear();
  for (std::size_t i = 0; i < dims.races.size(); ++i) {
    rows.push_back(row(i, std::to_string(dims.races[i])));
  }
  create(conn_, "cdim_races", "idx int not null, race int not null, primary key (race)", rows);
  rows.clear();
  for (std::size_t i = 0; i < dims.sources.size(); ++i) {
    rows.push_back(row(i, std::to_string(dims.sources[i])));
  }
  create(conn_, "cdim_sources", "idx int not null, id int not null, primary key (id)", rows);
  rows.clear();
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i < dims.chemicals.size(); ++i) {
    const PersonValue& c = dims.chemicals[i];
    if (!seen.insert({c.number(), c.age()}).second) continue;
    rows.push_back(row(i, std::to_string(c.number()) + ", " + std::to_string(c.age())));
  }
  create(conn_, "cdim_chems", "idx int not null, c int not null, w int not null, primary key (c, w)",
         rows);
  rows.clear();
  std::set<std::pair<std::string, int>> periods;
  for (std::size_t i = 0; i < dims.periods.size(); ++i) {
    const ResidencyPeriod& p = dims.periods[i];
    if (!periods.insert({p.percentile(), p.agebin_index}).second) continue;
    rows.push_back(row(i, sql_quote(quoting, p.percentile()) + ", " +
                              std::to_string(p.agebin_index)));
  }
  create(conn_, "cdim_periods",
         "idx int not null, percentile varchar(8) not null, agebin int not null, primary key "
         "(percentile, agebin)",
         rows);
}

DimensionTables::~DimensionTables() {
  try {
    execute(conn_,
            "drop temporary table if exists cdim_groups, cdim_genders, cdim_races, cdim_sources, "
            "cdim_chems, cdim_periods");
  } catch (const mysqlpp::Exception&) {
    // They end with the connection in any case.
  }
}

}  // namespace quav::cancer
