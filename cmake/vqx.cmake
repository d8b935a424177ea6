# Helpers shared by the folders' CMakeLists.

set(VQX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# The suites that share CTest entries with others of their program (see vqx_gtest_suites.cmake).
get_filename_component(VQX_SHORT_SUITES_FILE ${CMAKE_CURRENT_LIST_DIR}/../tests/ctest_short_suites.txt
  ABSOLUTE)

# vqx_add_tests(<prefix> <libraries...> [OWN_PROGRAM <test names...>] [PCH <headers...>]
#               [PCH_FROM <target>] [SUPPORT <object libraries...>] [LABEL <label>]
#               [SERIAL <suites...>])
# Builds the tests of the calling folder: every tests/test_*.cpp goes into one
# program, <prefix>_tests, except those named after OWN_PROGRAM, which get a
# program of their own, <prefix>_<name> (a test file that replaces a function of
# the library it tests, for example).  The folder's tests/support_*.cpp are
# compiled once (object library <prefix>_test_support) and linked into each of
# its programs; the programs see the folder's tests/ directory for shared
# fixtures.  The names of the programs are left in <prefix>_TEST_TARGETS.
# PCH gives the folder's programs a precompiled header of their own (GoogleTest's
# and the headers named) in place of the shared one: for libraries whose usage
# changes the compiler's flags (Qt asks for position-independent code), with
# which the shared header cannot be used.  PCH_FROM reuses the header of a target
# made elsewhere (folders that share one header, such as the client's windows).
# SUPPORT names object libraries of test support shared between folders; each
# program links them.  LABEL is the CTest label of the suites (the prefix when
# not given).  SERIAL names suites that CTest runs with no other test beside them.
#
# CTest runs one process per test suite (--gtest_filter=<suite>.*), the short
# suites of tests/ctest_short_suites.txt a few to a process (vqx_gtest_suites.cmake):
# the suites are read from the built program when ctest starts.  Tests that open an
# engine in service mode give its local access point a port of their own
# ("access"/"local_port"), so suites and test runs never share a port.
function(vqx_add_tests prefix)
  if(NOT VQX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PCH_FROM;LABEL" "OWN_PROGRAM;PCH;SUPPORT;SERIAL")
  set(libraries ${ARG_UNPARSED_ARGUMENTS})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support_*.cpp)
  if(NOT test_sources)
    return()
  endif()

  # What every test source of the folder is compiled and linked with.
  set(usage ${prefix}_test_usage)
  add_library(${usage} INTERFACE)
  target_include_directories(${usage} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${usage} INTERFACE ${libraries} vqx_test_support
    GTest::gtest GTest::gmock)
  # VQX_TEST_BINARY_DIR (the program's folder) and VQX_TEST_DATA_DIR (the
  # folder's tests/data, through the link test_data beside the program) are
  # found at run time: no path of the checkout is compiled in.  They come from
  # tests/support/test_paths.h, part of the precompiled header when there is one
  # (a precompiled header must come first), else included by the compiler.
  if(NOT VQX_PCH)
    target_compile_options(${usage} INTERFACE "SHELL:-include test_paths.h")
  endif()
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/tests/data ${CMAKE_CURRENT_BINARY_DIR}/test_data
    SYMBOLIC)
  set(pch_from vqx_test_main)
  if(ARG_PCH_FROM)
    set(pch_from ${ARG_PCH_FROM})
  elseif(ARG_PCH AND VQX_PCH)
    set(pch_from ${prefix}_test_pch)
    set(pch_source ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_test_pch.cpp)
    file(CONFIGURE OUTPUT ${pch_source} CONTENT "// precompiled header of ${prefix}'s tests\n")
    add_library(${pch_from} OBJECT ${pch_source})
    target_link_libraries(${pch_from} PUBLIC ${usage})
    target_precompile_headers(${pch_from} PRIVATE
      [["test_paths.h"]] <gtest/gtest.h> <gmock/gmock.h> ${ARG_PCH})
  endif()
  if(support_sources)
    add_library(${prefix}_test_support OBJECT ${support_sources})
    target_link_libraries(${prefix}_test_support PUBLIC ${usage})
    vqx_test_pch(${prefix}_test_support ${pch_from})
  endif()

  set(programs)
  set(shared_sources)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    if(name IN_LIST ARG_OWN_PROGRAM)
      add_executable(${prefix}_${name} ${src})
      list(APPEND programs ${prefix}_${name})
    else()
      list(APPEND shared_sources ${src})
    endif()
  endforeach()
  if(shared_sources)
    add_executable(${prefix}_tests ${shared_sources})
    list(APPEND programs ${prefix}_tests)
  endif()

  foreach(target IN LISTS programs)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${VQX_TEST_UNITY_BATCH_SIZE})
    target_link_libraries(${target} PRIVATE ${usage} vqx_test_main)
    if(support_sources)
      # Linked as objects: every program gets all of them, the leak checker's
      # settings among them, whether or not it calls into them.
      target_link_libraries(${target} PRIVATE ${prefix}_test_support)
    endif()
    if(ARG_SUPPORT)
      target_link_libraries(${target} PRIVATE ${ARG_SUPPORT})
    endif()
    vqx_test_pch(${target} ${pch_from})
    # Sanitizer options come from the environment (scripts/test sets them).
    set(label ${prefix})
    if(ARG_LABEL)
      set(label ${ARG_LABEL})
    endif()
    _vqx_add_gtest_suites(${target} LABEL ${label} SERIAL ${ARG_SERIAL})
  endforeach()
  set(${prefix}_TEST_TARGETS ${programs} PARENT_SCOPE)
