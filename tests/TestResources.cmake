# Read by CTest after the discovered test lists: tests that start the real program on a display
# of their own, or a browser, get several of ctest's processor slots and a label of their kind, so
# that `ctest --parallel $(nproc)` runs fewer of them side by side instead of starving each other
# into time-outs. A test's kind comes from its source: a file that uses the display session
# (directly or through a header of its folder) starts the program on a display; one that uses the
# browser probe or a web view starts a browser. Reading the sources here, at the start of each
# ctest run, keeps the kinds right as tests are added or moved without configuring again.
#
# Each test also gets a TIMEOUT by its label: what the slowest test of that kind takes on a quiet
# machine, times four for a machine four times slower, rounded up generously; times the build's
# factor (the sanitizers') and SOLVANTO_TEST_TIME_SCALE (as the tests' own deadlines). A test
# past it is a hung test, not a slow one.
#
# Every test that starts the program, a browser or a server (its source, or a header of its folder
# it includes, names one of the markers below or of the two kinds above) also gets the label
# "starts": scripts/limits_under_load.sh repeats those beside a loaded machine.
#
# Set by the generated caller: SOLVANTO_TESTS_SOURCE (tests/), SOLVANTO_TEST_FOLDERS,
# SOLVANTO_TIMEOUT_FACTOR.
set(_display_marker "claXvfbSession")
set(_browser_marker "claBrowserProbe|WebEngineTestSupport|QWebEngineView|QWebEnginePage")
# The servers tests start (PHP, nginx, Apache, FTP, SSH, the helper stand-ins) and the programs
# (the program itself, the helpers that are killed or starved).
set(_starts_marker "${_display_marker}|${_browser_marker}|PhpTestSite|HelperServer|WebServer|claPyFtpd|claPhpServer|claStartOnFreePort|SOLVANTO_EXECUTABLE|SOLVANTO_[A-Z_]*_HELPER")

set(_timeout_unit 120)   # seconds: a test of one unit of the program, its files and threads
set(_timeout_browser 300)  # a headless browser or web engine, a PHP or HTML checker run
set(_timeout_display 600)  # the real program on a display of its own
set(_timeout_folder_integration 300)
set(_timeout_folder_publish 300)
set(_timeout_folder_export 300)
set(_timeout_folder_app 300)
set(_timeout_folder_items 300)
set(_timeout_folder_site 300)
set(_timeout_folder_editor 300)
set(_timeout_folder_fuzz 300)
# The project readers on threads, read again for every cut and damage of a file.
set(_timeout_folder_core 300)
# Tests that run the whole program again and again on purpose (a sweep of caps, each run bounded
# by its own deadline): their time is their runs' count times a build, which a loaded machine
# stretches many times over; three times the time of their kind.
set(_timeout_many_runs "ABuildOnTwoProcessorsJustShortOfAddressSpaceEndsInWords")
set(_timeout_scale 1)
if(DEFINED ENV{SOLVANTO_TEST_TIME_SCALE} AND "$ENV{SOLVANTO_TEST_TIME_SCALE}" MATCHES "^[0-9]+$")
  set(_timeout_scale $ENV{SOLVANTO_TEST_TIME_SCALE})
endif()
if(NOT DEFINED SOLVANTO_TIMEOUT_FACTOR)
  set(SOLVANTO_TIMEOUT_FACTOR 1)
endif()
math(EXPR _timeout_factor "${SOLVANTO_TIMEOUT_FACTOR} * ${_timeout_scale}")

