// Calculation of the inhalation run: the risk tables filled from the exposure records, their
// indexes and units, and the purge of chemicals without results.
#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "db_connect.h"
#include "field_readers.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "micro_risk.h"
#include "micro_tables.h"
#include "risk_writer.h"
#include "sql_text.h"

namespace quav {

namespace {

// Both factors are single-precision values, as the risk formulas take them.
constexpr float kCancerFactor = static_cast<float>(1.0 / 70.0);
// Applied after dividing by RfC, so an exposure of 4 and an RfC of 0.02 give 200 * 0.001 = 0.2.
constexpr float kHazardFactor = 0.001f;

// The writer is given a chance to move its loads on every this many records: often enough that a
// stretch is sent while the next one is read, seldom enough to cost nothing.
constexpr long long kPumpEvery = 64;

// The record number is appended to this text; gaps in the records are noted with the same text and
// no reason.
const char* const kReadError = "Error reading microenvironment concentration record # ";

// ---- layouts of the two exposure models ----

// A column of a risk row filled from a column of the exposure record.
struct RiskColumn {
  int source;          // position in the record's select
  const char* input;   // the record's column, named in messages
  bool nullable;       // a NULL is stored as NULL rather than refused
};

// There is one layout per exposure model, and ombrel_ chooses between them. Every position below
// indexes the fields of select_columns, with recnum at 0.
struct RecordLayout {
  const char* records_table;  // as README.md names it; the input's own spelling is looked up
  const char* range_error;
  const char* select_columns;  // recnum first, then the record's fields
  // The chemical number is at position 3 in both selects; AvgExp is at 6 in the Ombrel select and
  // at 10 in the Pondrel select.
  int chemical;
  int exposure;
  // The order of these columns is their order in risk_columns, not in the select. So
  // risk_timestep, filling year_num, comes before hsect even though hsect is read first.
  std::vector<RiskColumn> columns;  // between p_recnum and chemical_num
  const char* risk_columns;  // of both risk tables, in the order of their layout
  const char* create_cancer;
  const char* create_noncancer;
  const char* model_row;
  const char* model_row_error;
  // person on cancer_risk, person on noncancer_risk, geo on cancer_risk, geo on noncancer_risk
  const char* index[4];
};

// The Ombrel select reads recnum, RunID, person, chemical_num, hsect, risk_timestep and AvgExp at
// positions 0 to 6, and its three source identifiers at 7 to 9. Only those three identifiers may
// be NULL.
const RecordLayout kOmbrel = {
    "per_results",
    "Error reading number of records from per_results; ",
    "recnum, RunID, person, chemical_num, hsect, risk_timestep, AvgExp, StudyAreaID, FacilityID, "
    "SourceTypeID",
    3,
    6,
    {{1, "RunID", false},
     {2, "person", false},
     {5, "risk_timestep", false},
     {4, "hsect", false},
     {7, "StudyAreaID", true},
     {8, "FacilityID", true},
     {9, "SourceTypeID", true}},
    "(recnum, p_recnum, run_id, person_num, year_num, hsect, StudyAreaID, FacilityID, "
    "SourceTypeID, chemical_num, risk_value)",
    "create table cancer_risk (recnum int not null auto_increment, p_recnum int not null, run_id "
    "int not null, person_num int unsigned not null, year_num smallint unsigned not null, hsect "
    "int unsigned not null, StudyAreaID smallint unsigned, FacilityID smallint unsigned, "
    "SourceTypeID smallint unsigned, chemical_num smallint unsigned not null, risk_value float not "
    "null, primary key (recnum))",
    "create table noncancer_risk (recnum int not null auto_increment, p_recnum int not null, "
    "run_id int not null, person_num int unsigned not null, year_num smallint unsigned not null, "
    "hsect int unsigned not null, StudyAreaID smallint unsigned, FacilityID smallint unsigned, "
    "SourceTypeID smallint unsigned, chemical_num smallint unsigned not null, risk_value float not "
    "null, primary key (recnum))",
    "insert into control values('model name', 'ombrel')",
    "Error writing 'ombrel' into control table. ",
    {"create index person on cancer_risk (person_num, year_num)",
     "create index person on noncancer_risk (person_num, year_num)",
     "create index geo on cancer_risk (year_num, StudyAreaID, FacilityID, SourceTypeID, "
     "person_num)",
     "create index geo on noncancer_risk (year_num, StudyAreaID, FacilityID, SourceTypeID, "
     "person_num)"},
};

// The Pondrel select puts demo_grp last, at position 11, yet its column comes third here because
// demo_grp follows person_num in the risk tables. Only SourceTypeID may be NULL.
const RecordLayout kPondrel = {
    "persons",
    "Error reading number of records from persons; ",
    "recnum, RunID, person, chemical_num, hsect, state_id, county_id, urban_rural_id, "
    "SourceTypeID, risk_timestep, AvgExp, demo_grp",
    3,
    10,
    {{1, "RunID", false},
     {2, "person", false},
     {11, "demo_grp", false},
     {9, "risk_timestep", false},
     {4, "hsect", false},
     {5, "state_id", false},
     {6, "county_id", false},
     {7, "urban_rural_id", false},
     {8, "SourceTypeID", true}},
    "(recnum, p_recnum, run_id, person_num, demo_grp, year_num, hsect, state_id, county_id, "
    "urban_rural_id, SourceTypeID, chemical_num, risk_value)",
    "create table cancer_risk (recnum int not null auto_increment, p_recnum int not null, run_id "
    "int not null, person_num int unsigned not null, demo_grp tinyint not null, year_num smallint "
    "unsigned not null, hsect int unsigned not null, state_id tinyint not null, county_id "
    "mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint unsigned, "
    "chemical_num smallint unsigned not null, risk_value float not null, primary key (recnum))",
    "create table noncancer_risk (recnum int not null auto_increment, p_recnum int not null, "
    "run_id int not null, person_num int unsigned not null, demo_grp tinyint not null, year_num "
    "smallint unsigned not null, hsect int unsigned not null, state_id tinyint not null, "
    "county_id mediumint not null, urban_rural_id tinyint not null, SourceTypeID tinyint "
    "unsigned, chemical_num smallint unsigned not null, risk_value float not null, primary key "
    "(recnum))",
    "insert into control values('model name', 'pondrel')",
    "Error writing 'pondrel' into control table. ",
    {"create index person on cancer_risk (year_num, person_num, SourceTypeID)",
     "create index person on noncancer_risk (year_num, person_num, SourceTypeID)",
     "create index geo on cancer_risk (year_num, state_id, county_id, demo_grp, person_num)",
     "create index geo on noncancer_risk (year_num, state_id, county_id, demo_grp, person_num)"},
};

// The order is the same as RecordLayout::index, so finish() can print the text that belongs to the
// index that failed.
const char* const kIndexErrors[4] = {
    "Error creating index on cancer_risk table; ",
    "Error creating index on noncancer_risk table; ",
    "Error creating index on cancer_risk table in microenvironment output database. ",
    "Error creating index on noncancer_risk table in microenvironment output database. ",
};

// Only the Pondrel run creates and fills this table; calc_risk skips it for Ombrel.
const char* const kCreateDemoGroups =
    "create table demo_grp (demo_grp tinyint not null, gender char(1) not null, RaceID tinyint not "
    "null, agebin tinyint not null, primary key (demo_grp), key genrace (gender, RaceID), key "
    "racegen (RaceID, gender) )";

TableCopy demo_groups_copy(const TableNames& in) {
  TableCopy c;
  // in() gives the table's name as the input database spells it.
  c.select = "select " + select_list(input_tables::kDemoGroups) + " from " + in("demo_grp");
  c.select_error = "Error reading demographic groups from PONDREL database; ";
  c.insert_head = "insert into demo_grp (demo_grp, gender, RaceID, agebin) values ";
  c.insert_error = "Error saving demographic groups to risk results database; ";
  c.fields = {CopiedField::kInteger, CopiedField::kText, CopiedField::kInteger,
              CopiedField::kInteger};
  // Two indexes of the table lead with the gender.
  c.texts = {{"demo_grp", "gender", in("demo_grp"), "gender", true}};
  return c;
}

// ---- the calculation ----

// A record the run cannot go past; the text is the whole message.
class RecordFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Risk value of a row, as six significant digits; a value that is not finite fails the record.
std::string risk_text(float value, const char* table, long long record) {
  // A non-finite value can come from a huge exposure or factor that overflows the float. The throw
  // ends the whole pass through RecordPass::read's handler, not just this row.
  if (!std::isfinite(value)) {
    throw RecordFailure("Error writing to output microenvironment database for " +
                        std::string(table) + ". The value of record # " + std::to_string(record) +
                        " is not a finite number.");
  }
  return sql_real(value);
}

// Reads the records of one range in order and passes them to the writer.
class RecordPass {
 public:
  // `records` is the layout's records table as the input database spells it.
  RecordPass(const MicroRisk& run, const RecordLayout& layout, const std::string& records,
             RiskWriter& writer)
      : run_(run), layout_(layout), records_(records), writer_(writer) {}

