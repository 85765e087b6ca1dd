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

// Which half of the metrics a table belongs to: the cancer tables key a chemical group by its
// weight of evidence (woe_id), the noncancer ones by its target organ (organ_num).
enum class Half { kCancer, kNoncancer };

// The annual tables the drivers write and every later calculator reads: one row per person (acr,
// ahq; Pondrel: per person and geography level), the person's values (acr_risk, ahq_risk), and for
// the Ombrel model the work table of the sums over source groups (tmp_acr_risk, tmp_ahq_risk) and
// the home sectors of each source group (geo_xref, geo_xref_nc, made from the two annual tables).
MetricTable annual_person_table(Half half, bool pondrel);
MetricTable annual_value_table(Half half, bool pondrel);
MetricTable annual_sums_table(Half half);
MetricTable group_sectors_table(Half half);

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
