# Helpers shared by every deliverable.

# tarvine_export_header(TARGET MACRO): defines MACRO as the default-visibility
# attribute while TARGET itself is compiled, so its exported C functions are
# visible and everything else stays hidden.
function(tarvine_export_macro target macro)
  target_compile_definitions(${target} PRIVATE "${macro}=__attribute__((visibility(\"default\")))")
  target_compile_definitions(${target} INTERFACE "${macro}=")
endfunction()

# tarvine_unoptimised_in_test_build(TARGET): the test and benchmark
# programs' own units are compiled without optimisation in the sanitizer
# build, where only the libraries' code needs -O1 and these units' compile
# time dominates the build. They keep AddressSanitizer (their buffers and
# stack objects are what the libraries are handed) but leave
# UndefinedBehaviorSanitizer's checks to the libraries' own units, which is
# where the code under test runs; the checks cost these units a fifth of
# their compile time. Their precompiled headers follow suit.
function(tarvine_unoptimised_in_test_build target)
  if(TARVINE_SANITIZE AND TARVINE_FAST_TEST_BUILD)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
endfunction()

# The precompiled headers every test program shares: GoogleTest, the
# standard library and, for the Qt tests, the Qt widgets. Each set is
# compiled once by a program of its own (never linked). A precompiled header
# only serves units built with the same code generation flags, so every test
# unit is built -fPIC, as Qt asks of its users anyway.
# Made by the first test, wherever it is declared.
function(tarvine_add_test_pch_hosts)
  set(headers
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic> <chrono> <cstdint>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>
    [["testsupport/testsupport.h"]])
  set(host ${CMAKE_SOURCE_DIR}/testsupport/src/pch_host.cpp)
  add_executable(testsupport_pch EXCLUDE_FROM_ALL ${host})
  set_target_properties(testsupport_pch PROPERTIES AUTOMOC OFF)
  target_compile_options(testsupport_pch PRIVATE -fPIC)
  tarvine_unoptimised_in_test_build(testsupport_pch)
  target_link_libraries(testsupport_pch PRIVATE testsupport)
  target_precompile_headers(testsupport_pch PRIVATE ${headers})
  add_executable(testsupport_qt_pch EXCLUDE_FROM_ALL ${host})
  set_target_properties(testsupport_qt_pch PROPERTIES AUTOMOC OFF)
  target_compile_options(testsupport_qt_pch PRIVATE -fPIC)
  tarvine_unoptimised_in_test_build(testsupport_qt_pch)
  target_link_libraries(testsupport_qt_pch PRIVATE testsupport Qt6::Widgets)
  target_precompile_headers(testsupport_qt_pch PRIVATE ${headers}
    <QApplication> <QCoreApplication> <QLabel> <QObject> <QString> <QStringList> <QTimer>
    <QWidget>)
endfunction()

# tarvine_namespace_export_macro(TARGET MACRO): as tarvine_export_macro, in the
# standard attribute form, which GCC and clang both take in front of a
# namespace name ("namespace MACRO platform {") as well as in front of a
# declaration.
function(tarvine_namespace_export_macro target macro)
  target_compile_definitions(${target} PRIVATE "${macro}=[[gnu::visibility(\"default\")]]")
  target_compile_definitions(${target} INTERFACE "${macro}=")
endfunction()

