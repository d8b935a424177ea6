# Helpers shared by the folders' CMakeLists.

# vqx_add_tests(<prefix> <libraries...> [LOCAL_ENDPOINT <test names...>])
# Builds one test program per tests/test_*.cpp of the calling folder and
# registers its cases with CTest.  Each program also sees the folder's
# tests/ directory for shared fixtures.  The programs named after
# LOCAL_ENDPOINT (e.g. test_server) open a real engine in service mode, which
# listens on the fixed local access point 127.0.0.1:28000: CTest never runs two
# of them at once.
function(vqx_add_tests prefix)
  if(NOT VQX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LOCAL_ENDPOINT")
  set(libraries ${ARG_UNPARSED_ARGUMENTS})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support_*.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src} ${support_sources})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${target} PRIVATE ${libraries} vqx_test_support GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      VQX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      VQX_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    # Sanitizer options come from the environment (scripts/test sets them).
    if(name IN_LIST ARG_LOCAL_ENDPOINT)
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES RESOURCE_LOCK engine_local_endpoint)
    else()
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
    endif()
  endforeach()
endfunction()
