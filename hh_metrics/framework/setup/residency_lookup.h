// The residency periods of the age bins as the residency percentile database gives them: how long
// a person who starts in each bin stays at the home address, at a chosen residency percentile.
// Set-up reads them here, and so does the check before the risk metrics database is replaced.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "age_bins.h"
#include "db_connect.h"
#include "table_names.h"
#include "value_records.h"

namespace quav {

// Set-up's message of a residency percentile database that is not named.
inline constexpr char kNoResidencyDatabase[] =
    "No file name specified for residency percentile database. ";

// Connects `residency` to the residency percentile database `name` and looks the tables of
// `input` up there into `found`. Returns set-up's message when it cannot, else an empty text.
std::string open_residency(mysqlpp::Connection& residency, const DbCredentials& credentials,
                           const std::string& name, const InputDatabase& input, TableNames& found);

// Appends to `periods` the period of `percentile` for each of the five bins of `bins` (the `kind`
// age bins of a message), starting at the bin's lowest age or, unless `start_at_minimum`, at its
// median age with halves rounded up, as `res_period` on `residency` (spelled as `in` spells it)
// gives it. Returns set-up's message for a bin without a period or a failed read, else an empty
// text.
std::string look_up_residency_periods(mysqlpp::Connection& residency, const TableNames& in,
                                      const std::string& percentile, bool start_at_minimum,
                                      const AgeBinSet& bins, const char* kind,
                                      std::vector<ResidencyPeriod>& periods);

// The cancer residency periods come from the "ed database" of hh_metrics' control file, the
// hazard periods from the one hh_risk's control file gave the risk results on `results`: two
// databases would give one study two residencies. Returns a message that names both when they
// differ (as the server compares database names), else an empty text.
std::string two_residency_databases(mysqlpp::Connection& results, const std::string& cancer,
                                    const std::string& hazard);

}  // namespace quav
