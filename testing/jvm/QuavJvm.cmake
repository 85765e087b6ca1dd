# JVM test harness: compiles small Java host classes in the build tree and runs them under CTest in a
# JVM with JNI checking on, the native library found through java.library.path.
include_guard(GLOBAL)

find_package(Java 17 REQUIRED COMPONENTS Runtime Development)
# jni.h of the same JDK that runs the tests.
if(NOT QUAV_JNI_INCLUDE_DIRS)
  get_filename_component(_quav_javac_real "${Java_JAVAC_EXECUTABLE}" REALPATH)
  get_filename_component(_quav_jdk_home "${_quav_javac_real}/../.." ABSOLUTE)
  if(EXISTS "${_quav_jdk_home}/include/jni.h")
    set(QUAV_JNI_INCLUDE_DIRS "${_quav_jdk_home}/include" "${_quav_jdk_home}/include/linux"
        CACHE STRING "Include directories of the JDK's jni.h")
  else()
    find_package(JNI REQUIRED)
    set(QUAV_JNI_INCLUDE_DIRS "${JNI_INCLUDE_DIRS}" CACHE STRING "Include directories of the JDK's jni.h")
  endif()
endif()

# quav_add_jvm_test(NAME <name> LIBRARY <target> JAVA_SOURCES <files...> MAIN_CLASS <class>
#                   [CASES <case...>] [LIBRARY_DIR <dir>] [ENVIRONMENT <VAR=value...>])
# Compiles the sources into <build>/<name>_classes and adds one CTest test per case (named
# <name>.<case>, the case passed as the main class's only argument), or one test <name> without
# CASES. LIBRARY_DIR overrides the directory put on java.library.path (default: the library's own).
# A test fails on a non-zero exit status or on any "WARNING" or "FATAL" from the JNI checker.
function(quav_add_jvm_test)
  cmake_parse_arguments(ARG "" "NAME;LIBRARY;MAIN_CLASS;LIBRARY_DIR" "JAVA_SOURCES;CASES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_LIBRARY OR NOT ARG_MAIN_CLASS OR NOT ARG_JAVA_SOURCES)
    message(FATAL_ERROR "quav_add_jvm_test: NAME, LIBRARY, JAVA_SOURCES and MAIN_CLASS are required")
  endif()
  set(classes "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_classes")
  set(stamp "${classes}.stamp")
  set(sources)
  foreach(src IN LISTS ARG_JAVA_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${abs}")
  endforeach()
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${classes}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${classes}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" -Xlint:all -Werror -d "${classes}" ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${sources}
    COMMENT "Compiling Java host classes of ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_NAME}_classes ALL DEPENDS "${stamp}")
  add_dependencies(${ARG_NAME}_classes ${ARG_LIBRARY})

  if(ARG_LIBRARY_DIR)
    set(libdir "${ARG_LIBRARY_DIR}")
  else()
    set(libdir "$<TARGET_FILE_DIR:${ARG_LIBRARY}>")
  endif()
  # Native access is granted explicitly: newer JVMs warn on loadLibrary otherwise, and any warning fails.
  set(command "${Java_JAVA_EXECUTABLE}" --enable-native-access=ALL-UNNAMED -Xcheck:jni "-Djava.library.path=${libdir}" -cp "${classes}" ${ARG_MAIN_CLASS})

  set(tests)
  if(ARG_CASES)
    foreach(case IN LISTS ARG_CASES)
      add_test(NAME ${ARG_NAME}.${case} COMMAND ${command} ${case})
      list(APPEND tests ${ARG_NAME}.${case})
    endforeach()
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${command})
    list(APPEND tests ${ARG_NAME})
  endif()
  set_tests_properties(${tests} PROPERTIES
    LABELS jvm
    TIMEOUT 120
    FAIL_REGULAR_EXPRESSION "WARNING;FATAL"
    ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