endfunction()

# The test programs share one precompiled GoogleTest and standard library
# header (made by vqx_test_main in tests/support) when VQX_PCH is on; a folder
# with a header of its own names the target that makes it.
function(vqx_test_pch target)
  set(from vqx_test_main)
  if(ARGC GREATER 1)
    set(from ${ARGV1})
  endif()
  if(VQX_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Registers one CTest entry per GoogleTest suite of a built test program.  The
# list of suites is taken from the program (--gtest_list_tests) when ctest
# starts and again whenever the program or this file is newer than the list.  The suites
# named in the program's VQX_PICTURE_SUITES property run only through their
# picture entries (vqxcwin_picture_test), which may set it after this call.
function(_vqx_add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LABEL" "SERIAL")
  string(REPLACE ";" "," serial "${ARG_SERIAL}")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(CONCAT content
    "set(program [==[$<TARGET_FILE:${target}>]==])\n"
    "set(suites_file [==[${suites_file}]==])\n"
    "set(short_file [==[${VQX_SHORT_SUITES_FILE}]==])\n"
    "if(DEFINED ENV{VQX_TEST_PER_SUITE})\n"
    "  string(APPEND suites_file \".each\")\n"
    "endif()\n"
    "if(EXISTS \"\${program}\")\n"
    "  if(NOT EXISTS \"\${suites_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${suites_file}\"\n"
    "      OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${suites_file}\"\n"
    "      OR \"\${short_file}\" IS_NEWER_THAN \"\${suites_file}\"\n"
    "      OR [==[${VQX_CMAKE_DIR}/vqx_gtest_suites.cmake]==] IS_NEWER_THAN \"\${suites_file}\")\n"
    "    include([==[${VQX_CMAKE_DIR}/vqx_gtest_suites.cmake]==])\n"
    "    vqx_gtest_suites(\"\${program}\" \"\${suites_file}\"\n"
    "      [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${ARG_LABEL}]==] [==[${serial}]==]\n"
    "      [==[$<JOIN:$<TARGET_PROPERTY:${target},VQX_PICTURE_SUITES>,$<COMMA>>]==]\n"
    "      \"\${short_file}\")\n"
    "  endif()\n"
    "  include(\"\${suites_file}\")\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
