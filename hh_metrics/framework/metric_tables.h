// The metric tables of the calculators, each declared once.
#pragma once

#include <string>

#include "metric_table.h"

namespace quav {

// A table's layout: the Pondrel one (geography levels, source types) or the Ombrel one; and the
// residency periods that lead the key of the less-than-lifetime tables.
struct TableForm {
  bool pondrel = false;
  bool by_period = false;
};

// Cancer: the lifetime risk of a constructed individual (lcr; lcr_lt by period, Ombrel), the risk
// bin frequency (rbf; rbf_lt), the ranked home sectors (prd; prd_lt) and the statistical cancer
// incidence (sci).
MetricTable lcr_table(TableForm form);
MetricTable rbf_table(TableForm form);
MetricTable prd_table(TableForm form);
MetricTable sci_table(bool pondrel);

// Noncancer: one statistic per cell of the hazard (pahq, hq_l, max7hq_l; by period hq_lt,
// max7hq_lt), the hazard-bin frequencies (hbf, hbf_l, hbf_7_l; by period hbf_lt, hbf_7_lt) and the
// ranked home sectors (phd, phd_l, phd_7_l; by period phd_lt, phd_7_lt), each shape under several
// names.
MetricTable hazard_cell_table(const std::string& name, TableForm form);
MetricTable hazard_bin_table(const std::string& name, TableForm form);
MetricTable ranked_hazard_table(const std::string& name, TableForm form);

}  // namespace quav
