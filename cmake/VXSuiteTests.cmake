# Read by ctest (script mode) for a unit test program: one ctest test per
# GoogleTest suite, all its cases in one process, instead of a process per
# case. Starting a sanitized test process costs more than most unit cases, so
# the whole run goes several times faster; the cases of a suite must pass in
# one process in any order (scripts/suite-order.sh checks that).
#
# Set by the including file (cmake/VX.cmake writes it per program):
#   VX_SUITE_EXE    the test program
#   VX_SUITE_DIR    its working directory
#   VX_SUITE_LIST   the generated list of add_test calls (remade when the
#                   program is newer)
#   VX_SUITE_ALONE  cases ("Suite.Case") that keep a test and a process of
#                   their own, under their own name, so their own properties
#                   (slots, longer bounds) can be set on them
#   VX_SUITE_LABEL  the label of every test
#   VX_SUITE_TARGET the program's target name (names the stand-in test when the
#                   program is missing)

if(NOT EXISTS "${VX_SUITE_EXE}")
  # Not built: a test that fails, as ctest's own discovery does.
  add_test("${VX_SUITE_TARGET}_NOT_BUILT" "${VX_SUITE_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${VX_SUITE_LIST}" OR "${VX_SUITE_EXE}" IS_NEWER_THAN "${VX_SUITE_LIST}")
  execute_process(COMMAND "${VX_SUITE_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VX_SUITE_DIR}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE listing_err
                  RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    # The listing failed: one failing test that shows why when it runs.
    file(WRITE "${VX_SUITE_LIST}"
         "add_test(\"${VX_SUITE_TARGET}_LISTING\" \"${VX_SUITE_EXE}\" --gtest_list_tests)\n")
  else()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    set(suite "")
    set(suites "")
    foreach(line IN LISTS lines)
      # Value-parameterised and typed suites carry a comment after the name.
      string(REGEX REPLACE " +#.*$" "" line "${line}")
      if(line MATCHES "^[^ ].*\\.$")
        string(REGEX REPLACE "\\.$" "" suite "${line}")
        list(APPEND suites "${suite}")
        set(alone_${suite} "")
      elseif(line MATCHES "^  ([^ ]+)$" AND suite)
        set(case "${CMAKE_MATCH_1}")
        list(FIND VX_SUITE_ALONE "${suite}.${case}" at)
        if(at GREATER -1)
          list(APPEND alone_${suite} "${suite}.${case}")
        endif()
      endif()
    endforeach()
    set(props "LABELS ${VX_SUITE_LABEL} ENVIRONMENT TZ=Asia/Shanghai")
    foreach(suite IN LISTS suites)
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      set(filter "${suite}.*")
      if(alone_${suite})
        string(REPLACE ";" ":" out "${alone_${suite}}")
        string(APPEND filter "-${out}")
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
    file(WRITE "${VX_SUITE_LIST}" "${content}")
  endif()
endif()
include("${VX_SUITE_LIST}")
