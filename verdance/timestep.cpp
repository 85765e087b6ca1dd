// Which time steps of the Cudral results a benchmark is compared against: the selection of the
// benchmark's type in tblER_Timesteps, and the time-series query it makes.
#include "timestep.h"

#include <strings.h>

#include <iostream>

#include "batch_insert.h"
#include "field_readers.h"
#include "input_tables.h"
#include "sql_template.h"
#include "sql_text.h"
#include "trace.h"

namespace verdance {

namespace {

// The Cudral tables of every series query, as the database spells them, with their aliases: the
// first "%s" of each query's template.
std::string SeriesTables() {
  // Joins the three table names into one FROM list with the aliases r, v and c, which the
  // conditions of every series query below refer to.
  return g_inputTables.cudral("Results") + " r, " + g_inputTables.cudral("Variables") + " v, " +
         g_inputTables.cudral("Chemicals") + " c";
}

}  // namespace

// Reads the row with the table's declared output columns and fills the fields from it. Only a
// recognized TimeStepType word sets timeStepType and returns true.
bool CTimestep::Read(CDBObject& db, const std::string& abbrevBM) {
  const std::string statement =
      FillTemplate("select %s from %s where AbbrevBM=%s",
                   {DeclaredColumns(kErOutputReads, "tblER_Timesteps"),
                    g_inputTables.output("tblER_Timesteps"), db.Quoted(abbrevBM)});
  if (!db.RunQuery(statement)) return false;
  // Both zero rows (an unknown abbreviation) and several rows fail, so the selection is never
  // taken from an arbitrary one of several rows.
  if (db.Result().num_rows() != 1) {
    std::cerr << "Error:  Error reading Timestep - no records or multiple records returned.\n"
              << "Query: '" << statement << "'" << std::endl;
    return false;
  }
  const RowFields row(db.Result(), 0, statement);
  std::string type;
  // The reads are chained with ||, so they stop at the first column RowFields cannot supply, and
  // the whole read fails.
  if (!row.Text("BeginTimeStep", BeginTimeStep) || !row.Text("EndTimeStep", EndTimeStep) ||
      !row.Int("Duration", Duration) || !row.Text("TimeBasis", TimeBasis) ||
      !row.Text("TimeStepType", type)) {
    return false;
  }
  // The word is matched without regard to case: "Selected" or "MAX" give kSelected or kMax.
  // timeStepType is assigned only on a match, so an unrecognized word leaves its earlier value.
  static const std::pair<const char*, int> kTypes[] = {
      {"all", kAll}, {"selected", kSelected}, {"max", kMax}, {"last", kLast}, {"single", kSingle}};
  for (const auto& [word, code] : kTypes) {
    if (strcasecmp(type.c_str(), word) == 0) {
      timeStepType = code;
      Trace("CTimestep:  " + statement);
      return true;
    }
  }
  std::cerr << "Error:  Time step type selection was not recognized." << std::endl;
  return false;
}

// The phrase depends on the type. Under kSelected only the bounds that are given are named: with
// only EndTimeStep '2001-06-02' it reads "time steps to '2001-06-02'". A type outside the five
// codes leaves `which` empty, so the text begins " of duration".
std::string CTimestep::Selection() const {
  std::string which;
  switch (timeStepType) {
    case kAll:
      which = "every time step";
      break;
    case kLast:
      which = "the last time step";
      break;
    case kMax:
      which = "the time step of the highest value";
      break;
    case kSelected:
      which = "time steps";
      if (!BeginTimeStep.empty()) which += " from '" + BeginTimeStep + "'";
      if (!EndTimeStep.empty()) which += " to '" + EndTimeStep + "'";
      break;
    case kSingle:
      which = "the time step '" + BeginTimeStep + "'";
      break;
  }
  return which + " of duration " + std::to_string(Duration) + " and time basis '" + TimeBasis +
         "'";
}

// `narrowed` starts as the clause, so every early return of true still leaves the caller a usable
// clause. Only a failed query returns false.
bool CTimestep::SeriesClause(CDBObject& cudral, const std::string& VEID, const std::string& cas,
                             const std::string& clause, std::string& narrowed) const {
  narrowed = clause;
  const std::string query = FillTemplate(
      "select distinct v.%s from %s v, %s c where %s and v.%s = %s and c.chemid = "
      "v.chemid and c.%s = %s and v.duration = %d and v.avg_or_inst = %s",
      {"VarID", g_inputTables.cudral("Variables"), g_inputTables.cudral("Chemicals"), clause,
       "VEID", VEID, "CAS", cas, std::to_string(Duration), cudral.Quoted(TimeBasis)});
  if (!cudral.RunQuery(query)) {
    std::cerr << "Error: Quav.Cudral query failed." << std::endl;
    return false;
  }
  // When no variable or several variables match, the clause is left as it was; the key is added
  // only when it picks out exactly one.
  if (cudral.Result().num_rows() != 1) return true;
  // Only a key written as an integer: it is equal to itself whatever the column's type.
  const auto key = FieldText(cudral.Result()[0], 0);
  // A NULL field, or text that quav::parse_integer rejects, also leaves the clause unchanged.
  const auto number = key ? quav::parse_integer(*key) : std::nullopt;
  if (!number) return true;
  narrowed += "and v.VarID = ";
  // The key is written from the parsed number, not copied from the field's text.
  quav::append_integer(narrowed, *number);
  narrowed += " ";
  return true;
}

// Every branch uses the narrowed clause from SeriesClause. Only kSelected uses the time-range
// filter and the output connection.
bool CTimestep::BuildQuery(CDBObject& cudral, DBWriteObject& output,
                           const std::string& outputDatabase, const std::string& VEID,
                           const std::string& CAS, const std::string& variableClause,
                           std::string& statement, CTableDef& selectedTimes) {
  // Texts between quotes are placed quoted and escaped by the connection that runs the query.
  const std::string cas = cudral.Quoted(CAS);
  // Duration goes into the templates' %d slots as decimal digits; for example, 1 gives "1".
  const std::string duration = std::to_string(Duration);
  const std::string basis = cudral.Quoted(TimeBasis);
  std::string clause;
  if (!SeriesClause(cudral, VEID, cas, variableClause, clause)) return false;

  // The bounds are inclusive. With both given, "between" is used; with only one, r.time>= or
  // r.time<=; with neither, the filter holds just the duration and basis conditions.
  std::string filter =
      FillTemplate(" and v.duration = %d and v.avg_or_inst = %s ", {duration, basis});
  if (!BeginTimeStep.empty() && !EndTimeStep.empty()) {
    filter = FillTemplate("%s and r.time between %s and %s ",
                          {filter, cudral.Quoted(BeginTimeStep), cudral.Quoted(EndTimeStep)});
  } else if (!BeginTimeStep.empty()) {
    filter = FillTemplate("%s and r.time>=%s ", {filter, cudral.Quoted(BeginTimeStep)});
  } else if (!EndTimeStep.empty()) {
    filter = FillTemplate("%s and r.time<=%s ", {filter, cudral.Quoted(EndTimeStep)});
  }

  // The table list is built once and shared by the lambda and every branch.
  const std::string tables = SeriesTables();
  // The series of one time: "last", "max" and "single" differ only in how they find it.
  const auto oneTime = [&](const std::string& time, const char* tail) {
    return FillTemplate(
        std::string("select distinct r.time, r.value, r.runid from %s where %s and v.%s = %s") +
            tail +
            "and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s and "
            "r.time=%s and v.duration = %d and v.avg_or_inst = %s",
        {tables, clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", time, duration, basis});
  };

  // kAll ignores BeginTimeStep, EndTimeStep and frequency and returns the whole series in
  // ascending time.
  switch (timeStepType) {
    case kAll:
      statement = FillTemplate(
          "select distinct r.time, r.value, r.runid from %s "
          "where %s and v.%s = %s and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s and "
          "v.duration = %d and v.avg_or_inst = %s order by r.time asc",
          {tables, clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", duration, basis});
      return true;

    // The time is found in a separate query, so the series query compares r.time with a single
    // value.
    case kLast: {
      const std::string query = FillTemplate(
          "select distinct max(r.time) from %s where %s and "
          "v.%s = %s  and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s and v.duration = %d "
          "and v.avg_or_inst = %s",
          {tables, clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", duration, basis});
      if (!cudral.RunQuery(query)) {
        std::cerr << "Error: Quav.Cudral query failed." << std::endl;
        return false;
      }
      // The column is looked up by its expression text, so the name must match the select list
      // above.
      const int index = FieldIndex(cudral.Result(), "max(r.time)");
      if (cudral.Result().num_rows() == 0 || index < 0) {
        std::cerr << "Error: Quav.Cudral query failed." << std::endl;
        return false;
      }
      // A variable without data has no last time (NULL): the series then matches no row.
      const auto last = FieldText(cudral.Result()[0], index);
      statement = oneTime(last ? cudral.Quoted(*last) : "NULL", "  ");
      return true;
    }

    case kMax: {
      // Of two times that share the highest value, the earlier one.
      const std::string query = FillTemplate(
          "select distinct time, value from %s where %s and "
          "v.%s = %s  and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s  and v.duration = "
          "%d and v.avg_or_inst = %s order by r.value desc, r.time asc limit 1",
          {tables, clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", duration, basis});
      Trace("CTimestep:  " + query);
      if (!cudral.RunQuery(query)) {
        std::cerr << "Error: Quav.Cudral query failed." << std::endl;
        return false;
      }
      // With limit 1 the query returns at most one row, so only an empty series reaches this
      // error. That is unlike kLast, which carries on and yields an empty series.
      if (cudral.Result().num_rows() != 1) {
        std::cerr << "Error: Query for max time value returned no records or multiple records.\n"
                  << "Query: '" << query << "'" << std::endl;
        return false;
      }
      std::string time;
      if (!RowFields(cudral.Result(), 0, query).Text("time", time)) return false;
      Trace("CTimestep:  " + time);
      // An empty time is refused here, whereas kLast passes NULL through.
      if (time.empty()) {
        std::cerr << "Error:  Query for max time returned a null value" << std::endl;
        return false;
      }
      statement = oneTime(cudral.Quoted(time), " ");
      return true;
    }

    // The times are fetched and recorded first. The statement then joins Results to the recorded
    // table on Time, so only the kept times appear, still limited by the same filter.
    case kSelected: {
      const std::string query = FillTemplate(
          "select distinct r.time from %s where %s and v.%s = "
          "%s  and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s %s order by r.time asc",
          {tables, clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", filter});
      Trace("\n\nCTimestep:  " + filter + "\n" + query + "\n");
      if (!RecordSelectedTimes(cudral, output, query, selectedTimes)) return false;
      // The database name is quoted as an identifier because the table lives in the output
      // database, while the statement runs on the Cudral connection.
      statement = FillTemplate(
          "select distinct r.time, r.value, r.%s from %s, %s.%s s where r.%s = s.%s and %s and "
          "v.%s = %s and c.chemid = v.chemid and c.%s = %s and r.%s = v.%s %s order by r.%s asc",
          {"RunID", tables, quav::quote_identifier(outputDatabase), selectedTimes.name, "Time",
           "Time", clause, "VEID", VEID, "CAS", cas, "VarID", "VarID", filter, "Time"});
      return true;
    }

    // Only BeginTimeStep is used; EndTimeStep and the filter play no part in this branch.
    case kSingle:
      if (BeginTimeStep.empty()) {
        std::cerr << "Error: Time step not specified when single time step option chosen by user."
                  << std::endl;
        return false;
      }
      statement = oneTime(cudral.Quoted(BeginTimeStep), " ") + " ";
      return true;
  }
  // This is reached only when timeStepType is not one of the five codes, since every case returns.
  std::cerr << "Error:  Time step type selection was not recognized." << std::endl;
  return false;
}

// Streams the times rather than holding the whole result, and writes the kept ones through
// BatchInsert inside one write transaction on the output connection.
bool CTimestep::RecordSelectedTimes(CDBObject& cudral, DBWriteObject& output,
                                    const std::string& query, CTableDef& selectedTimes) {
  mysqlpp::UseQueryResult rows;
  if (!cudral.StreamQuery(query, rows)) {
    std::cerr << "Error:  Quav.Cudral query failed." << std::endl;
    return false;
  }
  // The query must select a column named "time"; its position is looked up once and used for every
  // row.
  const int timeField = FieldIndex(rows, "time");
  if (timeField < 0) {
    std::cerr << "Error:  Quav.Cudral query failed.\nThe query returns no time field.\nQuery: '"
              << query << "'" << std::endl;
    return false;
  }
  // Values are quoted by the output connection, since they are inserted there rather than on the
  // Cudral side.
  const SqlQuoter quote = output.Quoter();
  const std::string head =
      "insert into " + selectedTimes.name + " (" + selectedTimes.ColumnListSql() + ") values ";
  // The times are complete in the table before the query that joins them runs: the transaction
  // is committed when this returns, on every way out. The table, made with the run's other output
  // tables, is emptied rather than made anew: a user who reads the times of the last series in an
  // open transaction does not hold up the delete, where a drop would wait for the reader.
  quav::WriteTransaction transaction(output.Connection());
  // The delete runs inside the same transaction as the inserts, so the old rows and the new times
  // become visible together at commit.
  if (!output.Execute("delete from " + selectedTimes.name)) {
    std::cerr << "Error inserting rows into SelectedTimes." << std::endl;
    return false;
  }
  // Each kept time is added as one tuple after `head`. The batch sends them as insert statements,
  // and a final flush sends any still held.
  quav::BatchInsert batch(output.Connection(), head);
  std::string tuple;
  const auto keep = [&](const std::string& time) {
    selectedTimes.SetColumn("Time", time);
    tuple = "(";
    selectedTimes.AppendValues(tuple, quote);
    tuple += ")";
    batch.add(tuple);
  };
  std::string previous;
  // n counts rows read, and a time is kept when n is a multiple of frequency. With frequency 3 and
  // 7 times, the 3rd and 6th are kept in the loop and the 7th by the final check. With frequency 1
  // every time is kept.
  long long n = 0;
  try {
    while (MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      // A NULL time aborts before commit.
      if (row[timeField] == nullptr) {
        batch.flush();
        std::cerr << "Error:  Quav.Cudral query failed.\nA Results row of the series has no time "
                     "(NULL).\nQuery: '"
                  << query << "'" << std::endl;
        return false;
      }
      previous.assign(row[timeField], lengths[timeField]);
      if (++n % frequency == 0) keep(previous);
    }
    // A streamed read that stops because of an error also ends the loop. The connection's error
    // number tells that case apart from a complete read.
    if (cudral.Connection().errnum() != 0) {
      batch.flush();
      std::cerr << "Error:  Quav.Cudral query failed.\n"
                << cudral.Connection().error() << std::endl;
      return false;
    }
    // The last time of the range is always kept.
    if (n > 0 && n % frequency != 0) keep(previous);
    batch.flush();
    transaction.commit();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "CDBObject:  " << batch.last_statement() << " failed.\n"
              << e.what() << "\nError inserting rows into SelectedTimes." << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
