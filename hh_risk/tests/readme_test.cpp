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

TEST(HhRiskReadme, TheKeyTableListsExactlyTheKeysTheProgramReads) {
  const std::vector<std::string> read = risk_keys::all();
  EXPECT_EQ(qt::table_keys(qt::read_file(kFolder + "/README.md"), "### Control-file keys"),
            std::set<std::string>(read.begin(), read.end()));
}

TEST(HhRiskReadme, EveryKeyIsReadThroughTheKeyConstants) {
  EXPECT_EQ(qt::literal_key_reads(kFolder), std::vector<std::string>{});
}

}  // namespace
}  // namespace quav
