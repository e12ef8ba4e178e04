# Read by CTest before the discovered test lists: a test's status is its exit status, nothing else.
# gtest_discover_tests marks every test it lists with a SKIP_REGULAR_EXPRESSION that matches
# gtest's skip line anywhere in the output, whatever the exit status, so a test that fails while
# printing a child run's output (or any text holding that line) was counted as skipped. A property
# CTest has read cannot be taken back, so the listing's calls are intercepted here instead: the
# pattern is dropped and a skip is the exit status our test mains give a run in which every test
# was skipped and none failed (claTestVerdict.h).
set(SOLVANTO_SKIPPED_STATUS 77)

# Takes the place of the built-in for every later call, in this folder and those read after it.
# Each argument is handed on whole (a list value such as LABELS "a;b" stays one value); only a
# SKIP_REGULAR_EXPRESSION among the properties and its value are left out, and the skipped status
# is added where they were.
function(set_tests_properties)
  set(call "")
  set(properties FALSE)
  set(drop FALSE)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    set(argument "${ARGV${i}}")
    if(drop)
      set(drop FALSE)
      continue()
    endif()
    if(properties AND argument STREQUAL "SKIP_REGULAR_EXPRESSION")
      set(drop TRUE)
      string(APPEND call " SKIP_RETURN_CODE ${SOLVANTO_SKIPPED_STATUS}")
      continue()
    endif()
    if(argument STREQUAL "PROPERTIES")
      set(properties TRUE)
    endif()
    string(APPEND call " [==[${argument}]==]")
  endforeach()
  cmake_language(EVAL CODE "_set_tests_properties(${call})")
endfunction()
