// The key table of README.md against the program: it lists every key Verdance reads and no other,
// and the program reads no key from a literal of its own, outside its key constants.
#include <gtest/gtest.h>

#include <set>

#include "ctrl_keys.h"
#include "program_runner.h"
#include "readme_text.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

const std::string kFolder = VERDANCE_DIR;

TEST(VerdanceReadme, TheKeyTableListsExactlyTheKeysTheProgramReads) {
  const std::vector<std::string> read = keys::all();
  EXPECT_EQ(qt::table_keys(qt::read_file(kFolder + "/README.md"), "### Control-file keys"),
            std::set<std::string>(read.begin(), read.end()));
}

TEST(VerdanceReadme, EveryKeyIsReadThroughTheKeyConstants) {
  EXPECT_EQ(qt::literal_key_reads(kFolder), std::vector<std::string>{});
}

}  // namespace
}  // namespace verdance
