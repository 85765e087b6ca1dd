// The text columns of the output tables that take the texts of input columns, typed as wide as
// those columns before the tables are created.
#pragma once

#include <string>

#include "db_object.h"

namespace verdance {

// Widens, in the table definitions, every text column of Results and of the name tables whose
// input column (in the ER output, Cudral results or effects database) holds longer texts, as the
// server lists that column. The columns of Results' unique index are then kept, together, within
// the key length of the engine Results will be created with (tried on a temporary table), so that
// the index made after the rows never fails for its length. False after "Error reading the width
// of column <c> of table <t>. " and the server's text, or after the message of a trial that failed
// otherwise than for the key's length.
bool WidenCopiedColumns(CDBObject& output, const std::string& cudralDatabase,
                        const std::string& effectsDatabase);

}  // namespace verdance
