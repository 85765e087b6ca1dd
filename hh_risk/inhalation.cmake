# The inhalation run of hh_risk and its tests.
target_sources(hh_risk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/micro_calc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/micro_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/micro_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/micro_tables.cpp)

add_executable(hh_risk_micro_fields_test
  ${CMAKE_CURRENT_LIST_DIR}/micro_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/micro_fields.cpp)
target_link_libraries(hh_risk_micro_fields_test PRIVATE hh_common GTest::gtest_main)
quav_add_unit_test(hh_risk_micro_fields_test)

add_executable(hh_risk_micro_run_test ${CMAKE_CURRENT_LIST_DIR}/tests/micro_run_test.cpp)
target_link_libraries(hh_risk_micro_run_test PRIVATE hh_common quav_db_testing GTest::gtest_main)
target_compile_definitions(hh_risk_micro_run_test PRIVATE
  HH_RISK_EXE="$<TARGET_FILE:hh_risk>"
  HH_RISK_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/fixtures")
add_dependencies(hh_risk_micro_run_test hh_risk)
quav_add_db_test(hh_risk_micro_run_test)
