# Run by ctest (see _vqx_add_gtest_suites in vqx.cmake): lists the suites of a
# GoogleTest program and writes the CTest entries for them, one per suite.

cmake_policy(VERSION 3.25)

# vqx_gtest_suites(<program> <output file> <working directory> <label> [<serial suites>])
# The serial suites (a comma-separated list) run with no other test beside them.
function(vqx_gtest_suites program output workdir label)
  set(serial_suites "")
  if(ARGC GREATER 4)
    string(REPLACE "," ";" serial_suites "${ARGV4}")
  endif()
  set(json_file "${output}.json")
  file(REMOVE "${json_file}")
  execute_process(
    COMMAND "${program}" --gtest_list_tests "--gtest_output=json:${json_file}"
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 120
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${json_file}")
    message(FATAL_ERROR "Listing the tests of ${program} failed (${rc}):\n${out}")
  endif()
  file(READ "${json_file}" json)
  file(REMOVE "${json_file}")

  set(script "")
  string(JSON n_suites LENGTH "${json}" testsuites)
  if(n_suites GREATER 0)
    math(EXPR last_suite "${n_suites} - 1")
    foreach(i RANGE ${last_suite})
      string(JSON suite GET "${json}" testsuites ${i} name)
      string(JSON n_cases LENGTH "${json}" testsuites ${i} testsuite)
      set(enabled 0)
      if(n_cases GREATER 0)
        math(EXPR last_case "${n_cases} - 1")
        foreach(j RANGE ${last_case})
          string(JSON case GET "${json}" testsuites ${i} testsuite ${j} name)
          if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT case MATCHES "^DISABLED_")
            math(EXPR enabled "${enabled} + 1")
          endif()
        endforeach()
      endif()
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
