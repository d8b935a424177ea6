# Run by ctest (see _vqx_add_gtest_suites in vqx.cmake): lists the suites of a
# GoogleTest program and writes the CTest entries for them, one per suite.

cmake_policy(VERSION 3.25)

# vqx_gtest_suites(<program> <output file> <working directory> <label> [<serial suites>
#                  [<picture suites>]])
# The serial suites (a comma-separated list) run with no other test beside them. The picture
# suites (comma-separated too) get no entry here: they run on a virtual display through their
# own picture entries, and an ordinary run would only start their fixtures (an engine child
# for some) to skip them.
function(vqx_gtest_suites program output workdir label)
  set(serial_suites "")
  if(ARGC GREATER 4)
    string(REPLACE "," ";" serial_suites "${ARGV4}")
  endif()
  set(picture_suites "")
  if(ARGC GREATER 5)
    string(REPLACE "," ";" picture_suites "${ARGV5}")
  endif()
  # The plain listing, read line by line: "<suite>." then "  <case>" for each of its cases
  # (a typed or parameterized one followed by "  # <its parameter>"). Reading GoogleTest's
  # JSON listing instead took about six seconds for the whole tree before the first test could
  # start (CMake parses the whole document again for every value it reads from it), on one
  # processor while the others waited.
  execute_process(
    COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 120
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${program} failed (${rc}):\n${out}${err}")
  endif()
  # The parameters' texts may hold anything (a ";" would split a line): they go first.
  string(REGEX REPLACE "  # [^\n]*" "" out "${out}")
  string(REPLACE ";" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")

  # The suites in the program's order, with the count of their enabled cases.
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  (.+)$")
      set(case "${CMAKE_MATCH_1}")
      if(suite STREQUAL "")
        message(FATAL_ERROR "Listing the tests of ${program}: a case before any suite:\n${out}")
      endif()
      if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT case MATCHES "^DISABLED_")
        math(EXPR enabled_${suite_index} "${enabled_${suite_index}} + 1")
      endif()
    elseif(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(LENGTH suites suite_index)
      list(APPEND suites "${suite}")
      set(enabled_${suite_index} 0)
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "Listing the tests of ${program}: unexpected line \"${line}\"")
    endif()
  endforeach()

  set(script "")
  list(LENGTH suites n_suites)
  if(n_suites GREATER 0)
    math(EXPR last_suite "${n_suites} - 1")
    foreach(i RANGE ${last_suite})
      list(GET suites ${i} suite)
      if(suite IN_LIST picture_suites)
        continue()
      endif()
      set(enabled ${enabled_${i}})
      # Each case had 300 s when it ran alone; a suite gets that for its first
      # case and 30 s for each further one.
      set(timeout 300)
      if(enabled GREATER 1)
        math(EXPR timeout "300 + 30 * (${enabled} - 1)")
      endif()
      # The larger suites start first.
      set(properties "WORKING_DIRECTORY [==[${workdir}]==] LABELS [==[${label}]==]"
        " SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${enabled}")
      if(enabled EQUAL 0)
        string(APPEND properties " DISABLED TRUE")
      endif()
      if(suite IN_LIST serial_suites)
        string(APPEND properties " RUN_SERIAL TRUE")
      endif()
      string(CONCAT properties ${properties})
      string(APPEND script
        "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
    endforeach()
  endif()
  file(WRITE "${output}" "${script}")
endfunction()
