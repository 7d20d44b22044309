# The test suite built for Windows (configured with the kit, see
# scripts/windows-build.sh) and run under Wine: CMake starts every test
# program through scripts/wine-run.sh, the cross-compiling emulator.

set(VESPER_GTEST_SOURCE_DIR "/usr/src/googletest/googletest" CACHE PATH "GoogleTest's sources")
if(NOT EXISTS "${VESPER_GTEST_SOURCE_DIR}/src/gtest-all.cc")
  message(FATAL_ERROR "GoogleTest's sources are not in ${VESPER_GTEST_SOURCE_DIR} (package googletest)")
endif()
add_library(vesper_gtest STATIC "${VESPER_GTEST_SOURCE_DIR}/src/gtest-all.cc")
target_include_directories(vesper_gtest SYSTEM PUBLIC "${VESPER_GTEST_SOURCE_DIR}/include"
                                            PRIVATE "${VESPER_GTEST_SOURCE_DIR}")
target_compile_options(vesper_gtest PRIVATE -w)
add_library(GTest::gtest ALIAS vesper_gtest)

# The DLLs and plugins beside the test programs.
vesper_windows_deploy(vesper_test_dlls ${CMAKE_BINARY_DIR}/tests/bin TEST)

# Folders whose tests need a Linux service (a bus, an X server or a Wayland
# compositor, the Debian tools) or check the Linux side of a seam; the
# Windows side of those seams has its own tests in tests/windows.
# The fuzz programs keep their scratch files in POSIX folders.
set(VESPER_LINUX_ONLY_TEST_DIRS blackbox endtoend fuzz_regressions package watch wayland windows_sources)

function(vesper_windows_test_dirs var)
  set(kept)
  foreach(dir ${${var}})
    get_filename_component(name "${dir}" NAME)
    list(FIND VESPER_LINUX_ONLY_TEST_DIRS "${name}" linux_only)
    if(linux_only EQUAL -1)
      list(APPEND kept "${dir}")
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# Cases left out under Wine, each for a fact of Linux or of the test
# machine rather than of the program:
# - the tab caption is centred by the font's metrics, and the placement
#   case needs a window narrower than its 800-pixel test screen: Wine's
#   offscreen fonts make both other sizes;
# - the date picker takes no keyboard focus in Wine's offscreen window, so
#   the arrow key reaches no field of it; the monthly locale cases need
#   POSIX locales and fontconfig's stand-in for Tahoma;
# - the desktop launchers (".desktop" files, /usr/share/applications) are
#   the Linux side of the program picker; Windows picks an ".exe" in the
#   system's own file dialog, so the columns fitted to Qt's are Linux's;
# - the locked monthly database is held by Debian's python3, which a Windows
#   program cannot start, and the exit-handler case counts on death tests
#   that fork, where Windows starts the test program anew;
# - QFile::link makes a shortcut on Windows, not a link; and a hand-over
#   between two threads of one test process never reaches the listening
#   side under Wine: its request is not read at all (between two processes
#   it is: the black-box tests).
set(VESPER_WINE_SKIPPED_tabs_tests "TabControl.ImagesStandBeforeTheCaptionAndATabWithoutOneCentresItsCaption")
set(VESPER_WINE_SKIPPED_pages_tests
  "YearlyPageTest.ADateChangedWithTheKeyboardOrTheWheelIsStoredAtOnce:Locales/MonthlyPageLocaleTest.*")
set(VESPER_WINE_SKIPPED_cli_tests
  "SingleInstanceTest.TheNameFollowsTheFolderNotThePathTakenToIt:SingleInstanceTest.OneFolderHasOneInstanceWhateverTheEnvironment")
set(VESPER_WINE_SKIPPED_app_tests
  "BadFilesTest.AMonthlyDatabaseLockedByAnotherProgram:SessionEndAtExit.*")
set(VESPER_WINE_SKIPPED_window_tests
  "LauncherFileTest.TakesTheChineseNameAndTheProgramWithItsFullPath:LauncherFileTest.AProgramAloneIsStoredAsItsPlainPath:ActionListWindowTest.TheAddDialogListsProgramsAndLaunchersAndStartsWhereProgramsAre:ActionListWindowTest.APickedLauncherAddsTheProgramItStartsAndThatProgramRuns:PlacementTest.ComesBackWhereItWasLeftAndOnScreen:QtLanguageTest.TheAddProgramDialogOpensWideEnoughForItsColumns")

# The programs whose cases take the longest under Wine run in parts at
# once, GoogleTest's shards, each part a CTest test of its own: the whole
# run then lasts about as long as its longest case, not its longest program.
set(VESPER_WINE_SHARDS_app_tests 3)
set(VESPER_WINE_SHARDS_cli_tests 2)
set(VESPER_WINE_SHARDS_model_tests 2)
set(VESPER_WINE_SHARDS_settings_tests 2)

# One CTest test for each test program (or part): each Wine start costs
# about a second, too much for each of a thousand cases. A case that fails
# is named in the program's output all the same.
function(vesper_windows_test name)
  add_dependencies(${name} vesper_test_dlls)
  # setenv and unsetenv, which the C runtime of Windows lacks.
  target_compile_options(${name} PRIVATE -include "${CMAKE_SOURCE_DIR}/tests/support/PosixEnvironment.h")
  set(filter)
  if(DEFINED VESPER_WINE_SKIPPED_${name})
    set(filter "--gtest_filter=-${VESPER_WINE_SKIPPED_${name}}")
  endif()
  if(NOT DEFINED VESPER_WINE_SHARDS_${name})
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no ${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      FIXTURES_REQUIRED vesper_wine_prefix
      TIMEOUT 900)
    return()
  endif()
  set(shards ${VESPER_WINE_SHARDS_${name}})
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR part "${index} + 1")
    set(test ${name}.part${part}of${shards})
    add_test(NAME ${test} COMMAND ${name} --gtest_color=no ${filter})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      FIXTURES_REQUIRED vesper_wine_prefix
      TIMEOUT 900)
  endforeach()
endfunction()

# The prefix is made once, before any test, so that tests started together
# do not all make it at once.
add_test(NAME windows.WinePrefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --init)
set_tests_properties(windows.WinePrefix PROPERTIES FIXTURES_SETUP vesper_wine_prefix TIMEOUT 600)
add_test(NAME windows.WineServerStop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
set_tests_properties(windows.WineServerStop PROPERTIES FIXTURES_CLEANUP vesper_wine_prefix TIMEOUT 120)
