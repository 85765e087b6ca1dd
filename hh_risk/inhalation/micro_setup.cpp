// Set-up of the inhalation run: exposure model, chemicals and toxicity values, reference tables of
// the risk inhalation database and, for the Ombrel model, `per_results` in the input database.
#include <iostream>
#include <mysqld_error.h>

#include "control_table.h"
#include "copied_text.h"
#include "field_readers.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "micro_risk.h"
#include "micro_tables.h"
#include "results_dbs.h"
#include "risk_keys.h"
#include "sql_text.h"

namespace quav {

namespace {

using F = CopiedField;

const char* const kCreateSectors =
    "create table sectors (hsect int unsigned not null, sectorName varchar(50) not null,"
    "primary key (hsect) )";
const char* const kInsertSectors = "insert into sectors (hsect, sectorName) values ";
const char* const kInsertSourceTypes =
    "insert into SourceTypes (SourceTypeID, SourceTypeName) values ";

const char* const kCreatePerResults =
    "create table per_results (recnum int not null auto_increment, RunID int, person int, "
    "StudyAreaID smallint unsigned, FacilityID smallint unsigned, SourceTypeID smallint unsigned, "
    "chemical_num smallint, hsect int, risk_timestep smallint, AvgExp float, age smallint, "
    "gender char(1) not null, RaceID tinyint not null, primary key (recnum) )";

// Every exposure record of `results` joined to its person and the person's home sector. Each
// column is named with the table that input_tables.h reads it from, so that the check before the
// drop, which probes those reads, has made every read of this statement (a column that two of the
// tables hold is then no longer ambiguous).
std::string fill_per_results(const TableNames& in) {
  const std::string persons = in("persons") + ".";
  const std::string results = in("results") + ".";
  const std::string sectors = in("sectors") + ".";
  return "insert into per_results (RunID, person, StudyAreaID, FacilityID, "
         "SourceTypeID, chemical_num, hsect, risk_timestep, "
         "AvgExp, age, gender, RaceID) "
         "select " + persons + "RunID, " + persons + "personID, " + results + "StudyAreaID, " +
         results + "FacilityID, " + results + "SourceTypeID, " + results + "chemical_num, " +
         sectors + "hsectID, " + results + "risk_timestep, " + results + "AvgExp, " + persons +
         "age, " + persons + "gender, " + persons + "race from " + in("persons") + ", " +
         in("results") + ", " + in("sectors") + " where " + results + "personID = " + persons +
         "personID and " + sectors + "sector_num = " + persons + "hsect";
}

// The records of `results` that the join above leaves out: no pair of a `persons` row of the
// record's person and a `sectors` row of that person's home sector number. Written with
// subqueries, so that a person or sector listed twice neither hides a record nor counts it twice.
std::string left_out(const TableNames& in) {
  return " from " + in("results") + " r where not exists (select 1 from " + in("persons") +
         " p join " + in("sectors") +
         " s on s.sector_num = p.hsect where p.personID = r.personID)";
}
std::string person_exists(const TableNames& in) {
  return "exists (select 1 from " + in("persons") + " p where p.personID = r.personID)";
}

// Numbers the records of a filled per_results 1, 2, 3 ... in the order the server numbered them,
// whatever step and offset it gives auto_increment (two primaries that replicate each other set a
// step of 2, a cluster of three nodes 3, each with its own offset, and a cluster node sets its own
// whatever the session asks): the calculation reads the records by number and reports a number
// missing from the series as a record it could not read. Renumbered in ascending order, each
// record takes a number no higher than its own and free by then. One pass over the key, and one
// more over the table (10^5 - 10^8 records) only on such a server. Raises the wrapper's exception,
// or FieldError.
void number_per_results(mysqlpp::Query& query) {
  const mysqlpp::StoreQueryResult range =
      store_statement(query, "select count(*), min(recnum), max(recnum) from per_results");
  const long long count = integer_field(field_text(range[0][0]), "count(*)");
  if (count == 0) return;
  if (integer_field(field_text(range[0][1]), "min(recnum)") == 1 &&
      integer_field(field_text(range[0][2]), "max(recnum)") == count) {
    return;
  }
  exec_statement(query, "set @per_results_recnum = 0");
  exec_statement(query,
                 "update per_results set recnum = (@per_results_recnum := @per_results_recnum + "
                 "1) order by recnum");
}

// Persons named in the warning, at most, for each reason; beyond this only their count is given.
constexpr long long kPersonsNamed = 10;

TableCopy races_copy(const TableNames& in) {
  TableCopy c;
  c.select = "select " + select_list(input_tables::kRaces) + " from " + in("races");
  c.select_error = "No races found in input database. Module failed. ";
  c.select_error_shows_server = false;
  c.none_message = "No races found in input inhalation database. ";
  c.insert_head = "insert into Races (RaceID, RaceDesc, ShortDesc) values ";
  c.insert_error = "Error writing Races table to output database. ";
  c.fields = {F::kInteger, F::kText, F::kText};
  c.texts = {{"Races", "RaceDesc", in("races"), "RaceDesc"},
             {"Races", "ShortDesc", in("races"), "ShortDesc"}};
  return c;
}

TableCopy sectors_copy(const TableNames& in, bool ombrel) {
  TableCopy c;
  c.select = ombrel ? "select hsectid, sectorname from " + in("sectors")
                    : "select " + select_list(input_tables::kHsectTable) + " from " +
                          in("hsectTable");
  c.select_error = ombrel ? "Error reading sectors from input Ombrel database; "
                          : "Error reading sectors from input PONDREL database; ";
  c.insert_head = kInsertSectors;
  c.insert_error = "Error writing to sectors table; ";
  c.fields = {F::kInteger, F::kText};
  c.texts = {ombrel ? CopiedText{"sectors", "sectorName", in("sectors"), "sectorname"}
                    : CopiedText{"sectors", "sectorName", in("hsectTable"), "hsectString"}};
  return c;
}

TableCopy source_types_copy(const TableNames& in, bool ombrel) {
  TableCopy c;
  c.create = ombrel ? "create table SourceTypes (SourceTypeID smallint unsigned not null, "
                      "SourceTypeName varchar(80), primary key (SourceTypeID) )"
                    : "create table SourceTypes (SourceTypeID tinyint unsigned not null, "
                      "SourceTypeName varchar(100), primary key (SourceTypeID) )";
  c.create_error = "Error creating SourceTypes table in output database; ";
  c.select = "select " +
             select_list(ombrel ? input_tables::kOmbrelSourceTypes
                                : input_tables::kPondrelSourceTypes) +
             " from " + in("SourceTypes");
  c.select_error = "Error reading source types from input database. ";
  c.none_message = "No source types found in input database. ";
  c.none_fails = true;
  c.insert_head = kInsertSourceTypes;
  c.insert_error = "Error writing SourceTypes table to output database. ";
  c.fields = {F::kInteger, F::kText};
  c.texts = {{"SourceTypes", "SourceTypeName", in("SourceTypes"),
              ombrel ? "SourceTypeName" : "SourceType_name"}};
  return c;
}

TableCopy counties_copy(const TableNames& in) {
  TableCopy c;
  c.create = "create table counties (county_id mediumint unsigned not null, county_name "
             "varchar(75), state_id tinyint unsigned not null, urban_rural_id tinyint unsigned "
             "not null, primary key (county_id), key state (state_id) )";
  c.create_error = "Error creating counties table in output database; ";
  c.select = "select " + select_list(input_tables::kCounties) + " from " + in("counties");
  c.select_error = "Error reading counties from input database. ";
  c.none_message = "No counties found in input database. ";
  c.none_fails = true;
  c.insert_head = "insert into counties (county_id, county_name, state_id, urban_rural_id) values ";
  c.insert_error = "Error writing counties table to output database. ";
  c.fields = {F::kInteger, F::kText, F::kInteger, F::kInteger};
  c.texts = {{"counties", "county_name", in("counties"), "county_name"}};
  return c;
}

TableCopy states_copy(const TableNames& in) {
  TableCopy c;
  c.create = "create table states (state_id tinyint unsigned not null, state_name varchar(75), "
             "primary key (state_id) )";
  c.create_error = "Error creating states table in output database; ";
  c.select = "select " + select_list(input_tables::kStates) + " from " + in("states");
  c.select_error = "Error reading states from input database. ";
  c.none_message = "No states found in input database. ";
  c.none_fails = true;
  c.insert_head = "insert into states (state_id, state_name) values ";
  c.insert_error = "Error writing states table to output database. ";
  c.fields = {F::kInteger, F::kText};
  c.texts = {{"states", "state_name", in("states"), "state_name"}};
  return c;
}

TableCopy facilities_copy(const TableNames& in) {
  TableCopy c;
  c.create = "create table Facilities (FacilityID smallint unsigned not null, FacilityName "
             "varchar(80), LocationDescription varchar(120), Latitude float, Longitude float, "
             "StudyAreaID smallint unsigned, primary key (FacilityID), key StudyArea "
             "(StudyAreaID) )";
  c.create_error = "Error creating Facilities table in output database; ";
  c.select = "select " + select_list(input_tables::kFacilities) + " from " + in("Facilities");
  c.select_error = "Error reading facilities from input database. ";
  c.none_message = "No facilities found in input database. ";
  c.none_fails = true;
  c.insert_head = "insert into Facilities (FacilityID, FacilityName, "
                  "LocationDescription, Latitude, Longitude, StudyAreaID) values ";
  c.insert_error = "Error writing Facilities table to output database. ";
  c.fields = {F::kInteger, F::kText, F::kText, F::kReal, F::kReal, F::kIntegerOrNull};
  c.texts = {{"Facilities", "FacilityName", in("Facilities"), "FacilityName"},
             {"Facilities", "LocationDescription", in("Facilities"), "LocationDescription"}};
  return c;
}

TableCopy study_areas_copy(const TableNames& in) {
  TableCopy c;
  c.create = "create table StudyAreas (StudyAreaID smallint unsigned not null, StudyAreaName "
             "varchar(80), LocationDescription varchar(120), primary key (StudyAreaID) )";
  c.create_error = "Error creating StudyAreas table in output database; ";
  c.select = "select " + select_list(input_tables::kStudyAreas) + " from " + in("StudyAreas");
  c.select_error = "Error reading study areas from input database. ";
  c.none_message = "No study areas found in input database. ";
  c.none_fails = true;
  c.insert_head =
      "insert into StudyAreas (StudyAreaID, StudyAreaName, LocationDescription) values ";
  c.insert_error = "Error writing StudyAreas table to output database. ";
  c.fields = {F::kInteger, F::kText, F::kText};
  c.texts = {{"StudyAreas", "StudyAreaName", in("StudyAreas"), "StudyAreaName"},
             {"StudyAreas", "LocationDescription", in("StudyAreas"), "LocationDescription"}};
  return c;
}

}  // namespace

// ---- chemicals and their toxicity values ----

int MicroChemical::read_benchmark(mysqlpp::Connection& chem_props, const std::string& table,
                                  const std::string& cas) {
  mysqlpp::StoreQueryResult result;
  try {
    require_connected(chem_props);
    result = store_statement(chem_props, "Select " +
                                             select_list(input_tables::kInhalationBenchmarks) +
                                             " from " + table +
                                             " where CAS = " + sql_quote(chem_props, cas));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error selecting health benchmark for CAS = " << cas << ". " << e.what()
              << std::endl;
    return 1;
  }
  if (result.num_rows() == 0) {
    std::cerr << "Error selecting health benchmark for CAS = " << cas << std::endl;
    CAS = cas;
    return 0;
  }
  const mysqlpp::Row& row = result[0];
  // Toxicity tables say "this chemical has no such benchmark" with NULL: it counts as 0, no value,
  // as in the ingestion run. Text that is not a number is still an error.
  const auto toxicity_value = [](FieldText field, const char* column) {
    return field ? static_cast<float>(real_field(field, column)) : 0.0f;
  };
  try {
    URF = toxicity_value(field_text(row[0]), "ChemURF");
    RfC = toxicity_value(field_text(row[1]), "ChemRFC");
  } catch (const FieldError& e) {
    std::cerr << "Error selecting health benchmark for CAS = " << cas << ". " << e.what()
              << std::endl;
    return 1;
  }
  CAS = cas;
  const FieldText name = field_text(row[2]);
  ChemName = name ? std::string(*name) : std::string();
  return 0;
}

int MicroChemical::write_name(mysqlpp::Connection& output, long long chemical_num) const {
  try {
    require_connected(output);
    exec_statement(output, "Update chemicals set ChemName = " + sql_quote(output, ChemName) +
                               " where chemical_num = " + std::to_string(chemical_num));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure writing name to output microenvironment risk results database for "
                 "chemical "
              << chemical_num << ". " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int MicroRisk::load_chemicals(mysqlpp::Connection& input, mysqlpp::Connection& output,
                              mysqlpp::Connection& chem_props) {
  mysqlpp::StoreQueryResult result;
  try {
    require_connected(input);
    result = store_statement(input, "Select " + select_list(input_tables::kChemicals) + " from " +
                                        input_tables_("chemicals"));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error selecting chemical list from inhalation database." << e.what() << std::endl;
    return 1;
  }
  try {
    widen_chemicals(output, input, input_tables_("chemicals"), chem_props,
                    chem_tables_("HHBenchmark"));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing chemical to inhalation results database." << e.what() << std::endl;
    return 1;
  }
  for (const mysqlpp::Row& row : result) {
    long long n = 0;
    try {
      n = integer_field(field_text(row["chemical_num"]), "chemical_num");
    } catch (const std::exception& e) {  // a missing column raises the wrapper's own exception
      std::cerr << "Error selecting chemical list from inhalation database." << e.what()
                << std::endl;
      return 1;
    }
    if (n >= kChemicalSlots) {
      std::cerr << "Too many chemicals." << std::endl;
      continue;
    }
    if (n < 0) {
      std::cerr << "Chemical number " << n << " is below 0; the chemical is skipped." << std::endl;
      continue;
    }
    MicroChemical& entry = chemicals_[static_cast<std::size_t>(n)];
    std::string cas;
    try {
      const FieldText cas_field = field_text(row["CAS"]);
      if (cas_field) cas = std::string(*cas_field);
      // A NULL CAS number stays NULL, which the not-null column refuses with the server's text.
      exec_statement(output, "insert into chemicals set chemical_num= " + std::to_string(n) +
                                 ", CAS=" + (cas_field ? sql_quote(output, cas) : "NULL"));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error writing chemical to inhalation results database." << e.what()
                << std::endl;
      return 1;
    }
    if (int status = entry.read_benchmark(chem_props, chem_tables_("HHBenchmark"), cas);
        status != 0) {
      return status;
    }
    if (int status = entry.write_name(output, n); status != 0) return status;
    ++count_;
  }
  return 0;
}

// ---- reference tables and per_results ----

int MicroRisk::count_left_out_records(mysqlpp::Connection& input) {
  left_out_warning_.clear();
  const char* const failure = "Error counting the exposure records left out of per_results; ";
  struct Reason {
    const char* text;  // what the warning says of the records
    long long records = 0;
    long long persons = 0;
    std::string named;  // the persons' numbers, when few
  };
  Reason reasons[2] = {{"whose person is not in persons", 0, 0, ""},
                       {"whose person's home sector is not in sectors", 0, 0, ""}};
  long long total = 0;
  try {
    mysqlpp::Query query = input.query();
    // One pass over the records (10^5 - 10^8), each looking up its person and home sector by
    // their keys; the rarer pieces below are read only when something was left out.
    const mysqlpp::StoreQueryResult counts = store_statement(
        query, "select not " + person_exists(input_tables_) +
                   ", count(*), count(distinct r.personID) + max(r.personID is null)" +
                   left_out(input_tables_) + " group by 1");
    for (const mysqlpp::Row& row : counts) {
      Reason& r = reasons[integer_field(field_text(row[0]), "reason") == 1 ? 0 : 1];
      r.records = integer_field(field_text(row[1]), "count(*)");
      r.persons = integer_field(field_text(row[2]), "count(distinct personID)");
    }
    if (reasons[0].records == 0 && reasons[1].records == 0) return 0;
    const mysqlpp::StoreQueryResult all =
        store_statement(query, "select count(*) from " + input_tables_("results"));
    total = integer_field(field_text(all[0][0]), "count(*)");
    for (int i = 0; i < 2; ++i) {
      Reason& r = reasons[i];
      if (r.records == 0 || r.persons > kPersonsNamed) continue;
      const mysqlpp::StoreQueryResult persons = store_statement(
          query, "select distinct r.personID" + left_out(input_tables_) + " and " +
                     (i == 0 ? "not " : "") + person_exists(input_tables_) +
                     " order by r.personID");
      for (const mysqlpp::Row& row : persons) {
        const FieldText person = field_text(row[0]);
        r.named += (r.named.empty() ? "" : ", ") + (person ? std::string(*person) : "NULL");
      }
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  } catch (const FieldError& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  }
  std::string text = "Warning: " + std::to_string(reasons[0].records + reasons[1].records) +
                     " of " + std::to_string(total) +
                     " exposure records in results are left out of per_results and get no risk "
                     "rows: ";
  bool first = true;
  for (const Reason& r : reasons) {
    if (r.records == 0) continue;
    text += std::string(first ? "" : " and ") + std::to_string(r.records) + " " + r.text + " (" +
            (r.persons > kPersonsNamed
                 ? std::to_string(r.persons) + " persons"
                 : std::string(r.persons == 1 ? "person " : "persons ") + r.named) +
            ")";
    first = false;
  }
  left_out_warning_ = text + ".";
  return 0;
}

int MicroRisk::build_per_results(mysqlpp::Connection& input) {
  mysqlpp::Query query = input.query();
  // The driver dropped per_results with the results databases; this drop finds it only when
  // another session made it since.
  try {
    exec_statement(query, "drop table if exists per_results");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error dropping per_results table in input database. " << e.what() << std::endl;
    return 1;
  }
  try {
    exec_statement(query, "drop index idx_person on " + input_tables_("results"));
  } catch (const mysqlpp::BadQuery& e) {
    // The index is absent on a database that no earlier run prepared. Any other failure leaves
    // the index as it is, which serves the run as well as a new one.
    if (e.errnum() != ER_CANT_DROP_FIELD_OR_KEY) {
      std::cerr << "Error dropping index idx_person of results table in input database. "
                << e.what() << std::endl;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error dropping index idx_person of results table in input database. " << e.what()
              << std::endl;
  }
  try {
    exec_statement(query, kCreatePerResults);
    widen_for_copy(input, input, {"per_results", "gender", input_tables_("persons"), "gender"});
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating per_results table in input database. " << e.what() << std::endl;
    return 1;
  }
  try {
    exec_statement(query,
                   "create index idx_person on " + input_tables_("results") + " (personID)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating new index on results table in input database. " << e.what()
              << std::endl;
  }
  try {
    exec_statement(query, fill_per_results(input_tables_));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error merging persons, results into per_results table in input database. "
              << e.what() << std::endl;
    return 1;
  }
  try {
    number_per_results(query);
  } catch (const std::exception& e) {
    std::cerr << "Error numbering the records of per_results table in input database. "
              << e.what() << std::endl;
    return 1;
  }
  if (int status = count_left_out_records(input); status != 0) return status;
  try {
    exec_statement(query,
                   "create index idx_person on per_results "
                   "(StudyAreaID, FacilityID, SourceTypeID, person)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating index on per_results table in input database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

int MicroRisk::copy_reference_tables(mysqlpp::Connection& input, mysqlpp::Connection& output) {
  const TableNames& in = input_tables_;
  if (int status = copy_table(input, output, races_copy(in)); status != 0) return status;
  try {
    require_connected(output);
    exec_statement(output, kCreateSectors);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating sectors table in output database; " << e.what() << std::endl;
    return 1;
  }
  if (!ombrel_) {
    for (const TableCopy& copy : {sectors_copy(in, false), source_types_copy(in, false),
                                  counties_copy(in), states_copy(in)}) {
      if (int status = copy_table(input, output, copy); status != 0) return status;
    }
    return 0;
  }
  try {
    require_connected(input);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating per_results table in input database. " << e.what() << std::endl;
    return 1;
  }
  if (int status = build_per_results(input); status != 0) return status;
  for (const TableCopy& copy : {sectors_copy(in, true), source_types_copy(in, true),
                                facilities_copy(in), study_areas_copy(in)}) {
    if (int status = copy_table(input, output, copy); status != 0) return status;
  }
  return 0;
}

int MicroRisk::setup(mysqlpp::Connection& input, mysqlpp::Connection& output,
                     mysqlpp::Connection& chem_props) {
  ombrel_ = false;
  std::string model;
  try {
    require_connected(output);
  } catch (const mysqlpp::Exception&) {
    std::cerr << "Error retrieving value from control file for micro model" << std::endl;
    return 1;
  }
  mysqlpp::Query control = output.query();
  if (read_control_string(control, risk_keys::kMicroModel, model) != 0) return 1;
  if (model == "ombrel") {
    ombrel_ = true;
  } else if (model != "pondrel") {
    std::cerr << "Need to specify exposure model as 'pondrel' or 'ombrel' in control file. "
              << std::endl;
    return 1;
  }
  if (int status = load_chemicals(input, output, chem_props); status != 0) return status;
  return copy_reference_tables(input, output);
}

}  // namespace quav
