// The connections to the server that an hh_metrics run holds at once: obtained before the risk
// metrics database is replaced, and counted by the claims of the databases it reads.
#pragma once

#include "connection_reserve.h"

namespace quav {

// The program's own: the chemical properties, risk results and risk metrics databases.
inline constexpr int kProgramConnections = 3;

// What the steps hold at once at most, lent from the run's reserve:
// - connections: the microenvironmental database (held by the dispatch); the Ombrel population
//   database of a cancer chain and, beside it, the incidence's own (sci); the connection a
//   metric's rows go on while the risk metrics connection streams what they are computed from, or
//   the reader of the hazard cells while the rows go on the risk metrics connection; the session
//   that interrupts a stream given up part way;
// - bulk handles: the rows of the two tables the 70-year hazard writes side by side.
inline constexpr ReserveSize kRunReserve = {5, 2, 0, 0};

inline constexpr int kRunConnections = run_connections(kProgramConnections, kRunReserve);

}  // namespace quav
