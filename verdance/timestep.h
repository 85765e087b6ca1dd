// Which time steps of the Cudral results a benchmark is compared against: the selection of the
// benchmark's type in tblER_Timesteps, and the time-series query it makes.
#pragma once

#include <string>

#include "db_object.h"
#include "output_tables.h"

namespace verdance {

class CTimestep {
 public:
  static constexpr int kAll = 0;
  static constexpr int kLast = 1;
  static constexpr int kMax = 2;
  static constexpr int kSelected = 3;
  static constexpr int kSingle = 4;

  int timeStepType = kAll;
  std::string BeginTimeStep;  // start of the range, or the time of "single"; empty: not given
  std::string EndTimeStep;    // end of the range; empty: not given
  int frequency = 1;          // every how many times of the range one is kept
  int Duration = 0;           // averaging duration of the model variable
  std::string TimeBasis;      // averaging basis of the model variable (avg_or_inst)

  // The selection read last, for a message: which time steps of which variables, e.g. "time
  // steps from '2001-06-01' to '2001-06-02' of duration 1 and time basis 'avg'".
  std::string Selection() const;

  // Reads the one row of tblER_Timesteps for the abbreviation; false after a message.
  bool Read(CDBObject& db, const std::string& abbrevBM);

  // Composes the time-series query of one volume element, chemical and variable clause into
  // `statement`: rows of time, value and run number. "last" and "max" run a query first;
  // "selected" records its times in `selectedTimes` of the output database, which the query
  // joins, its earlier rows replaced (the run makes the table with its other output tables).
  // False after a message.
  bool BuildQuery(CDBObject& cudral, DBWriteObject& output, const std::string& outputDatabase,
                  const std::string& VEID, const std::string& CAS, const std::string& clause,
                  std::string& statement, CTableDef& selectedTimes);

 private:
  // The clause, and when the variables it picks (with the volume element, chemical, duration
  // and basis of every query of the series) are one, that variable's key as well:
  // " and v.VarID = <key>". The rows of every query stay the same, since each row's variable has
  // that key; but the server then finds the variable and chemical by their keys and reads the
  // series in time order from the results' index, without a temporary table or a sort.
  bool SeriesClause(CDBObject& cudral, const std::string& VEID, const std::string& cas,
                    const std::string& clause, std::string& narrowed) const;

  bool RecordSelectedTimes(CDBObject& cudral, DBWriteObject& output, const std::string& query,
                           CTableDef& selectedTimes);
};

}  // namespace verdance