  // Returns 0, or 1 after the message of the first failure.
  int read(mysqlpp::Connection& input, long long first, long long last) {
    // expected is the next record number the pass should meet; any number it skips over becomes a
    // noted gap.
    long long expected = first;
    try {
      mysqlpp::Query query = input.query();
      mysqlpp::UseQueryResult stream = use_statement(
          query, "select " + std::string(layout_.select_columns) + " from " + records_ +
                     " where recnum between " + std::to_string(first) +
                     " and " + std::to_string(last) + " order by recnum");
      while (MYSQL_ROW row = stream.fetch_raw_row()) {
        const unsigned long* lengths = stream.fetch_lengths();
        const long long record = integer_field(field_text(row[0], lengths[0]), "recnum");
        // A record number held by more than one row is one record: its first row.
        if (record < expected) continue;
        // Each missing number gets its own note. With expected at 5 and record 8, records 5, 6 and
        // 7 are noted and expected becomes 9.
        for (; expected < record; ++expected) {
          if (note_gap(expected) != 0) return 1;
        }
        expected = record + 1;
        add_record(record, row, lengths);
        // A full writer is written out at once. Otherwise loads are moved on whenever the record
        // number is a multiple of 64, which depends on the numbers and not on how many rows have
        // been read.
        if (writer_.full()) {
          if (writer_.write() != 0) return 1;
        } else if (record % kPumpEvery == 0) {
          writer_.pump();
        }
      }
      // fetch_raw_row returns null both at the end and on an error, so the connection's error
      // number tells the two apart.
      if (input.errnum() != 0) throw mysqlpp::BadQuery(input.error(), input.errnum());
    } catch (const mysqlpp::Exception& e) {
      // Here expected is the record that was being fetched. A field error raised in add_record
      // comes after expected has moved past the record, hence expected - 1 below.
      return fail(kReadError + std::to_string(expected) + "; " + e.what());
    } catch (const FieldError& e) {
      return fail(kReadError + std::to_string(expected - 1) + "; " + e.what());
    } catch (const RecordFailure& e) {
      return fail(e.what());
    }
    // Numbers after the last row read, up to max(recnum), are gaps as well.
    for (; expected <= last; ++expected) {
      if (note_gap(expected) != 0) return 1;
    }
    // finish() writes out what is still held, and its status is the pass's result.
    return writer_.finish();
  }

