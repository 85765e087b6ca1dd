// The key tables of README.md against the program: they list every key hh_metrics reads, from its
// own control file and from the results database's `control` table, and no other; the keys
// hh_risk/README.md tells a study to carry for hh_metrics are those; and the program reads no key
// from a literal of its own, outside its key constants.
#include <gtest/gtest.h>

#include <set>

#include "metrics_keys.h"
#include "program_runner.h"
#include "readme_text.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kSource = QUAV_SOURCE_DIR;

std::set<std::string> table_keys(const std::string& readme, const std::string& heading) {
  return qt::table_keys(qt::read_file(kSource + readme), heading);
}

std::set<std::string> as_set(const std::vector<std::string>& keys) {
  return std::set<std::string>(keys.begin(), keys.end());
}

TEST(HhMetricsReadme, TheKeyTablesListExactlyTheKeysTheProgramReads) {
  EXPECT_EQ(table_keys("/hh_metrics/README.md", "### Control-file keys"),
            as_set(metrics_keys::own_file_keys()));
  EXPECT_EQ(table_keys("/hh_metrics/README.md", "### Keys read from the results database"),
            as_set(metrics_keys::results_control_keys()));
}

TEST(HhMetricsReadme, HhRiskCarriesTheKeysReadFromTheResultsDatabase) {
  // hh_risk's own "micro database" and the keys it only copies for hh_metrics.
  std::set<std::string> carried =
      table_keys("/hh_risk/README.md", "### Keys hh_risk carries for hh_metrics");
  ASSERT_EQ(table_keys("/hh_risk/README.md", "### Control-file keys")
                .count(metrics_keys::kResultsMicroDatabase),
            1u);
  carried.insert(metrics_keys::kResultsMicroDatabase);
  EXPECT_EQ(carried, as_set(metrics_keys::results_control_keys()));
}

TEST(HhMetricsReadme, EveryKeyIsReadThroughTheKeyConstants) {
  EXPECT_EQ(qt::literal_key_reads(kSource + "/hh_metrics"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quav
