# Helpers that register test executables with CTest under the suite's labels.

# Unit tests: no server, no JVM.
function(quav_add_unit_test target)
  gtest_discover_tests(${target} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()

# Database tests: all share one throwaway MariaDB server that the `quav_db` fixture starts before
# the first of them and stops after the last, also when tests fail.
set(QUAV_TEST_DB_DIR ${CMAKE_BINARY_DIR}/testing/db CACHE INTERNAL "")
set(QUAV_TEST_DB_USER quav_test CACHE STRING "User of the throwaway test server")
if(NOT QUAV_TEST_DB_PASSWORD)
  string(RANDOM LENGTH 24 _quav_password)
  set(QUAV_TEST_DB_PASSWORD ${_quav_password} CACHE STRING "Password of the throwaway test server")
endif()
set(QUAV_TEST_DB_ENV
    MYSQL_HOME=${QUAV_TEST_DB_DIR}
    MYSQL_USER=${QUAV_TEST_DB_USER}
    MYSQL_PASSWORD=${QUAV_TEST_DB_PASSWORD})

# A second throwaway server, for tests of a setting that a server takes only when it starts: on it
# a statement that gives up waiting for a row lock takes back its session's whole transaction
# (innodb_rollback_on_timeout). The `quav_db_rollback` fixture starts it.
set(QUAV_TEST_DB_ROLLBACK_DIR ${CMAKE_BINARY_DIR}/testing/db_rollback CACHE INTERNAL "")

# A third, set up as a stock Linux server in a cluster or a pair of replicating primaries: it tells
# database and table names apart by letter case (lower_case_table_names=0, the default on Linux)
# and numbers auto_increment columns in steps of 3 from 2. The `quav_db_case_sensitive` fixture
# starts it.
set(QUAV_TEST_DB_CASE_SENSITIVE_DIR ${CMAKE_BINARY_DIR}/testing/db_case_sensitive CACHE INTERNAL "")

# A fourth, which logs every statement of every session into its mysql.general_log table: for the
# tests that compare what a program reads with what it declares it reads. The
# `quav_db_general_log` fixture starts it.
set(QUAV_TEST_DB_GENERAL_LOG_DIR ${CMAKE_BINARY_DIR}/testing/db_general_log CACHE INTERNAL "")

# A fifth, which its tests stop and start again (testing::restart_server), as a server restarts
# under its clients' sessions: its tests run alone. The `quav_db_restartable` fixture starts it.
set(QUAV_TEST_DB_RESTARTABLE_DIR ${CMAKE_BINARY_DIR}/testing/db_restartable CACHE INTERNAL "")

# The HOME of every database test and of the programs it runs: it holds no option file, so that a
# ~/.my.cnf of the user's, which the client library reads last, never points a test elsewhere.
set(QUAV_TEST_HOME ${CMAKE_BINARY_DIR}/testing/home CACHE INTERNAL "")

# quav_add_db_test(<target> [LABEL <label>] [ROLLBACK_ON_TIMEOUT | CASE_SENSITIVE_NAMES |
#                  GENERAL_LOG | RESTARTABLE | BESIDE_CASE_SENSITIVE] [TEST_FILTER <expr>]
#                  [TEST_PREFIX <prefix>] [ALONE]): with ROLLBACK_ON_TIMEOUT, CASE_SENSITIVE_NAMES,
# GENERAL_LOG or RESTARTABLE the tests, and the programs they run, use the second, the third, the
# fourth or the fifth server (RESTARTABLE tests run alone); with BESIDE_CASE_SENSITIVE the first,
# and the third started beside it for the tests to point programs at
# (QUAV_TEST_DB_CASE_SENSITIVE_DIR), the executable run as one test named after it. TEST_FILTER
# and TEST_PREFIX pick and name the tests, as gtest_discover_tests does. ALONE runs each test
# while no other runs: for a test that changes a global setting of the server for a moment, which
# a session that another test opens meanwhile would take.
function(quav_add_db_test target)
  cmake_parse_arguments(ARG
                        "ROLLBACK_ON_TIMEOUT;CASE_SENSITIVE_NAMES;GENERAL_LOG;RESTARTABLE;BESIDE_CASE_SENSITIVE;ALONE"
                        "LABEL;TEST_FILTER;TEST_PREFIX" "" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL db)
  endif()
  set(picked)
  if(ARG_TEST_FILTER)
    list(APPEND picked TEST_FILTER ${ARG_TEST_FILTER})
  endif()
  if(ARG_TEST_PREFIX)
    list(APPEND picked TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  # The server's settings reach the tests through quav_db_testing, which puts them into the
  # test process's environment (and so into the programs it runs) whatever the environment holds;
  # QUAV_TEST_DB_HOME picks one of this build's servers.
  if(ARG_ROLLBACK_ON_TIMEOUT OR ARG_CASE_SENSITIVE_NAMES OR ARG_GENERAL_LOG OR ARG_RESTARTABLE)
    set(alone ${ARG_ALONE})
    if(ARG_ROLLBACK_ON_TIMEOUT)
      set(fixture quav_db_rollback)
      set(home ${QUAV_TEST_DB_ROLLBACK_DIR})
    elseif(ARG_GENERAL_LOG)
      set(fixture quav_db_general_log)
      set(home ${QUAV_TEST_DB_GENERAL_LOG_DIR})
    elseif(ARG_RESTARTABLE)
      set(fixture quav_db_restartable)
      set(home ${QUAV_TEST_DB_RESTARTABLE_DIR})
      set(alone TRUE)
    else()
      set(fixture quav_db_case_sensitive)
      set(home ${QUAV_TEST_DB_CASE_SENSITIVE_DIR})
    endif()
    gtest_discover_tests(${target} ${picked}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${ARG_LABEL} FIXTURES_REQUIRED ${fixture} TIMEOUT 1800
                 ENVIRONMENT QUAV_TEST_DB_HOME=${home} RUN_SERIAL ${alone})
  elseif(ARG_BESIDE_CASE_SENSITIVE)
    # One CTest test for the whole executable: a discovered test takes no list of fixtures.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL}
                         FIXTURES_REQUIRED "quav_db;quav_db_case_sensitive" TIMEOUT 1800)
  else()
    gtest_discover_tests(${target} ${picked}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${ARG_LABEL} FIXTURES_REQUIRED quav_db TIMEOUT 1800
                 RUN_SERIAL ${ARG_ALONE})
  endif()
endfunction()

# Unit tests rebuilt from their sources under AddressSanitizer and UndefinedBehaviorSanitizer, leak
# checking on, so that a leak or a use of freed storage on any path fails the run.
# quav_add_sanitized_unit_test(<target> PREFIX <prefix> SOURCES <files...> [INCLUDES <dirs...>])
function(quav_add_sanitized_unit_test target)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;INCLUDES" ${ARGN})
  set(flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
  target_compile_options(${target} PRIVATE ${flags})
  target_link_options(${target} PRIVATE ${flags})
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
  gtest_discover_tests(${target}
    TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES LABELS unit ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
