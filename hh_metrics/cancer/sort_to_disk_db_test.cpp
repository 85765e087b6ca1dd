// lcr, lcr_lt, sci and the rankings of prd and prd_lt through the sort's work file: with a
// buffer of a few hundred bytes a year's rows (a group's, for the rankings) go to disk in several
// runs and come back merged, and every row is the one the sort held in memory writes; no work file
// is left behind, and one that cannot be made ends the metric with the sort, the directory and the
// system's reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cancer_study.h"
#include "sort_buffer_testing.h"
#include "sort_settings.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;

// lcr, lcr_lt (two residency percentiles), sci and the rankings, each gender and race on its own,
// so that a year has dozens of rows of each, and a group dozens of rows to rank.
const Options kSorted = {{"individual res_percentile_lifetime", "true"},
                         {"individual res_percentile_mean", "true"},
                         {"individual res_percentile_median", "true"},
                         {"sci", "true"},
                         {"stat_incidence_nyrs", "3"},
                         {"prd", "true"},
                         {"gender", "each"},
                         {"race", "each"}};

// A buffer of 256 bytes holds four rows of 40 bytes a run beside the sort's scratch space, so that
// a year of dozens of rows makes more runs than the buffer holds rows and the merge reads one row
// of each at a time; one of 2 KiB holds 34 rows a run, sorted by merging in the scratch space, and
// the merge reads 17 of each run at a time. Of the rankings' rows (48 bytes) they hold 3 and 28.
const struct {
  const char* setting;
  int rows_a_run;
} kSmallBuffers[] = {{"256", 4}, {"2K", 34}};
const char* const kSmallBuffer = "256";
const int kRankedARun = 3;  // in kSmallBuffer

Rows sorted_rows(CancerRun& r, const std::string& table) {
  Rows rows = r.rows("select * from " + table);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A run of `study` with the sort's buffer of `setting` (the default when none), its work file in
// `tmpdir`.
CancerRun run_with_buffer(CancerStudy& study, const Options& options,
                          const std::optional<std::string>& setting,
                          const std::optional<std::string>& tmpdir = std::nullopt) {
  CancerRun r;
  quav::testing::with_sort_buffer(setting, tmpdir, [&] { r = study.run(options); });
  return r;
}

// The most rows of one group of a year in `table` (a ranked table), which the rankings sort at
// once.
int largest_group(CancerRun& r, const std::string& table, bool pondrel) {
  return std::stoi(r.value(
      std::string("select max(n) from (select count(*) n from ") + table + " group by year_num, " +
      (pondrel ? "state_id, county_id, urban_rural_id" : "StudyAreaID, FacilityID, SourceTypeID") +
      ") groups"));
}

TEST(SortToDisk, LcrLcrLtSciAndTheRankingsWriteTheRowsOfTheSortHeldInMemory) {
  CancerStudy study(Model::ombrel);
  CancerRun in_memory = run_with_buffer(study, kSorted, std::nullopt);
  ASSERT_EQ(in_memory.status, 0) << in_memory.err;

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("hhc-sort-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& buffer : kSmallBuffers) {
    SCOPED_TRACE(buffer.setting);
    CancerRun on_disk = run_with_buffer(study, kSorted, buffer.setting, dir.string());
    ASSERT_EQ(on_disk.status, 0) << on_disk.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a work file was left behind";
    for (const char* table : {"lcr", "lcr_lt", "sci"}) {
      SCOPED_TRACE(table);
      // At least two runs of a year, so that the merge takes them from the disk (one entry of
      // the sort gives a combination's rows of every residency period of lcr_lt).
      const int largest_year = std::stoi(in_memory.value(
          std::string("select max(n) from (select count(distinct year_num, StudyAreaID, "
                      "FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id) n "
                      "from ") +
          table + " group by year_num) years"));
      EXPECT_GT(largest_year, buffer.rows_a_run);
      EXPECT_EQ(sorted_rows(on_disk, table), sorted_rows(in_memory, table));
    }
    for (const char* table : {"prd", "prd_lt"}) {
      SCOPED_TRACE(table);
      // A group of more rows than a run of the smaller buffer, and of prd_lt than one of either.
      EXPECT_GT(largest_group(in_memory, table, false),
                std::string(table) == "prd" ? kRankedARun : 28);
      EXPECT_EQ(sorted_rows(on_disk, table), sorted_rows(in_memory, table));
    }
  }
  std::filesystem::remove(dir);
}

TEST(SortToDisk, PondrelRankingsWriteTheRowsOfTheSortHeldInMemory) {
  const Options options = {{"individual res_percentile_lifetime", "true"},
                           {"prd", "true"},
                           {"gender", "each"},
                           {"race", "each"}};
  CancerStudy study(Model::pondrel);
  CancerRun in_memory = run_with_buffer(study, options, std::nullopt);
  ASSERT_EQ(in_memory.status, 0) << in_memory.err;
  ASSERT_GT(largest_group(in_memory, "prd", true), kRankedARun);
  CancerRun on_disk = run_with_buffer(study, options, kSmallBuffer);
  ASSERT_EQ(on_disk.status, 0) << on_disk.err;
  EXPECT_EQ(sorted_rows(on_disk, "prd"), sorted_rows(in_memory, "prd"));
}

TEST(SortToDisk, AWorkFileThatCannotBeMadeEndsTheMetricNamingTheSortTheDirectoryAndTheReason) {
  CancerStudy study(Model::ombrel);
  const std::string reason = "cannot make a sorting work file in /nonexistent/hhc-sort: No such "
                             "file or directory\n";
  const struct {
    Options options;
    std::string message;  // the last line
  } cases[] = {
      {{{"individual res_percentile_lifetime", "true"}, {"gender", "each"}, {"race", "each"}},
       "Error sorting the age-bin values of year 2001; " + reason},
      {{{"sci", "true"}, {"gender", "each"}, {"race", "each"}},
       "Error sorting the incidence rows of year 2001; " + reason},
  };
  for (const auto& c : cases) {
    CancerRun r = run_with_buffer(study, c.options, kSmallBuffer, "/nonexistent/hhc-sort");
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.err.size(), c.message.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message) << r.err;
  }
}

}  // namespace
}  // namespace quav
