// Text columns of the risk metrics database as wide as the input columns they are filled from.
#include "copied_texts.h"

#include <iostream>

namespace quav {

int fit_copied_texts(mysqlpp::Connection& metrics, mysqlpp::Connection& source,
                     const std::vector<CopiedText>& copies) {
  for (const CopiedText& c : copies) {
    try {
      widen_for_copy(metrics, source, c);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error widening " << c.table << "." << c.column << " to hold " << c.source_table
                << "." << c.source_column << "; " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
