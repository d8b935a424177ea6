# CTest ClientFolderLayers (see client/win/CMakeLists.txt): each client folder uses only folders
# below it in the layer list. A use of a folder at its own place or above is refused, unless it
# is one of the uses still to be turned into a slot of the lower folder (the list "upward", which
# only shrinks: an entry the folders no longer have is refused too, so that it is taken out).
#
# Input (set by the generated script or on the command line with -D):
#   layers   the folders from the ground up
#   folders  the uses of each folder, "folder|used,used,..."
#   upward   the uses of a higher folder still allowed, "folder>used"
cmake_policy(VERSION 3.25)

set(failures "")
set(seen_upward "")
foreach(entry IN LISTS folders)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(uses "")
  if(n GREATER 1)
    list(GET parts 1 used)
    string(REPLACE "," ";" uses "${used}")
  endif()
  list(FIND layers ${folder} place)
  if(place LESS 0)
    list(APPEND failures "${folder} is not in the layer list")
    continue()
  endif()
  foreach(used IN LISTS uses)
    list(FIND layers ${used} used_place)
    if(used_place LESS 0)
      list(APPEND failures "${folder} uses ${used}, which is not in the layer list")
    elseif(used_place GREATER_EQUAL place)
      if("${folder}>${used}" IN_LIST upward)
        list(APPEND seen_upward "${folder}>${used}")
      else()
        list(APPEND failures "${folder} uses ${used}, a folder above it")
      endif()
    endif()
  endforeach()
endforeach()
foreach(left IN LISTS upward)
  if(NOT left IN_LIST seen_upward)
    list(APPEND failures "${left} is no longer used: take it out of the list of uses left")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " shown)
  message(FATAL_ERROR "client folders out of their layers:\n  ${shown}")
endif()
list(JOIN layers " < " shown)
list(LENGTH upward count)
message(STATUS "client folders in layers: ${shown}; uses of a higher folder left: ${count}")
