# Read by ctest (script mode) for a unit test program: one ctest test per
# GoogleTest suite, all its cases in one process, instead of a process per
# case. Starting a sanitized test process costs more than most unit cases, so
# the whole run goes several times faster; the cases of a suite must pass in
# one process in any order (scripts/suite-order.sh checks that). With
# VX_SHUFFLED_RUN=1 in ctest's environment the whole program also runs once as
# one shuffled process ("<program>.shuffled", gtest picks and prints the seed),
# so a test that leaves process-wide state behind for another suite fails.
#
# Set by the including file (cmake/VX.cmake writes it per program):
#   VX_SUITE_EXE    the test program
#   VX_SUITE_DIR    its working directory
#   VX_SUITE_LIST   the generated list of add_test calls (remade when the
#                   program or this file is newer or the list is missing)
#   VX_SUITE_ALONE  cases ("Suite.Case") that keep a test and a process of
#                   their own, under their own name, so their own properties
#                   (slots, longer bounds) can be set on them
#   VX_SUITE_LABEL  the label of every test
#   VX_SUITE_TARGET the program's target name (names the failing test when the
#                   program is missing or cannot list its cases)
#   VX_SUITE_LIST_TIMEOUT  seconds the listing may take (default 60)
#
# Suites named "...Child" hold the children of the kill tests
# (tests/support/ChildProcess.h): they run only as children, never as tests.

# A test that always fails and prints why: a program that cannot be listed must
# fail the run every time, never pass with none of its cases run.
function(vx_suite_broken name why)
  string(REPLACE ";" "," why "${why}")
  add_test("${name}" /bin/sh -c "printf '%s\\n' \"$1\" >&2; exit 1" vx "${why}")
  set_tests_properties("${name}" PROPERTIES LABELS "${VX_SUITE_LABEL}")
endfunction()

if(NOT EXISTS "${VX_SUITE_EXE}")
  vx_suite_broken("${VX_SUITE_TARGET}_NOT_BUILT" "the test program ${VX_SUITE_EXE} is not built")
  return()
endif()

# The list is also made anew when this file changed: a list written by an
# earlier version of it would keep that version's tests.
if(NOT EXISTS "${VX_SUITE_LIST}" OR "${VX_SUITE_EXE}" IS_NEWER_THAN "${VX_SUITE_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VX_SUITE_LIST}")
  if(NOT VX_SUITE_LIST_TIMEOUT)
    set(VX_SUITE_LIST_TIMEOUT 60)
  endif()
  # No list stays behind a failed listing: the next run lists again.
  file(REMOVE "${VX_SUITE_LIST}")
  execute_process(COMMAND "${VX_SUITE_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VX_SUITE_DIR}"
                  TIMEOUT ${VX_SUITE_LIST_TIMEOUT}
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE listing_err
                  RESULT_VARIABLE listed)
  set(broken "")
  if(NOT listed EQUAL 0)
    set(broken "exit ${listed}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  set(suite "")
  set(suites "")
  set(cases 0)
  foreach(line IN LISTS lines)
    if(broken)
      break()
    endif()
    # Value-parameterised and typed suites carry a comment after the name.
    string(REGEX REPLACE " +#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_/]*\\.$")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set(alone_${suite} "")
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$" AND suite)
      math(EXPR cases "${cases} + 1")
      set(case "${CMAKE_MATCH_1}")
      list(FIND VX_SUITE_ALONE "${suite}.${case}" at)
      if(at GREATER -1)
        list(APPEND alone_${suite} "${suite}.${case}")
      endif()
    else()
      # Anything else is not gtest's listing (a program that prints at start,
      # or a broken one): its cases would be guessed, so none are.
      string(SUBSTRING "${line}" 0 120 line)
      set(broken "a line that is no suite or case: '${line}'")
    endif()
  endforeach()
  if(NOT broken AND cases EQUAL 0)
    set(broken "no case listed")
  endif()
  if(broken)
    string(SUBSTRING "${listing_err}" 0 600 err)
    vx_suite_broken("${VX_SUITE_TARGET}_LISTING_FAILED"
      "${VX_SUITE_TARGET}: '${VX_SUITE_EXE} --gtest_list_tests' failed (${broken}, bound ${VX_SUITE_LIST_TIMEOUT} s); no case of it ran. Its error output: ${err}")
    return()
  endif()
  # A suite with a skipped case is reported skipped, not passed: a run that
  # skipped something says so.
  set(props "LABELS ${VX_SUITE_LABEL} ENVIRONMENT TZ=Asia/Shanghai SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\"")
  set(not_shuffled "")
  foreach(suite IN LISTS suites)
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    if(suite MATCHES "Child$")
      string(APPEND not_shuffled ":${suite}.*")
      continue()
    endif()
    set(filter "${suite}.*")
    if(alone_${suite})
      string(REPLACE ";" ":" out "${alone_${suite}}")
      string(APPEND filter "-${out}")
      string(APPEND not_shuffled ":${out}")
      foreach(case IN LISTS alone_${suite})
        string(APPEND content
               "add_test(\"${case}\" \"${VX_SUITE_EXE}\" \"--gtest_filter=${case}\")\n"
               "set_tests_properties(\"${case}\" PROPERTIES ${props} TIMEOUT 300 "
               "WORKING_DIRECTORY \"${VX_SUITE_DIR}\")\n")
      endforeach()
    endif()
    string(APPEND content
           "add_test(\"${suite}.*\" \"${VX_SUITE_EXE}\" \"--gtest_filter=${filter}\")\n"
           "set_tests_properties(\"${suite}.*\" PROPERTIES ${props} TIMEOUT 600 "
           "WORKING_DIRECTORY \"${VX_SUITE_DIR}\")\n")
  endforeach()
  # The whole program in one process, shuffled: without a seed gtest takes one
  # from the clock and prints it ("Randomizing tests' orders with a seed of N").
  set(filter "*")
  if(not_shuffled)
    string(SUBSTRING "${not_shuffled}" 1 -1 not_shuffled)
    set(filter "*-${not_shuffled}")
  endif()
  string(APPEND content "set(vx_shuffled_filter \"${filter}\")\n")
  file(WRITE "${VX_SUITE_LIST}" "${content}")
endif()
set(vx_shuffled_filter "")
include("${VX_SUITE_LIST}")
if("$ENV{VX_SHUFFLED_RUN}" STREQUAL "1" AND vx_shuffled_filter)
  add_test("${VX_SUITE_TARGET}.shuffled" "${VX_SUITE_EXE}" --gtest_shuffle "--gtest_filter=${vx_shuffled_filter}")
  set_tests_properties("${VX_SUITE_TARGET}.shuffled" PROPERTIES LABELS "${VX_SUITE_LABEL};shuffled"
                       ENVIRONMENT TZ=Asia/Shanghai TIMEOUT 1800 WORKING_DIRECTORY "${VX_SUITE_DIR}")
endif()