# tarvine_no_undefined(TARGET): a shared library must resolve every symbol at
# link time. Not in the libFuzzer build: clang links its sanitizer runtimes
# into executables only, so a library's sanitizer calls stay open until then.
function(tarvine_no_undefined target)
  if(NOT TARVINE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# tarvine_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...] [QT | XCB])
# One GoogleTest executable registered with CTest. Every test runs with its
# own home, data folders and registry root (testsupport's main sets them up),
# so no test touches the real home. QT gives the test a QApplication on the
# offscreen platform, XCB one on the desktop platform on a virtual display
# of the test's own (Xvfb). Tests share testsupport's precompiled headers.
function(tarvine_add_test)
  cmake_parse_arguments(T "QT;XCB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT TARVINE_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET testsupport_pch)
    tarvine_add_test_pch_hosts()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE -fPIC)
  tarvine_unoptimised_in_test_build(${T_NAME})
  if(T_XCB)
    target_link_libraries(${T_NAME} PRIVATE testsupport_xcb_main)
    set(pch testsupport_qt_pch)
  elseif(T_QT)
    target_link_libraries(${T_NAME} PRIVATE testsupport_qt_main)
    set(pch testsupport_qt_pch)
  else()
    target_link_libraries(${T_NAME} PRIVATE testsupport_main)
    set(pch testsupport_pch)
  endif()
  # The shared headers are C++ only: a program with C units goes without.
  list(FILTER T_SOURCES INCLUDE REGEX "\\.c$")
  if(NOT T_SOURCES AND TARVINE_FAST_TEST_BUILD)
    set_property(TARGET ${T_NAME} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${pch})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVINE_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
    TARVINE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QPA_PLATFORM=offscreen")
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
  if(T_XCB)
    # The X keyboard library hands strndup a buffer without a terminating
    # zero, which the sanitizer's strict string check takes for an overflow
    # as the desktop platform starts.
    set_tests_properties(${T_NAME} PROPERTIES
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::strict_string_checks=0")
  endif()
endfunction()

# tarvine_add_bench(NAME name SOURCES ... [LIBS ...])
function(tarvine_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVINE_BUILD_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
  tarvine_unoptimised_in_test_build(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  target_compile_definitions(${B_NAME} PRIVATE
    TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVINE_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
    TARVINE_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# tarvine_add_fuzz_target(NAME name SOURCES ... SEEDS dir [LIBS ...] [RUNS n])
# A fuzz target: SOURCES define LLVMFuzzerTestOneInput, SEEDS holds its seed
# corpus. In the normal build testsupport's replay driver runs it over the
# seeds and RUNS deterministic mutations of them (CTest label fuzz); with
# TARVINE_FUZZ (scripts/fuzz.sh, clang) it becomes a libFuzzer program.
function(tarvine_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SEEDS;RUNS" "SOURCES;LIBS" ${ARGN})
  set(target ${F_NAME}_fuzz)
  get_filename_component(seeds ${F_SEEDS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(TARVINE_FUZZ)
    add_executable(${target} ${F_SOURCES})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport/include)
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz.sh finds the corpus of a target here.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${F_NAME} "${seeds}\n")
    return()
  endif()
  if(NOT TARVINE_BUILD_TESTS)
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 5000)
  endif()
  add_executable(${target} ${F_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport/include)
  target_link_libraries(${target} PRIVATE testsupport_fuzz_replay ${F_LIBS})
  add_test(NAME ${target} COMMAND ${target} --runs ${F_RUNS} ${seeds})
  set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# tarvine_automoc_where_needed(): AUTOMOC costs every target a generator run
# and a compiled unit, so it stays on only for targets whose own sources, or
# the headers beside them that moc would scan (same base name), declare Qt
# meta-objects. Called once, after every target is declared.
function(tarvine_automoc_where_needed)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(NOT automoc)
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(meta_objects OFF)
      foreach(source ${sources})
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        get_filename_component(stem ${path} NAME_WLE)
        get_filename_component(folder ${path} DIRECTORY)
        foreach(candidate ${path} ${folder}/${stem}.h ${folder}/${stem}.hpp ${folder}/${stem}_p.h)
          if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
            file(STRINGS ${candidate} hits REGEX "Q_(OBJECT|GADGET|NAMESPACE|PLUGIN_METADATA)"
              LIMIT_COUNT 1)
            if(hits)
              set(meta_objects ON)
              break()
            endif()
          endif()
        endforeach()
        if(meta_objects)
          break()
        endif()
      endforeach()
      if(NOT meta_objects)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endforeach()
  endwhile()
endfunction()
