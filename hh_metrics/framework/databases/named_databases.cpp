// The databases that a control file names, looked up before the risk metrics database is replaced.
#include "named_databases.h"

#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "control_values.h"
#include "database_names.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "metrics_keys.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// Keys of both programs that name a database end in "database": the rows of a risk results
// database's `control` table under such keys name the databases the run may not replace.
const char* const kDatabaseKeySuffix = "database";

// Looks `tables` up in the database `name` into `found`. Returns why the run is refused for them,
// or an empty text. A database that does not exist holds no table under two spellings: the run
// refuses it where it opens it, if it reads it at all (a residency percentile or population
// database is opened only for the metrics that need it).
std::string look_up_tables(mysqlpp::Connection& server, const std::string& name,
                           const std::vector<std::string>& tables, TableNames& found) {
  try {
    found = TableNames(server, tables, name);
    return found.refusal(name);
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() == ER_BAD_DB_ERROR) return "";
    return "The tables of the database " + name + " cannot be listed: " + e.what();
  } catch (const mysqlpp::Exception& e) {
    return "The tables of the database " + name + " cannot be listed: " + e.what();
  }
}

// An input database of the run by name, with what the run reads there.
struct NamedInput {
  std::string name;
  const InputDatabase* input;
};

// The input databases that a run of the control file's exposure model may read besides the risk
// results database: its "micro model" as the run reads it.
const metrics_inputs::FurtherInputs& further_inputs_of(ControlFileLines& lines) {
  const std::optional<std::string> model = lines.find(metrics_keys::kMicroModel);
  return model && key_is(*model, "pondrel") ? metrics_inputs::kPondrelInputs
                                            : metrics_inputs::kOmbrelInputs;
}

// Adds to `named` the databases that the control file names for `inputs`.
void named_in_control_file(const ControlFileLines& lines,
                           const std::vector<const InputDatabase*>& inputs,
                           std::vector<NamedInput>& named) {
  for (const InputDatabase* input : inputs) {
    for (std::string& name : lines.values_of(input->key)) {
      named.push_back({std::move(name), input});
    }
  }
}

// Adds to `named` the databases that the risk results databases name for `inputs` in their own
// `control` tables. Returns why the run is refused when one cannot be read, or an empty text.
std::string named_in_results_control(const std::vector<ResultsDatabase>& results,
                                     const std::vector<const InputDatabase*>& inputs,
                                     std::vector<NamedInput>& named) {
  for (const ResultsDatabase& db : results) {
    if (!db.unreadable.empty()) {
      return "The control table of the risk results database " + db.name +
             " cannot be read: " + db.unreadable;
    }
    for (const InputDatabase* input : inputs) {
      for (std::string& name : db.named(input->key)) named.push_back({std::move(name), input});
    }
  }
  return "";
}

// The rows of a `select` of the `control` table of `db` (its first column the value); none when the
// database or the table does not exist. Raises the wrapper's exception when the table cannot be
// read.
mysqlpp::StoreQueryResult control_rows(mysqlpp::Connection& server, const ResultsDatabase& db,
                                       const std::string& columns, const std::string& condition) {
  try {
    mysqlpp::Query query = server.query();
    return store_statement(query, "select " + columns + " from " + quote_identifier(db.name) + "." +
                                      db.tables("control") + " where " + condition);
  } catch (const mysqlpp::BadQuery& error) {
    if (error.errnum() == ER_BAD_DB_ERROR || error.errnum() == ER_NO_SUCH_TABLE) return {};
    throw;
  }
}

// Reads into `db`, in one statement, the rows of its `control` table that name a database, and
// among them those under the run's keys with the keys each is stored under.
void read_naming_rows(mysqlpp::Connection& server, ResultsDatabase& db) {
  const std::vector<std::string> keys = metrics_keys::results_control_keys();
  try {
    std::string columns = "control_value";
    for (const std::string& key : keys) {
      columns += ", " + database_key_condition(server, "control_info", {{key}, ""});
    }
    const mysqlpp::StoreQueryResult rows =
        control_rows(server, db, columns,
                     database_key_condition(server, "control_info", {keys, kDatabaseKeySuffix}));
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      if (rows[i][0].is_null()) continue;
      ResultsDatabase::KeyedRow row{text_of(rows[i][0]), {}};
      for (std::size_t k = 0; k < keys.size(); ++k) {
        row.under.push_back(text_of(rows[i][static_cast<int>(k) + 1]) == "1");
      }
      db.naming.push_back(row.value);
      if (std::find(row.under.begin(), row.under.end(), true) != row.under.end()) {
        db.keyed.push_back(std::move(row));
      }
    }
  } catch (const mysqlpp::Exception& error) {
    db.unreadable = error.what();
  }
}

}  // namespace

