# Read by ctest after the discovered tests of test_VXBase. The whole-year
# comparison runs three children side by side, each a year of seconds under
# the sanitizers: it takes three of ctest's slots and a longer bound, so a
# loaded machine does not run it out of time.
set_tests_properties("LocalTime.EverySecondOf2026EqualsTheCLibrary" PROPERTIES PROCESSORS 3 TIMEOUT 600)
