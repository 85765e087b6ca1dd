// The key table of README.md against the program: it lists every key hh_risk reads and no other,
// and the program reads no key from a literal of its own, outside its key constants.
#include <gtest/gtest.h>

#include <set>

#include "program_runner.h"
#include "readme_text.h"
#include "risk_keys.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kFolder = HH_RISK_DIR;

std::set<std::string> table_keys(const std::string& heading) {
  std::set<std::string> keys;
  for (const auto& row : qt::table_after(qt::read_file(kFolder + "/README.md"), heading)) {
    for (const auto& key : qt::quoted_keys(row.at(0))) keys.insert(key);
  }
  return keys;
}

TEST(HhRiskReadme, TheKeyTableListsExactlyTheKeysTheProgramReads) {
  const std::vector<std::string> read = risk_keys::all();
  EXPECT_EQ(table_keys("### Control-file keys"), std::set<std::string>(read.begin(), read.end()));
}

TEST(HhRiskReadme, EveryKeyIsReadThroughTheKeyConstants) {
  EXPECT_EQ(qt::literal_key_reads(kFolder), std::vector<std::string>{});
}

}  // namespace
}  // namespace quav
