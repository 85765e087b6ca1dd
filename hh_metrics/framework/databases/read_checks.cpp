// The declared reads of a run, probed as the run's user before the drop.
#include "read_checks.h"

#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include "input_reads.h"
#include "metrics_generator.h"
#include "named_databases.h"
#include "table_reads.h"

namespace quav {

namespace {

using namespace metrics_inputs;

// The head of each database's refusal: the message of the step that opens it.
const struct {
  const InputDatabase* database;
  const char* head;
} kHeads[] = {
    {&kResults, "Error opening inhalation risk results database. "},
    {&kChemicalProperties, "Error opening chemical properties database. "},
    {&kCancerResidency, "Connection to residency percentile database failed. "},
    {&kOmbrelExposure, "Error opening microenvironmental database. "},
    {&kPondrelExposure, "Error opening microenvironmental database. "},
    {&kPopulation, "Failure to open Ombrel population database. "},
    {&kHazardResidency, "Connection to residency percentile database failed. "},
};

std::string head_of(const InputDatabase* database) {
  for (const auto& h : kHeads) {
    if (h.database == database) return h.head;
  }
  return "";
}

// The database the run reads `database` from; nothing when no name is given.
std::optional<std::string> name_of(const InputDatabase* database, const MetricsGenerator& run,
                                   const CheckedInputs& checked,
                                   const std::optional<std::string>& chemical_properties) {
  std::optional<std::string> name;
  if (database == &kResults) {
    name = checked.opened.name;
  } else if (database == &kChemicalProperties) {
    name = chemical_properties;
  } else if (database == &kCancerResidency) {
    name = run.cancer_ed_database();
  } else {
    // The run reads the first row of its key in the results database's `control` table, which
    // holds each key once.
    const std::vector<std::string> named = checked.opened.named(database->key);
    if (!named.empty()) name = named.front();
  }
  if (name && name->empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string declared_reads_refused(mysqlpp::Connection& server, const MetricsGenerator& run,
                                   const CheckedInputs& checked,
                                   const std::optional<std::string>& chemical_properties) {
  for (const DatabaseReads& of : input_reads(run)) {
    const std::string head = head_of(of.database);
    const std::optional<std::string> name =
        name_of(of.database, run, checked, chemical_properties);
    if (!name) continue;
    try {
      TableNames tables = checked.opened.tables;
      if (of.database != &kResults) {
        try {
          tables = TableNames(server, of.database->tables, *name);
        } catch (const mysqlpp::BadQuery& e) {
          if (e.errnum() == ER_BAD_DB_ERROR) continue;
          throw;
        }
      }
      if (std::string refusal = reads_refusal(server, *name, tables, of.reads); !refusal.empty()) {
        return head + refusal;
      }
    } catch (const mysqlpp::Exception& e) {
      return head + e.what();
    }
  }
  return "";
}

}  // namespace quav
