# The ingestion run of hh_risk: its sources and its tests.

target_sources(hh_risk PRIVATE
  cohort_doses.cpp
  cohort_monte_carlo.cpp
  cohort_records.cpp
  cohort_result_rows.cpp
  cohort_windows.cpp)

# The arithmetic of the exposure windows, without a server.
add_executable(hh_risk_cohort_windows_test tests/cohort_windows_test.cpp cohort_windows.cpp
  cohort_records.cpp)
target_link_libraries(hh_risk_cohort_windows_test PRIVATE hh_common GTest::gtest_main)
quav_add_unit_test(hh_risk_cohort_windows_test)

# The ingestion run end to end against the throwaway server.
add_executable(hh_risk_cohort_run_test tests/cohort_run_test.cpp)
target_link_libraries(hh_risk_cohort_run_test PRIVATE hh_common quav_db_testing GTest::gtest_main)
target_compile_definitions(hh_risk_cohort_run_test PRIVATE
  HH_RISK_EXE="$<TARGET_FILE:hh_risk>"
  HH_RISK_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
add_dependencies(hh_risk_cohort_run_test hh_risk)
quav_add_db_test(hh_risk_cohort_run_test)

add_executable(hh_risk_cohort_rows_test tests/cohort_result_rows_test.cpp cohort_result_rows.cpp)
target_link_libraries(hh_risk_cohort_rows_test PRIVATE hh_common quav_db_testing GTest::gtest_main)
quav_add_db_test(hh_risk_cohort_rows_test)