 private:
  int note_gap(long long record) {
    writer_.note(record, kReadError + std::to_string(record));
    // A note counts toward the writer being full, so it can cause a write just as a row can.
    return writer_.full() ? writer_.write() : 0;
  }

  int fail(const std::string& message) {
    // Finishing first writes out the rows and notes of earlier records, so their messages come
    // before this one. If finishing fails, its own message stands instead.
    if (writer_.finish() != 0) return 1;  // a row before this record failed first
    std::cerr << message << std::endl;
    return 1;
  }

  void add_record(long long record, MYSQL_ROW row, const unsigned long* lengths) {
    const auto field = [&](int i) { return field_text(row[i], lengths[i]); };
    const long long chemical_num = integer_field(field(layout_.chemical), "chemical_num");
    const MicroChemical* chemical = run_.chemical(chemical_num);
    if (chemical == nullptr) {
      // An unknown chemical is noted once per pass; later records with the same number are skipped
      // without a note.
      if (unknown_chemicals_.insert(chemical_num).second) {
        writer_.note(record, "Chemical number " + std::to_string(chemical_num) + " of record # " +
                                 std::to_string(record) +
                                 " has no entry (0 to 199); its records get no risk rows.");
      }
      return;
    }
    // The negated comparisons also skip factors that are NaN. A chemical gets a cancer row only
    // for a positive URF, and a noncancer row only for a positive RfC.
    if (!(chemical->URF > 0) && !(chemical->RfC > 0)) return;

    // The prefix is the shared part of both risk rows, from the record number through
    // chemical_num; only the value after the last comma differs.
    std::string prefix;
    append_integer(prefix, record);
    for (const RiskColumn& column : layout_.columns) {
      prefix += ',';
      const FieldText value = field(column.source);
      if (!value && column.nullable) {
        prefix += kNullValue;
      } else {
        append_integer(prefix, integer_field(value, column.input));
      }
    }
    prefix += ',';
    append_integer(prefix, chemical_num);
    prefix += ',';
    const float exposure = static_cast<float>(real_field(field(layout_.exposure), "AvgExp"));

    if (chemical->URF > 0) {
      // The product is taken in double and rounded to float once. A URF of 2e-6 and an exposure of
      // 7 give 2e-6 * 7 / 70 = 2e-7.
      const float risk = static_cast<float>(static_cast<double>(chemical->URF) *
                                            static_cast<double>(exposure) *
                                            static_cast<double>(kCancerFactor));
      writer_.add(RiskTable::kCancer, record, prefix + risk_text(risk, "cancer_risk", record));
    }
    if (chemical->RfC > 0) {
      const float quotient =
          static_cast<float>((static_cast<double>(exposure) / static_cast<double>(chemical->RfC)) *
                             static_cast<double>(kHazardFactor));
      writer_.add(RiskTable::kNoncancer, record,
                  prefix + risk_text(quotient, "noncancer_risk", record));
    }
  }