foreach(_folder IN LISTS SOLVANTO_TEST_FOLDERS)
  if(NOT DEFINED tests_${_folder}_TESTS)
    continue()
  endif()
  file(GLOB_RECURSE _sources "${SOLVANTO_TESTS_SOURCE}/${_folder}/*.cpp" "${SOLVANTO_TESTS_SOURCE}/${_folder}/*.h")
  # Headers of the folder that bring a marker with them.
  set(_display_headers "")
  set(_browser_headers "")
  set(_starts_headers "")
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "\\.h$")
      file(READ "${_source}" _text)
      get_filename_component(_name "${_source}" NAME)
      string(REPLACE "." "\\." _name "${_name}")
      if(_text MATCHES "${_display_marker}")
        list(APPEND _display_headers "${_name}")
      elseif(_text MATCHES "${_browser_marker}")
        list(APPEND _browser_headers "${_name}")
      endif()
      if(_text MATCHES "${_starts_marker}")
        list(APPEND _starts_headers "${_name}")
      endif()
    endif()
  endforeach()
  list(JOIN _display_headers "|" _display_headers)
  list(JOIN _browser_headers "|" _browser_headers)
  list(JOIN _starts_headers "|" _starts_headers)

  set(_display_suites "")
  set(_browser_suites "")
  set(_starts_suites "")
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.cpp$")
      continue()
    endif()
    file(READ "${_source}" _text)
    if(_text MATCHES "${_starts_marker}" OR (_starts_headers AND _text MATCHES "#include \"(${_starts_headers})\""))
      string(REGEX MATCHALL "TEST(_F|_P)?\\([ ]*[A-Za-z0-9_]+[ ]*," _found "${_text}")
      foreach(_match IN LISTS _found)
        string(REGEX REPLACE "TEST(_F|_P)?\\([ ]*([A-Za-z0-9_]+)[ ]*," "\\2" _suite "${_match}")
        list(APPEND _starts_suites "${_suite}")
      endforeach()
    endif()
    set(_kind "")
    if(_text MATCHES "${_display_marker}" OR (_display_headers AND _text MATCHES "#include \"(${_display_headers})\""))
      set(_kind display)
    elseif(_text MATCHES "${_browser_marker}" OR (_browser_headers AND _text MATCHES "#include \"(${_browser_headers})\""))
      set(_kind browser)
    else()
      continue()
    endif()
    string(REGEX MATCHALL "TEST(_F|_P)?\\([ ]*[A-Za-z0-9_]+[ ]*," _found "${_text}")
    foreach(_match IN LISTS _found)
      string(REGEX REPLACE "TEST(_F|_P)?\\([ ]*([A-Za-z0-9_]+)[ ]*," "\\2" _suite "${_match}")
      list(APPEND _${_kind}_suites "${_suite}")
    endforeach()
  endforeach()

  foreach(_test IN LISTS tests_${_folder}_TESTS)
    # "<folder>.<Suite>.<Name>", or "<folder>.<Prefix>/<Suite>.<Name>/<n>" for parameterised tests.
    string(REGEX REPLACE "^${_folder}\\.([^/.]*/)?([^.]+)\\..*$" "\\2" _suite "${_test}")
    # list(FIND), not IN_LIST: CTest reads this with the old policies and no way to set them
    # without warnings about the including file.
    list(FIND _display_suites "${_suite}" _display)
    list(FIND _browser_suites "${_suite}" _browser)
    list(FIND _starts_suites "${_suite}" _starts)
    set(_labels "${_folder}")
    if(_starts GREATER -1)
      list(APPEND _labels starts)
    endif()
    if(DEFINED _timeout_folder_${_folder})
      set(_timeout ${_timeout_folder_${_folder}})
    else()
      set(_timeout ${_timeout_unit})
    endif()
    string(REGEX REPLACE "^.*\\.([^./]+)(/.*)?$" "\\1" _name "${_test}")
    list(FIND _timeout_many_runs "${_name}" _many)
    set(_runs_factor 1)
    if(_many GREATER -1)
      set(_runs_factor 3)
    endif()
    math(EXPR _timeout_factor_here "${_timeout_factor} * ${_runs_factor}")
    if(_display GREATER -1)
      math(EXPR _timeout "${_timeout_display} * ${_timeout_factor_here}")
      set_tests_properties("${_test}" PROPERTIES PROCESSORS 3 LABELS "${_labels};display" TIMEOUT ${_timeout})
    elseif(_browser GREATER -1)
      math(EXPR _timeout "${_timeout_browser} * ${_timeout_factor_here}")
      set_tests_properties("${_test}" PROPERTIES PROCESSORS 2 LABELS "${_labels};browser" TIMEOUT ${_timeout})
    else()
      math(EXPR _timeout "${_timeout} * ${_timeout_factor_here}")
      set_tests_properties("${_test}" PROPERTIES LABELS "${_labels}" TIMEOUT ${_timeout})
    endif()
  endforeach()
endforeach()
