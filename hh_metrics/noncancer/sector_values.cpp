// Reading the hazard of one group's home sectors.
#include "sector_values.h"

#include "lock_wait.h"
#include "noncancer_support.h"
#include "result_fields.h"

namespace quav::noncancer {

void SectorValues::read(mysqlpp::Connection& metrics, const std::string& select) {
  values_.clear();
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, select);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    const mysqlpp::Row& r = rows[i];
    const SectorKey key{text_of(r[0]),
                        int_of(r[1], "agebin_num"),
                        int_of(r[2], "hsect"),
                        stored_gender(text_of(r[3])),
                        int_of(r[4], "RaceID"),
                        int_of(r[5], "SourceTypeID"),
                        int_of(r[6], "chemical_num"),
                        int_of(r[7], "organ_num")};
    values_[key].push_back(static_cast<float>(real_of(r[8], "risk_value")));
  }
}

const std::vector<float>* SectorValues::find(const std::string& percentile, int agebin, int hsect,
                                             const std::string& gender, int race, int source_type,
                                             int chemical, int organ) const {
  const auto found = values_.find(SectorKey{percentile, agebin, hsect, stored_gender(gender), race,
                                            source_type, chemical, organ});
  return found == values_.end() ? nullptr : &found->second;
}

std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select) {
  std::vector<int> sectors;
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, select);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) sectors.push_back(int_of(rows[i][0], "hsect"));
  return sectors;
}

}  // namespace quav::noncancer
