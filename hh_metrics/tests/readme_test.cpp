// The key tables of README.md against the program: they list every key hh_metrics reads, from its
// own control file and from the results database's `control` table, and no other; the keys
// hh_risk/README.md tells a study to carry for hh_metrics are those; the program reads no key
// from a literal of its own, outside its key constants; and the files include the folders as the
// file list's layering says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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

TEST(HhMetricsReadme, TheFoldersIncludeOnlyTheFoldersAfterThemAsTheFileListSays) {
  // framework/'s folders in the order of the file list; a file includes the headers of its own
  // folder and of those after it. The calculators of cancer/ and noncancer/ are the one way round
  // (the run object's declaration takes their operations, dispatch/ calls their drivers, which
  // is no include) and include the folders from population/ down. Tests may include anything.
  namespace fs = std::filesystem;
  const std::vector<std::string> order = {"databases", "dispatch", "setup", "population", "frame",
                                          "tables",    "run",      "options", "sort", "statements"};
  const std::string readme = qt::read_file(kSource + "/hh_metrics/README.md");
  std::size_t listed = readme.find("## Files, in the order data flows through them");
  for (const std::string& folder : order) {
    listed = readme.find("\n- `" + folder + "/`", listed);
    ASSERT_NE(listed, std::string::npos) << folder << " is not listed in that order";
  }
  const fs::path root = kSource + "/hh_metrics";
  std::map<std::string, std::size_t> header_level;
  for (std::size_t level = 0; level < order.size(); ++level) {
    for (const auto& entry : fs::directory_iterator(root / "framework" / order[level])) {
      if (entry.path().extension() == ".h") header_level[entry.path().filename()] = level;
    }
  }
  const auto is_test = [](const fs::path& file) {
    return file.filename().string().find("_test") != std::string::npos;
  };
  std::vector<std::string> wrong;
  const auto check = [&](const fs::path& dir, std::size_t lowest, const std::string& who) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file() || is_test(entry.path())) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("#include \"", 0) != 0) continue;
        const std::string header = line.substr(10, line.find('"', 10) - 10);
        const auto found = header_level.find(header);
        if (found != header_level.end() && found->second < lowest) {
          wrong.push_back(who + "/" + entry.path().filename().string() + " includes " +
                          order[found->second] + "/" + header);
        }
      }
    }
  };
  for (std::size_t level = 0; level < order.size(); ++level) {
    check(root / "framework" / order[level], level, "framework/" + order[level]);
  }
  for (const char* calculators : {"cancer", "noncancer"}) {
    check(root / calculators, 3, calculators);  // population/ and after
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace quav
