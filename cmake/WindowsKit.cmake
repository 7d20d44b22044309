# What the Windows build takes from the kit that scripts/windows-kit.sh
# builds (configure with the kit's bin/qt-cmake): SQLite, the DLLs and
# plugins a program of the kit needs beside itself, and a host tool for the
# files made while building. Included from the top CMakeLists.txt when the
# target is Windows.

# The kit's root: Qt's package files sit in <kit>/lib/cmake/Qt6.
get_filename_component(VESPER_WINDOWS_KIT "${Qt6_DIR}/../../.." ABSOLUTE)
if(NOT EXISTS "${VESPER_WINDOWS_KIT}/sqlite/include/sqlite3.h")
  message(FATAL_ERROR "${VESPER_WINDOWS_KIT} is not a Vesper Windows kit (no sqlite/include/sqlite3.h): "
                      "configure with the bin/qt-cmake of the kit scripts/windows-kit.sh builds.")
endif()

# The same name as the pkg-config target of the Linux build, so that the
# folders link SQLite one way on both.
add_library(PkgConfig::SQLITE3 SHARED IMPORTED GLOBAL)
set_target_properties(PkgConfig::SQLITE3 PROPERTIES
  IMPORTED_LOCATION "${VESPER_WINDOWS_KIT}/sqlite/bin/sqlite3.dll"
  IMPORTED_IMPLIB "${VESPER_WINDOWS_KIT}/sqlite/lib/libsqlite3.dll.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VESPER_WINDOWS_KIT}/sqlite/include")

# Windows 10 is the oldest Qt 6 runs on; the Windows headers then offer
# everything the platform folder calls. UNICODE makes a bare API name the
# wide one, so that no code-page call slips in unnoticed.
# Debian's rcc packs resources with zstd, which the kit's Qt cannot unpack.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)

add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX UNICODE _UNICODE)

# The DLLs a program of this build loads, and no others: Qt's modules the
# project links, the compiler's runtime, SQLite. Tests add Qt's test module.
set(VESPER_WINDOWS_DLLS
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll sqlite3.dll)
# The window system's plugin, the headless ones the tests and scripts use,
# and the style that draws the controls as Windows does.
set(VESPER_WINDOWS_PLUGINS
  platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
  styles/qwindowsvistastyle.dll)

# vesper_windows_deploy(NAME FOLDER [TEST]): a target that puts the DLLs and
# plugins into FOLDER, where Windows and Qt look first, beside the program.
function(vesper_windows_deploy name folder)
  set(files ${VESPER_WINDOWS_DLLS})
  if(ARGN STREQUAL "TEST")
    list(APPEND files Qt6Test.dll)
  endif()
  set(outputs)
  set(commands)
  foreach(dll ${files})
    list(APPEND outputs "${folder}/${dll}")
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${VESPER_WINDOWS_KIT}/bin/${dll}" "${folder}/${dll}")
  endforeach()
  foreach(plugin ${VESPER_WINDOWS_PLUGINS})
    get_filename_component(sub "${plugin}" DIRECTORY)
    list(APPEND outputs "${folder}/${plugin}")
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/${sub}"
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different "${VESPER_WINDOWS_KIT}/plugins/${plugin}" "${folder}/${plugin}")
  endforeach()
  # Qt's own texts in Chinese (the standard buttons, the file dialog), from
  # the translations the Linux build takes too: the program looks for them
  # in "translations" beside itself.
  set(translation "/usr/share/qt6/translations/qtbase_zh_CN.qm")
  if(NOT EXISTS "${translation}")
    message(FATAL_ERROR "Qt's Chinese translation ${translation} is missing (package qt6-translations-l10n)")
  endif()
  list(APPEND outputs "${folder}/translations/qtbase_zh_CN.qm")
  list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/translations"
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different "${translation}" "${folder}/translations/qtbase_zh_CN.qm")
  add_custom_command(OUTPUT ${outputs} ${commands}
    COMMENT "Placing Qt's and the runtime's DLLs in ${folder}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outputs})
endfunction()

# The database files are made while building, by a program that runs here:
# built for this machine with its own compiler and SQLite.
function(vesper_host_mkdb out_var)
  set(host_mkdb "${CMAKE_BINARY_DIR}/host/vesper_mkdb")
  find_program(VESPER_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  add_custom_command(OUTPUT "${host_mkdb}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host"
    COMMAND "${VESPER_HOST_CXX}" -std=c++17 -O1 -o "${host_mkdb}" "${CMAKE_SOURCE_DIR}/resources/tools/mkdb.cpp" -lsqlite3
    DEPENDS "${CMAKE_SOURCE_DIR}/resources/tools/mkdb.cpp"
    COMMENT "Building the database maker for this machine" VERBATIM)
  add_custom_target(vesper_mkdb DEPENDS "${host_mkdb}")
  set(${out_var} "${host_mkdb}" PARENT_SCOPE)
endfunction()

# vesper_windows_program(TARGET): a program of the window subsystem (no
# console opens with it), with the icon and version resource Explorer shows.
function(vesper_windows_program target)
  set(icon "${CMAKE_BINARY_DIR}/windows/vesper.ico")
  find_program(VESPER_PYTHON3 NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARGET vesper_windows_icon)
    add_custom_command(OUTPUT "${icon}"
      COMMAND "${VESPER_PYTHON3}" "${CMAKE_SOURCE_DIR}/packaging/windows/make_ico.py" "${icon}"
              "${CMAKE_SOURCE_DIR}/resources/icons/128-256.png"
      DEPENDS "${CMAKE_SOURCE_DIR}/packaging/windows/make_ico.py" "${CMAKE_SOURCE_DIR}/resources/icons/128-256.png"
      COMMENT "Making the program's icon" VERBATIM)
    add_custom_target(vesper_windows_icon DEPENDS "${icon}")
  endif()
  set(VESPER_ICON_FILE "${icon}")
  set(VESPER_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  if(PROJECT_VERSION_PATCH)
    set(VESPER_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  endif()
  set(VESPER_VERSION_TEXT "${PROJECT_VERSION}")
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(VESPER_EXE_NAME "${output_name}.exe")
  set(rc "${CMAKE_BINARY_DIR}/windows/${target}.rc")
  configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/vesper.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${icon}")
  add_dependencies(${target} vesper_windows_icon)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
