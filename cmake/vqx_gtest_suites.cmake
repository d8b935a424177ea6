# Run by ctest (see _vqx_add_gtest_suites in vqx.cmake): lists the suites of a
# GoogleTest program and writes the CTest entries for them, one per suite or per few short ones.

cmake_policy(VERSION 3.25)

# vqx_gtest_suites(<program> <output file> <working directory> <label> [<serial suites>
#                  [<picture suites> [<short suites' file>]]])
# The serial suites (a comma-separated list) run with no other test beside them. The picture
# suites (comma-separated too) get no entry here: they run on a virtual display through their
# own picture entries, and an ordinary run would only start their fixtures (an engine child
# for some) to skip them.
#
# The short suites (those of the short suites' file, "<suite> <seconds>" a line) share
# entries: each such entry runs a few of the program's short suites, one after the other in the
# program's order, in one process (--gtest_filter=A.*:B.*), up to VQX_TEST_BATCH_TIME (in
# hundredths of a second) of their times together and VQX_TEST_BATCH_MAX_SUITES suites, and is
# named after them ("A+B", so that ctest -R A still finds A). A test process starts at a cost
# of its own (the loader, the sanitizers' set-up, Qt, the leak check at its end), which for
# most of these suites was more than their cases took. A suite not in the file (a new one, a
# long one) and a serial one have an entry of their own; so has every suite when the
# environment has VQX_TEST_PER_SUITE set (as when the file's times are measured again).
set(VQX_TEST_BATCH_TIME 300)
set(VQX_TEST_BATCH_MAX_SUITES 12)
function(vqx_gtest_suites program output workdir label)
  set(serial_suites "")
  if(ARGC GREATER 4)
    string(REPLACE "," ";" serial_suites "${ARGV4}")
  endif()
  set(picture_suites "")
  if(ARGC GREATER 5)
    string(REPLACE "," ";" picture_suites "${ARGV5}")
  endif()
  set(short_file "")
  if(ARGC GREATER 6 AND NOT DEFINED ENV{VQX_TEST_PER_SUITE})
    set(short_file "${ARGV6}")
  endif()
  # The short suites' times in hundredths of a second (CMake counts in integers).
  if(NOT short_file STREQUAL "" AND EXISTS "${short_file}")
    file(STRINGS "${short_file}" short_lines REGEX "^[^ #]+ [0-9]+(\\.[0-9]+)?$")
    foreach(line IN LISTS short_lines)
      if(line MATCHES "^([^ ]+) ([0-9]+)(\\.([0-9]+))?$")
        set(frac "${CMAKE_MATCH_4}00")
        string(SUBSTRING "${frac}" 0 2 frac)
        math(EXPR short_${CMAKE_MATCH_1} "${CMAKE_MATCH_2} * 100 + 1${frac} - 100")
      endif()
    endforeach()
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
  # The entry of the short suites gathered so far: their filters, names, cases and time.
  set(batch_filter "")
  set(batch_name "")
  set(batch_count 0)
  set(batch_cases 0)
  set(batch_time 0)
  list(LENGTH suites n_suites)
  if(n_suites GREATER 0)
    math(EXPR last_suite "${n_suites} - 1")
    foreach(i RANGE ${last_suite})
      list(GET suites ${i} suite)
      if(suite IN_LIST picture_suites)
        continue()
      endif()
      set(enabled ${enabled_${i}})
      if(DEFINED short_${suite} AND enabled GREATER 0 AND NOT suite IN_LIST serial_suites)
        math(EXPR time_after "${batch_time} + ${short_${suite}}")
        if(batch_count GREATER 0 AND (time_after GREATER VQX_TEST_BATCH_TIME
            OR NOT batch_count LESS VQX_TEST_BATCH_MAX_SUITES))
          _vqx_gtest_entry(script "${batch_name}" "${batch_filter}" ${batch_cases} OFF ${batch_time})
          set(batch_filter "")
          set(batch_name "")
          set(batch_count 0)
          set(batch_cases 0)
          set(time_after ${short_${suite}})
        endif()
        if(batch_count GREATER 0)
          string(APPEND batch_filter ":")
          string(APPEND batch_name "+")
        endif()
        string(APPEND batch_filter "${suite}.*")
        string(APPEND batch_name "${suite}")
        math(EXPR batch_count "${batch_count} + 1")
        math(EXPR batch_cases "${batch_cases} + ${enabled}")
        set(batch_time ${time_after})
        continue()
      endif()
      set(serial OFF)
      if(suite IN_LIST serial_suites)
        set(serial ON)
      endif()
      _vqx_gtest_entry(script "${suite}" "${suite}.*" ${enabled} ${serial} "")
    endforeach()
  endif()
  if(batch_count GREATER 0)
    _vqx_gtest_entry(script "${batch_name}" "${batch_filter}" ${batch_cases} OFF ${batch_time})
  endif()
  file(WRITE "${output}" "${script}")
endfunction()

# Appends to <script> the CTest entry <name> that runs the program's tests of <filter>
# (<enabled> cases; none: the entry is disabled). <time> is the measured time of the short
# suites of the entry in hundredths of a second, empty for a suite of its own.
macro(_vqx_gtest_entry script name filter enabled serial time)
  # Each case had 300 s when it ran alone; an entry gets that for its first case and 30 s for
  # each further one.
  set(timeout 300)
  if(${enabled} GREATER 1)
    math(EXPR timeout "300 + 30 * (${enabled} - 1)")
  endif()
  # The larger suites start first. The entries of short suites cost their seconds (as CTest's
  # times of earlier runs count, tests/ctest_cost_data.txt), so that they start after the long
  # suites whatever their count of cases.
  set(cost ${enabled})
  if(NOT "${time}" STREQUAL "")
    math(EXPR cost_whole "${time} / 100")
    math(EXPR cost_frac "${time} % 100 + 100")
    string(SUBSTRING "${cost_frac}" 1 2 cost_frac)
    set(cost "${cost_whole}.${cost_frac}")
  endif()
  set(properties "WORKING_DIRECTORY [==[${workdir}]==] LABELS [==[${label}]==]"
    " SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${cost}")
  if(${enabled} EQUAL 0)
    string(APPEND properties " DISABLED TRUE")
  endif()
  if(${serial})
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  string(CONCAT properties ${properties})
  string(APPEND ${script}
    "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
endmacro()