std::vector<ResultsDatabase> named_results_databases(mysqlpp::Connection& server,
                                                     const std::vector<ControlEntry>& entries) {
  std::vector<ResultsDatabase> found;
  for (const ControlEntry& e : entries) {
    if (!key_is(e.key, metrics_inputs::kResults.key)) continue;
    ResultsDatabase db{e.value, {}, "", {}, {}, ""};
    db.refusal = look_up_tables(server, e.value, metrics_inputs::kResults.tables, db.tables);
    read_naming_rows(server, db);
    found.push_back(std::move(db));
  }
  return found;
}

ResultsDatabase opened_results_database(const std::vector<ControlEntry>& entries,
                                        const std::vector<ResultsDatabase>& results) {
  bool on = false;
  std::size_t opened = 0;  // lines of "micro database", counted; results holds one for each
  std::size_t line = 0;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kInhalation)) on = value_is_true(e.value);
    if (!key_is(e.key, metrics_inputs::kResults.key)) continue;
    ++line;
    if (on) opened = line;
  }
  return opened == 0 ? ResultsDatabase{} : results.at(opened - 1);
}

std::vector<std::string> ResultsDatabase::named(const std::string& key) const {
  const std::vector<std::string> keys = metrics_keys::results_control_keys();
  const auto k = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
  if (k == keys.size()) throw std::logic_error("no key of a risk results database: " + key);
  std::vector<std::string> values;
  for (const KeyedRow& row : keyed) {
    if (row.under.at(k)) values.push_back(row.value);
  }
  return values;
}

// The risk results databases that the control file names tell, in their own `control` tables,
// which further databases the run reads (the microenvironmental, Ombrel population and residency
// percentile databases). Keys are compared as the server compares them in the `control` table the
// run reads them from, names as the server compares database names. A results database whose
// `control` table cannot be read refuses every name: what it names is unknown. One that does not
// exist, or has no `control` table, names nothing the run could read.
std::string protected_reason(mysqlpp::Connection& server, const std::string& name,
                             const ControlFileLines& lines,
                             const std::vector<ResultsDatabase>& results) {
  std::vector<std::string> names;
  std::vector<std::string> reasons;
  for (const ControlEntry* line : lines.database_lines()) {
    // The line that makes the risk metrics database does not protect it from itself.
    if (key_is(line->key, metrics_keys::kRiskMetricsDatabase)) continue;
    names.push_back(line->value);
    reasons.push_back("also named for another database in the control file");
  }
  for (const ResultsDatabase& db : results) {
    if (!db.unreadable.empty()) {
      return "not checked against the databases that the risk results database " + db.name +
             " names, since its control table cannot be read: " + db.unreadable;
    }
    for (const std::string& value : db.naming) {
      names.push_back(value);
      reasons.push_back("named for a database that the risk results database " + db.name + " uses");
    }
  }
  names.push_back(name);
  const std::vector<std::string> folded = server_folded(server, names);
  const std::string& wanted = folded.back();
  if (is_system_schema(wanted)) return "a system database";
  for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
    if (folded[i] == wanted) return reasons[i];
  }
  return "";
}

const TableNames* CheckedInputs::tables_of(const InputDatabase& input,
                                           const std::string& name) const {
  for (const LookedUpInput& found : further) {
    if (found.input == &input && found.name == name) return &found.tables;
  }
  return nullptr;
}

std::string ambiguous_inputs(mysqlpp::Connection& server, ControlFileLines& lines,
                             const std::vector<ResultsDatabase>& results,
                             std::vector<LookedUpInput>& further) {
  for (const ResultsDatabase& db : results) {
    if (!db.refusal.empty()) return db.refusal;
  }
  const metrics_inputs::FurtherInputs& inputs = further_inputs_of(lines);
  std::vector<NamedInput> named;
  named_in_control_file(lines, inputs.in_control_file, named);
  if (std::string reason = named_in_results_control(results, inputs.in_results_control, named);
      !reason.empty()) {
    return reason;
  }
  for (const NamedInput& n : named) {
    // An empty name is refused, or opens nothing, where the run reads it.
    if (n.name.empty()) continue;
    LookedUpInput& found = further.emplace_back(LookedUpInput{n.name, n.input, {}});
    if (std::string reason = look_up_tables(server, n.name, n.input->tables, found.tables);
        !reason.empty()) {
      return reason;
    }
  }
  return "";
}

}  // namespace quav
