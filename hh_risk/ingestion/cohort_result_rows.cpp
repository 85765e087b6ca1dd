// The result rows of the ingestion run, kept in the order they are computed and written to their
// tables in multi-row statements.
#include "cohort_result_rows.h"

#include <mysql++/mysql++.h>
#include <algorithm>
#include <iterator>
#include <utility>

#include "batch_insert.h"
#include "db_connect.h"
#include "lock_wait.h"

namespace quav {

namespace {

constexpr ResultTable kTables[] = {ResultTable::MonteCarlo, ResultTable::Moe,
                                   ResultTable::CancerRisk, ResultTable::NoncancerRisk};

const char* table_name(ResultTable table) {
  switch (table) {
    case ResultTable::MonteCarlo:
      return "MonteCarlo";
    case ResultTable::Moe:
      return "MOE";
    case ResultTable::CancerRisk:
      return "cancer_risk";
    case ResultTable::NoncancerRisk:
      return "noncancer_risk";
  }
  return "";
}

const char* insert_head(ResultTable table) {
  switch (table) {
    case ResultTable::MonteCarlo:
      return "insert into MonteCarlo (MC_iteration, ED_tag, HE_ing_real_tag, cudral_run_num) "
             "values ";
    case ResultTable::Moe:
      return "insert into MOE (recnum, MC_iteration, cohort_num, year_num, VE_num, chemical_num, BM_MOE) "
             "values ";
    case ResultTable::CancerRisk:
      return "insert into cancer_risk (recnum, MC_iteration, cohort_num, year_num, VE_num, pathway_num, "
             "chemical_num, risk_value) values ";
    case ResultTable::NoncancerRisk:
      return "insert into noncancer_risk (recnum, MC_iteration, cohort_num, year_num, VE_num, "
             "pathway_num, chemical_num, risk_value) values ";
  }
  return "";
}

}  // namespace

ResultRows::ResultRows(mysqlpp::Connection& risk) : risk_(risk) {}

void ResultRows::add(ResultTable table, std::string tuple) {
  // The row tables are numbered here rather than by auto_increment: a refused multi-row statement
  // uses up the numbers it was given, so the rows sent again after it would leave a gap.
  if (table != ResultTable::MonteCarlo) {
    tuple.insert(1, std::to_string(++last_recnum_[static_cast<int>(table)]) + ",");
  }
  pending_.push_back({table, std::move(tuple)});
}

void ResultRows::flush() {
  if (pending_.empty()) return;
  std::vector<Row> rows;
  rows.swap(pending_);
  WriteTransaction transaction(risk_);
  mysqlpp::Query control = risk_.query();
  exec_statement(control, "savepoint result_rows");
  ResultTable writing = kTables[0];
  try {
    for (ResultTable table : kTables) {
      writing = table;
      BatchInsert insert(risk_, insert_head(table));
      for (const Row& row : rows) {
        if (row.table == table) insert.add(row.tuple);
      }
      insert.flush();
    }
  } catch (const mysqlpp::BadQuery& e) {
    // A deadlock, or a lock wait that ended the transaction, took the whole batch back: nothing
    // is sent again, and the commit on the way out commits nothing.
    if (transaction_taken_back(risk_, e.errnum())) throw ResultRowRefused(writing, e.what());
    // The tables were written one after the other, so rows of one table that come after the
    // refused row of another may already stand: undo the batch and send it again row by row.
    exec_statement(control, "rollback to savepoint result_rows");
    drop_rows_kept_of(rows);
    send_one_by_one(rows);
  }
  transaction.commit();
  std::copy(std::begin(last_recnum_), std::end(last_recnum_), std::begin(written_));
}

// A table without transactions (a MyISAM or Aria default engine) keeps the rows it stored before
// the refused one through the rollback; they are deleted, so that the rows are sent again once
// each and the refusal falls on the row the server refused. The batch's rows are those numbered
// after the written ones, and the Monte Carlo rows of its iterations (one row per iteration of
// the run, so none of them was written before). In a table with transactions nothing is left.
void ResultRows::drop_rows_kept_of(const std::vector<Row>& rows) {
  mysqlpp::Query query = risk_.query();
  std::string iterations;
  bool sent[4] = {};
  for (const Row& row : rows) {
    sent[static_cast<int>(row.table)] = true;
    if (row.table != ResultTable::MonteCarlo) continue;
    // The tuple opens with the iteration: "(7,...".
    iterations += (iterations.empty() ? "" : ",") + row.tuple.substr(1, row.tuple.find(',') - 1);
  }
  if (!iterations.empty()) {
    exec_statement(query, "delete from MonteCarlo where MC_iteration in (" + iterations + ")");
  }
  for (ResultTable table : kTables) {
    if (table == ResultTable::MonteCarlo || !sent[static_cast<int>(table)]) continue;
    exec_statement(query, std::string("delete from ") + table_name(table) + " where recnum > " +
                              std::to_string(written_[static_cast<int>(table)]));
  }
}

void ResultRows::send_one_by_one(const std::vector<Row>& rows) {
  mysqlpp::Query query = risk_.query();
  for (const Row& row : rows) {
    try {
      exec_statement(query, insert_head(row.table) + row.tuple);
      ++written_[static_cast<int>(row.table)];
    } catch (const mysqlpp::BadQuery& e) {
      // The rows after the refused one are dropped, and so are the numbers they were given.
      std::copy(std::begin(written_), std::end(written_), std::begin(last_recnum_));
      throw ResultRowRefused(row.table, e.what());
    }
  }
}

}  // namespace quav
