// The hazard of a constructed individual over age: per cell (year, source group, home sector,
// gender, race, chemical aggregation; Pondrel also source type) one statistic of the persons'
// annual hazard per hazard age bin gives a five-bin profile over the ages 0 to 69. Metrics 13 and
// 14 (hq_l, max7hq_l): its 70-year average and largest 7-year average, both models. Metrics 19 and
// 20 (hq_lt, max7hq_lt), Ombrel only: its average over each residency period and the largest
// 7-year average within it.
#include <iostream>

#include "hazard_cells.h"
#include "metric_driver.h"
#include "metric_rows.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "reported_statement.h"

namespace quav {

namespace {

std::string units_over_age(const std::string& percentile, bool hq) {
  const std::string kind = hq ? "HQ" : "HI";
  if (percentile == "mean" || percentile == "max") {
    return percentile + " chronic " + kind + "/yr exposure";
  }
  return percentile + "% chronic " + kind + "/yr exposure";
}

// The two tables of a metric pair and the texts of their `metrics` rows.
struct MetricPair {
  const char* table;
  const char* max_table;
  int number;
  std::string description;
  std::string max_description;
};

// Creates both tables (of `form`); 0, or 1 after the message of the one that failed.
int create_tables(mysqlpp::Connection& metrics, const MetricPair& pair, TableForm form) {
  for (const char* table : {pair.table, pair.max_table}) {
    if (run_reported(
            metrics, hazard_cell_table(table, form).create_statement(),
            std::string("Error creating ") + table + " table in risk metrics database. ") != 0) {
      return 1;
    }
  }
  return 0;
}

// Writes rows 13 and 14 (or 19 and 20); a failure of the first does not keep the second. Returns
// 0, or 1 when either failed.
int write_metrics_rows(const MetricsGenerator& run, mysqlpp::Connection& metrics,
                       const MetricPair& pair) {
  int status = 0;
  for (int i = 0; i < 2; ++i) {
    const int number = pair.number + i;
    if (write_run_metrics_row(run, metrics, number, i == 0 ? pair.table : pair.max_table,
                              i == 0 ? pair.description : pair.max_description,
                              "Error writing summary for risk metric #" + std::to_string(number) +
                                  " to output database. ") != 0) {
      status = 1;
    }
  }
  return status;
}

// Walks the cells of every year: builds each reported cell's profile on `age_bins_nc` and hands
// the cell to `rows`. Returns 0, or 1 after the message of a failed read (the rows computed
// before it sent) or write.
int walk_profiles(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel,
                  MetricRows& first, MetricRows& second,
                  const std::function<void(const noncancer::CellKey&, const std::string&)>& rows) {
  const noncancer::ReportedCells reported(run, pondrel);
  try {
    // No transaction, as in pahq: the cells are read on a connection of their own.
    for (int year : run.year_list) {
      noncancer::for_each_cell(
          run.credentials(), metrics, pondrel, year,
          [&](const noncancer::CellKey& key, const std::vector<noncancer::BinValue>& persons) {
            const std::string* gender = reported.gender_of(key);
            if (gender == nullptr) return;
            std::vector<noncancer::BinValue> bins = persons;
            // The Ombrel age is the person's age; the Pondrel one is already the bin's position.
            if (!pondrel) {
              for (noncancer::BinValue& p : bins) p.bin = run.age_bins_nc.bin_for_age(p.bin);
            }
            if (!noncancer::build_age_profile(run.age_bins_nc, bins, run.percentile_l)) return;
            rows(key, *gender);
          });
    }
    first.flush();
    second.flush();
  } catch (const std::exception& e) {
    return report_stop(
        e, {&first, &second},
        {"Error reading ahq_risk table; ", "Error writing risk value to database. ", ""});
  }
  return 0;
}

int write_hq_l(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel) {
  std::cerr << "Calculating HQ_l" << std::endl;
  const WindowsBelowAgeZero below_zero(run.age_bins_nc);
  const bool hq = run.aggregate_none;
  const std::string kind = hq ? "HQ" : "HI";
  run.metric_units = units_over_age(run.percentile_l, hq);
  run.metric_description =
      "chronic " + kind + " estimate resulting from 70-year inhalation exposure";
  const std::string tail = "; " + run.percentile_label_nc + "; " + run.agebin_label_nc + "; " +
                           run.race_description + "; " + run.gender_description + "; " +
                           run.chemical_description;
  const MetricPair pair = {"hq_l", "max7hq_l", 13, run.metric_description + tail,
                           "maximum 7-year rolling average of " + kind +
                               " estimates resulting from 70-year inhalation exposure" + tail};
  const TableForm form{pondrel, false};
  if (create_tables(metrics, pair, form) != 0) return 1;

  MetricRows lifetime(run, metrics, hazard_cell_table("hq_l", form));
  MetricRows maxima(run, metrics, hazard_cell_table("max7hq_l", form));
  const int status = walk_profiles(run, metrics, pondrel, lifetime, maxima,
                                   [&](const noncancer::CellKey& key, const std::string& gender) {
                                     const float average = run.age_bins_nc.lifetime_average();
                                     if (average < 0.0f) return;
                                     const RowKey row = noncancer::row_key(key, gender);
                                     lifetime.key(row);
                                     lifetime.real("risk_value", average);
                                     lifetime.end_row();
                                     const float maximum = run.max_window_average(0, 70, 7);
                                     if (maximum > 0.0f) {
                                       maxima.key(row);
                                       maxima.real("risk_value", maximum);
                                       maxima.end_row();
                                     }
                                   });
  if (status != 0) return status;
  return write_metrics_rows(run, metrics, pair);
}

}  // namespace

int MetricsGenerator::hq_l_ombrel(mysqlpp::Connection& metrics) {
  return write_hq_l(*this, metrics, false);
}

int MetricsGenerator::hq_l_pondrel(mysqlpp::Connection& metrics) {
  return write_hq_l(*this, metrics, true);
}

int MetricsGenerator::hq_lt_ombrel(mysqlpp::Connection& metrics) {
  std::cerr << "Calculating HQ_lt" << std::endl;
  const WindowsBelowAgeZero below_zero(age_bins_nc);
  const bool hq = aggregate_none;
  const std::string kind = hq ? "HQ" : "HI";
  metric_units = units_over_age(percentile_l, hq);
  metric_description =
      "chronic " + kind + " estimate resulting from less-than-lifetime residency period";
  const std::string tail = "; " + res_percentile_label_nc + " residency period; " +
                           percentile_label_nc + "; " + agebin_label_nc + "; " + race_description +
                           "; " + gender_description + "; " + chemical_description;
  const MetricPair pair = {"hq_lt", "max7hq_lt", 19, metric_description + tail,
                           "maximum 7-year rolling average of " + kind +
                               " estimates resulting from less-than-lifetime residency period" +
                               tail};
  const TableForm form{false, true};
  if (create_tables(metrics, pair, form) != 0) return 1;

  MetricRows averages(*this, metrics, hazard_cell_table("hq_lt", form));
  MetricRows maxima(*this, metrics, hazard_cell_table("max7hq_lt", form));
  const int status = walk_profiles(
      *this, metrics, false, averages, maxima,
      [&](const noncancer::CellKey& key, const std::string& gender) {
        RowKey row = noncancer::row_key(key, gender);
        for (const ResidencyPeriod& r : res_periods_nc) {
          // A period of no years has no average: no row, and its people are in no hazard bin.
          if (r.res_per < 1) continue;
          int start = r.start_age;
          const float average =
              age_bins_nc.window_average(r.agebin_index, start, r.res_per, start_min_nc);
          if (average < 0.0f) continue;
          row.period = &r;
          averages.key(row);
          averages.real("risk_value", average);
          averages.end_row();
          // The 7-year windows lie within the period, whose start the average may have moved.
          const float maximum = max_window_average(start, r.res_per, 7);
          if (maximum > 0.0f) {
            maxima.key(row);
            maxima.real("risk_value", maximum);
            maxima.end_row();
          }
        }
      });
  if (status != 0) return status;
  return write_metrics_rows(*this, metrics, pair);
}

}  // namespace quav