  const MicroRisk& run_;
  const RecordLayout& layout_;
  const std::string& records_;
  RiskWriter& writer_;
  // Holds the chemical numbers already noted as unknown, so each is noted only once.
  std::set<long long> unknown_chemicals_;
};

}  // namespace

int MicroRisk::calc_risk(mysqlpp::Connection& input, mysqlpp::Connection& output) {
  const RecordLayout& layout = ombrel_ ? kOmbrel : kPondrel;
  {
    struct Create {
      const char* statement;
      const char* table;
    };
    const Create creates[] = {{layout.create_cancer, "cancer_risk"},
                              {layout.create_noncancer, "noncancer_risk"},
                              {ombrel_ ? nullptr : kCreateDemoGroups, "demo_grp"}};
    for (const Create& c : creates) {
      if (c.statement == nullptr) continue;
      try {
        require_connected(output);
        exec_statement(output, c.statement);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error creating " << c.table << " table in output database; " << e.what()
                  << std::endl;
        return 1;
      }
    }
  }
  if (!ombrel_) {
    // The demographic groups are copied before any records are read, and a failed copy ends the
    // run with copy_table's status.
    if (int status = copy_table(input, output, demo_groups_copy(input_tables_)); status != 0) {
      return status;
    }
  }

  // per_results is the run's own table, made with that name; persons is the Pondrel model's.
  const std::string records =
      ombrel_ ? std::string(layout.records_table) : input_tables_(layout.records_table);
  long long first = 0;
  long long last = 0;
  try {
    require_connected(input);
    const mysqlpp::StoreQueryResult range =
        store_statement(input, "select min(recnum), max(recnum) from " + records);
    // min() over an empty table still returns one row, with NULL in it, so the NULL is the sign
    // that the table is empty.
    if (range.num_rows() == 0 || range[0][0].is_null()) {
      std::cerr << layout.range_error << "the table holds no records." << std::endl;
      return 1;
    }
    first = integer_field(field_text(range[0][0]), "min(recnum)");
    last = integer_field(field_text(range[0][1]), "max(recnum)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << layout.range_error << e.what() << std::endl;
    return 1;
  } catch (const FieldError& e) {
    std::cerr << layout.range_error << e.what() << std::endl;
    return 1;
  }

  RiskWriter writer(output, layout.risk_columns);
  try {
    writer.open_loads(credentials_, attached_database(output));
  } catch (const mysqlpp::Exception&) {
    // Without loading connections the rows go by statements on the run's own connection.
  }
  // The pass keeps references to layout, records and writer, all of which outlive it in this
  // scope.
  RecordPass pass(*this, layout, records, writer);
  return pass.read(input, first, last);
}

int MicroRisk::finish(mysqlpp::Connection& output) {
  const RecordLayout& layout = ombrel_ ? kOmbrel : kPondrel;
  try {
    require_connected(output);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kIndexErrors[0] << e.what() << std::endl;
    return 1;
  }
  mysqlpp::Query query = output.query();
  // The four indexes are created in the order of kIndexErrors, and the first failure stops the
  // rest.
  for (int i = 0; i < 4; ++i) {
    try {
      exec_statement(query, layout.index[i]);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << kIndexErrors[i] << e.what() << std::endl;
      return 1;
    }
  }
  try {
    exec_statement(query, layout.model_row);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << layout.model_row_error << e.what() << std::endl;
    return 1;
  }
  struct Units {
    const char* count;
    const char* count_error;
    const char* insert;
    const char* insert_error;
  };
  const Units units[] = {
      {"select count(*) from cancer_risk",
       "Error reading number of records in cancer_risk output database. ",
       "insert into OutputUnits values('cancer_risk', 'CR per year exposure')",
       "Error writing cancer risk units into OutputUnits table. "},
      {"select count(*) from noncancer_risk",
       "Error reading number of records in noncancer_risk output database. ",
       "insert into OutputUnits values('noncancer_risk', 'chronic HQ per yr exposure')",
       "Error writing noncancer risk units into OutputUnits table. "},
  };
  for (const Units& u : units) {
    long long rows = 0;
    try {
      const mysqlpp::StoreQueryResult result = store_statement(query, u.count);
      rows = integer_field(field_text(result[0][0]), "count(*)");
    } catch (const std::exception& e) {
      std::cerr << u.count_error << e.what() << std::endl;
      return 1;
    }
    // An empty risk table gets no row in OutputUnits.
    if (rows == 0) continue;
    try {
      exec_statement(query, u.insert);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << u.insert_error << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

int MicroRisk::purge_chemicals(mysqlpp::Connection& output) {
  mysqlpp::StoreQueryResult without_results;
  try {
    require_connected(output);
    // temp holds each chemical number that has at least one cancer or noncancer row; the union
    // removes duplicates, so the primary key can hold.
    exec_statement(output,
                   "create table temp (primary key(chemical_num)) "
                   "(select distinct r.chemical_num from cancer_risk r) "
                   "union (select distinct n.chemical_num from noncancer_risk n)");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating table of chemical numbers with results. " << e.what() << std::endl;
    return 1;
  }
  try {
    // The left join keeps chemicals that have no match in temp, which means chemicals with no risk
    // rows at all.
    without_results = store_statement(output,
                                      "select c.chemical_num from chemicals c "
                                      "left join temp t on c.chemical_num = t.chemical_num "
                                      "where t.chemical_num is null");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error getting list of chemicals without results. " << e.what() << std::endl;
    return 1;
  }
  int status = 0;
  mysqlpp::Query query = output.query();
  for (const mysqlpp::Row& row : without_results) {
    // chemical_num is the not-null key of `chemicals`, so it always holds a number.
    const long long n = integer_field(field_text(row[0]), "chemical_num");
    // A failed delete is reported and the loop goes on; the run's status then becomes 1.
    try {
      exec_statement(query,
                     "delete from chemicals where chemicals.chemical_num = " + std::to_string(n));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error deleting chemical number " << n << "; " << e.what() << std::endl;
      status = 1;
    }
  }
  return status;
}

}  // namespace quav
