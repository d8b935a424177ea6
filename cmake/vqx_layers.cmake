# The layers of the tree, one way up, kept by the build:
#
#   vqx_common   src/common        (root: src/, "common/...")
#   vqx_db       server/db         above vqx_common            "db/..."
#   vqxs_base    server/base       above vqx_common            "base/..."
#   vqx_devices  server/devices    above vqxs_base and vqx_db  "devices/..."
#   vqx_alarms   server/alarms     above vqx_devices           "alarms/..."
#   vqxs_core    server/core       above vqx_alarms            "core/..."
#   vqxdnt_host  service/          above vqx_common, sees only "base/vqxs.h"
#
# Each library's public include folder is an include root: a folder in the build tree that
# holds only links to what the library's users may include, under the names the sources use
# ("db/vqxdb.h" -> <root>/db -> server/db). A header a layer must not see is simply not
# there, so including it fails to compile.

# vqx_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <link>=<path>...)
# Makes the include root of <target> (build tree: include_roots/<target>/) with one link per
# argument, <link> relative to the root and pointing at <path>, and adds the root to the
# target's include folders with the given scope.
function(vqx_include_root target scope)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  # The links of every call for this target in this configuration (a target may get its root
  # from several folders).
  get_property(links GLOBAL PROPERTY VQX_INCLUDE_ROOT_LINKS_${target})
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "vqx_include_root(${target}): '${entry}' is not <link>=<path>")
    endif()
    string(SUBSTRING "${entry}" 0 ${eq} link)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 path)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "vqx_include_root(${target}): ${path} does not exist")
    endif()
    set(at ${root}/${link})
    # A link already right is kept (a directory link cannot be created over itself); anything
    # else there is replaced. Only the link itself is removed, never what it points at.
    set(current "")
    if(IS_SYMLINK "${at}")
      file(READ_SYMLINK "${at}" current)
    endif()
    if(NOT current STREQUAL path)
      if(IS_SYMLINK "${at}" OR EXISTS "${at}")
        file(REMOVE "${at}")
      endif()
      get_filename_component(parent "${at}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${path}" "${at}" SYMBOLIC)
    endif()
    list(APPEND links ${link})
  endforeach()
  set_property(GLOBAL PROPERTY VQX_INCLUDE_ROOT_LINKS_${target} ${links})
  # A link of an earlier configuration that the list no longer names is removed, so a header
  # of a library the target stopped using is not found through it any more.
  file(GLOB entries LIST_DIRECTORIES true "${root}/*")
  foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    if(IS_SYMLINK "${entry}" AND NOT name IN_LIST links)
      file(REMOVE "${entry}")
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# vqx_layer_check(<library> <header> <ALLOWED|REFUSED>)
# Registers one probe of the layer check: a source file that includes only <header>,
# preprocessed with the include folders a user of <library> gets (finding the headers is what
# is checked). The CTest entry LayerCheck runs every probe and fails when an ALLOWED header
# cannot be included or a REFUSED one can. With g++ a probe runs the directives alone
# (conditions and computed includes among them, no macro expanded in the text): half the time.
function(vqx_layer_check library header expect)
  if(NOT expect MATCHES "^(ALLOWED|REFUSED)$")
    message(FATAL_ERROR "vqx_layer_check(${library} ${header}): ALLOWED or REFUSED, not ${expect}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VQX_LAYER_CHECKS "${library}|${header}|${expect}")
endfunction()

# The rules the check holds the tree to: what a user of each library may and may not include.
foreach(rule IN ITEMS
    "vqx_common|common/log.h|ALLOWED"
    "vqx_common|db/vqxdb.h|REFUSED"
    "vqx_common|base/vqxs.h|REFUSED"
    "vqx_db|db/vqxdb.h|ALLOWED"
    "vqx_db|base/status.h|REFUSED"
    "vqx_db|base/vqxs.h|REFUSED"
    "vqx_db|devices/db_cache.h|REFUSED"
    "vqxs_base|base/vqxs.h|ALLOWED"
    "vqxs_base|base/status.h|ALLOWED"
    "vqxs_base|base/config.h|ALLOWED"
    "vqxs_base|base/watchdog.h|ALLOWED"
    "vqxs_base|base/gprs.h|ALLOWED"
    "vqxs_base|core/server.h|REFUSED"
    "vqxs_base|core/clients.h|REFUSED"
    "vqxs_base|core/dispatch.h|REFUSED"
    "vqxs_base|core/status.h|REFUSED"
    "vqxs_base|devices/device.h|REFUSED"
    "vqxs_base|devices/registry.h|REFUSED"
    "vqxs_base|devices/db_cache.h|REFUSED"
    "vqxs_base|alarms/active.h|REFUSED"
    "vqxs_base|db/vqxdb.h|REFUSED"
    "vqx_devices|devices/db_cache.h|ALLOWED"
    "vqx_devices|base/status.h|ALLOWED"
    "vqx_devices|base/cache_file.h|ALLOWED"
    "vqx_devices|core/server.h|REFUSED"
    "vqx_devices|core/access.h|REFUSED"
    "vqx_devices|core/dispatch.h|REFUSED"
    "vqx_devices|alarms/active.h|REFUSED"
    "vqx_alarms|alarms/active.h|ALLOWED"
    "vqx_alarms|base/cache_file.h|ALLOWED"
    "vqx_alarms|core/server.h|REFUSED"
    "vqx_alarms|core/dispatch.h|REFUSED"
    "vqxs_core|alarms/active.h|ALLOWED"
    "vqxs_core|core/server.h|ALLOWED"
    "vqxs_core|devices/db_cache.h|ALLOWED"
    "vqxs_core|base/status.h|ALLOWED"
    "vqxs_core|core/status.h|REFUSED"
    "vqxdnt_host|base/vqxs.h|ALLOWED"
    "vqxdnt_host|base/status.h|REFUSED"
    "vqxdnt_host|db/vqxdb.h|REFUSED"
    "vqxc|base/vqxs.h|ALLOWED"
    "vqxc|base/status.h|REFUSED"
    "vqxc|core/server.h|REFUSED")
  string(REPLACE "|" ";" rule "${rule}")
  vqx_layer_check(${rule})
endforeach()

# Runs once the whole tree is read: one probe target per checked library (never built; it
# carries the include folders its library hands to its users) and the script of the check.
function(vqx_layer_checks_add_test)
  get_property(checks GLOBAL PROPERTY VQX_LAYER_CHECKS)
  if(NOT checks OR NOT VQX_BUILD_TESTS)
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/layer_check)
  set(script "# Generated by cmake/vqx_layers.cmake: the probes of the layer check.\n")
  set(probes_made "")
  set(directives_only "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(directives_only -fdirectives-only)
  endif()
  set(n 0)
  foreach(check IN LISTS checks)
    string(REPLACE "|" ";" parts "${check}")
    list(GET parts 0 library)
    list(GET parts 1 header)
    list(GET parts 2 expect)
    if(NOT TARGET ${library})
      continue()
    endif()
    set(probe vqx_layer_probe_${library})
    if(NOT library IN_LIST probes_made)
      file(WRITE ${dir}/${library}.cpp "// The include folders a user of ${library} gets.\n")
      add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${dir}/${library}.cpp)
      target_link_libraries(${probe} PRIVATE ${library})
      list(APPEND probes_made ${library})
    endif()
    math(EXPR n "${n} + 1")
    set(source ${dir}/probe_${n}.cpp)
    file(WRITE ${source} "#include \"${header}\"\n")
    set(includes "$<TARGET_PROPERTY:${probe},INCLUDE_DIRECTORIES>")
    string(APPEND script
      "execute_process(COMMAND \"${CMAKE_CXX_COMPILER}\" -std=c++20 -E ${directives_only} -o /dev/null\n"
      "  \"-I$<JOIN:${includes},\" \"-I>\" \"${source}\"\n"
      "  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)\n"
      "if(\"${expect}\" STREQUAL \"ALLOWED\" AND NOT rc EQUAL 0)\n"
      "  message(SEND_ERROR \"users of ${library} cannot include \\\"${header}\\\"\")\n"
      "elseif(\"${expect}\" STREQUAL \"REFUSED\" AND rc EQUAL 0)\n"
      "  message(SEND_ERROR \"users of ${library} can include \\\"${header}\\\", a layer above it\")\n"
      "endif()\n")
  endforeach()
  file(GENERATE OUTPUT ${dir}/check.cmake CONTENT "${script}")
  add_test(NAME LayerCheck COMMAND ${CMAKE_COMMAND} -P ${dir}/check.cmake)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vqx_layer_checks_add_test)
