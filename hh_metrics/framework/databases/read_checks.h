// The reads that a run's options declare (run/input_reads.h), each probed as the run's user before
// the risk metrics database is replaced: a table, column or privilege that one of them lacks would
// otherwise end the run after the drop, the previous metrics lost.
#pragma once

#include <optional>
#include <string>

namespace mysqlpp {
class Connection;
}

namespace quav {

class MetricsGenerator;
struct CheckedInputs;

// Why the run `run` (its options read) cannot make one of the reads it declares, or an empty text
// when it can make them all: read_refusal's text for the first read refused, after the message
// head of the database's opener ("Error opening chemical properties database. The database C
// holds no table HHBenchmark."). Each database is the one the run reads: the risk results
// database the run opens (`checked.opened`), the chemical properties database `chemical_properties`
// (the last line of its key), the cancer residency percentile database of the run's options, and
// those that the results database's `control` table names. A database whose name is not given or
// that does not exist is passed over: the step that opens it refuses it with its own message. Asked
// on `server`, the run's session attached to no database, one statement of no row per read; a
// failure to ask (a lock held longer than the lock wait, a lost connection) refuses the run too,
// with the server's text after the head.
std::string declared_reads_refused(mysqlpp::Connection& server, const MetricsGenerator& run,
                                   const CheckedInputs& checked,
                                   const std::optional<std::string>& chemical_properties);

}  // namespace quav
