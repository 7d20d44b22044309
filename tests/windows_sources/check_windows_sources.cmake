# Compiles (syntax and types only) every source of the Windows build that
# does not need Qt: platform/windows, the _WIN32 halves of storage, and the
# portable plain C++ they are built with. Sources are found when the test
# runs, so a new file is checked without touching this script.
#
# Qt's own Windows build compiles the Qt sources; what only a Windows
# compiler can catch is in the code that talks to the Windows API.

# The whole Windows build compiles (and links) every one of these sources;
# where it runs with its tests, this check would only repeat it.
if(COVERED_CHECK)
  execute_process(COMMAND "${COVERED_CHECK}" --can-test RESULT_VARIABLE covered OUTPUT_QUIET ERROR_QUIET)
  if(covered EQUAL 0)
    message("Skipped: windows.WholeProgramUnderWine compiles and links every one of these sources with the Windows kit.")
    return()
  endif()
endif()

if(NOT COMPILER OR NOT EXISTS "${COMPILER}")
  message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found: run scripts/install-deps.sh "
                      "(package g++-mingw-w64-x86-64), then configure again.")
endif()

# SQLite's header is the same on every system; the cross compiler gets a
# folder holding only that header, never the host's whole include folder.
set(sqlite_dir "${WORK_DIR}/sqlite-header")
file(MAKE_DIRECTORY "${sqlite_dir}")
if(EXISTS "${SQLITE3_HEADER}")
  file(COPY "${SQLITE3_HEADER}" DESTINATION "${sqlite_dir}")
endif()

set(flags -std=c++17 -Wall -Wextra -I${SOURCE_DIR} -isystem ${sqlite_dir})

set(sources)
foreach(folder app cli controls firing platform schedule storage timevalue)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/platform/linux/")
list(SORT sources)

set(checked 0)
set(failed)
foreach(source ${sources})
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
  # Headers the cross compiler cannot find show up as bare names in the
  # dependency list; a Qt one means the source belongs to the Qt build.
  execute_process(COMMAND "${COMPILER}" ${flags} -M -MG "${source}"
                  OUTPUT_VARIABLE deps ERROR_VARIABLE deps_error RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    list(APPEND failed "${name}")
    message("${name}: could not list its headers\n${deps_error}")
    continue()
  endif()
  string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" deps "${deps}")
  set(needs_qt FALSE)
  foreach(dep ${deps})
    if(dep MATCHES "^Q[A-Za-z]*$" OR dep MATCHES "^Qt[A-Za-z]*/")
      set(needs_qt TRUE)
      break()
    endif()
  endforeach()
  # The Windows halves themselves are always compiled: one that came to
  # need Qt must say so here rather than drop out of the check. The process
  # watcher only hands a handle from WinProcesses.cpp (compiled here) to
  # Qt's wait notifier.
  set(qt_windows_halves platform/windows/ProcessWatcher.cpp)
  list(FIND qt_windows_halves "${name}" qt_half)
  if(needs_qt AND NOT qt_half EQUAL -1)
    message("skip ${name} (Qt glue)")
    continue()
  endif()
  if(needs_qt AND NOT name MATCHES "^platform/windows/" AND NOT name MATCHES "_windows\\.cpp$")
    continue()
  endif()

  execute_process(COMMAND "${COMPILER}" ${flags} -fsyntax-only "${source}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  math(EXPR checked "${checked} + 1")
  if(result EQUAL 0)
    message("ok   ${name}")
    if(err)
      message("${err}")
    endif()
  else()
    message("FAIL ${name}\n${out}${err}")
    list(APPEND failed "${name}")
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "No Windows source found under ${SOURCE_DIR}.")
endif()
if(failed)
  list(JOIN failed ", " failed)
  message(FATAL_ERROR "Not compilable for Windows: ${failed}")
endif()
message("${checked} sources compile for Windows.")
