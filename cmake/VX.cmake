# vx_module(NAME DIRS dir... [DEPS lib...] [EXCLUDE regex...])
# One library per module folder; sources are picked up from the folders.
# Static libraries, whose declared cycles the linker resolves; under
# VX_SHARED_MODULES (the test build) shared ones: a shared library can't sit in
# a cycle, so each links only outside libraries and hands the modules it reaches
# to whoever links it (vx_modules_finish).
function(vx_module name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(rx ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VX_MODULE_LIBS ${name})
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    if(VX_SHARED_MODULES)
      add_library(${name} SHARED ${srcs})
      set_property(GLOBAL PROPERTY VX_MODULE_DEPS_${name} ${A_DEPS})
    else()
      add_library(${name} STATIC ${srcs})
      target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()
    # A module whose sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# Under VX_SHARED_MODULES, once every module exists: each shared module links
# the outside libraries of every module it reaches through DEPS (their usage
# requirements too) and hands the modules it reaches to its users, so a
# program that links one module gets what its code reaches, as the static
# cycle did, and no more: a program loads only the libraries it needs.
function(vx_modules_finish)
  if(NOT VX_SHARED_MODULES)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY VX_MODULE_LIBS)
  foreach(m ${modules})
    get_target_property(type ${m} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY")
      continue()
    endif()
    # The modules m reaches through DEPS, itself included; their outside
    # libraries are m's (include folders, definitions, link).
    set(reached ${m})
    set(queue ${m})
    set(outside)
    while(queue)
      list(POP_FRONT queue cur)
      get_target_property(curtype ${cur} TYPE)
      if(curtype STREQUAL "SHARED_LIBRARY")
        get_property(deps GLOBAL PROPERTY VX_MODULE_DEPS_${cur})
      else()
        get_target_property(deps ${cur} INTERFACE_LINK_LIBRARIES)
      endif()
      foreach(d ${deps})
        if(d IN_LIST modules)
          if(NOT d IN_LIST reached)
            list(APPEND reached ${d})
            list(APPEND queue ${d})
          endif()
        elseif(d)
          list(APPEND outside ${d})
        endif()
      endforeach()
    endwhile()
    list(REMOVE_DUPLICATES outside)
    list(REMOVE_ITEM reached ${m})
    target_link_libraries(${m} PUBLIC ${outside})
    target_link_libraries(${m} INTERFACE ${reached})
  endforeach()
endfunction()

# vx_tests(NAME DIRS dir... LIBS lib... [LABEL unit|e2e|gui|web] [ALONE Suite.Case...])
# One test program per module test folder. A unit program becomes one ctest
# test per GoogleTest suite, its cases in one process (cmake/VXSuiteTests.cmake);
# the cases named by ALONE keep a test of their own, under their own name. The
# other labels start processes, sockets and windows: each of their cases is a
# ctest test with a process of its own.
function(vx_tests name)
  cmake_parse_arguments(A "" "LABEL" "DIRS;LIBS;ALONE" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vx_test_support GTest::gmock GTest::gtest)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VX_TEST_COMPILE_OPTIONS})
  if(A_LABEL STREQUAL "unit")
    set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${include}" CONTENT
"set(VX_SUITE_EXE \"$<TARGET_FILE:${name}>\")
set(VX_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(VX_SUITE_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_list.cmake\")
set(VX_SUITE_ALONE \"${A_ALONE}\")
set(VX_SUITE_LABEL ${A_LABEL})
set(VX_SUITE_TARGET ${name})
include(\"${CMAKE_SOURCE_DIR}/cmake/VXSuiteTests.cmake\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
    return()
  endif()
  # A screen test takes one X display of the pool for itself: its pointer,
  # keyboard focus and screen are the test's alone (tests/support/TestMain.cpp).
  set(display)
  if(A_LABEL STREQUAL "gui" OR A_LABEL STREQUAL "web")
    set(display RESOURCE_GROUPS displays:1)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # The kill tests' children run only as children (tests/support/ChildProcess.h).
    TEST_FILTER "-*Child.*"
    PROPERTIES LABELS ${A_LABEL} ${display} ENVIRONMENT "TZ=Asia/Shanghai" TIMEOUT 300)
endfunction()

# Unity builds (the CI build) put a target's sources together in groups. A
# source whose file-local names (constants, helpers, X11 macros) meet another's
# in a group is compiled alone: cmake/unity-alone.txt names them. Called once at
# the end of the top-level file; walks every target of the tree.
function(vx_unity_alone_apply dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    foreach(s ${srcs})
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      if(rel IN_LIST VX_UNITY_ALONE)
        set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    vx_unity_alone_apply(${d})
  endforeach()
endfunction()

function(vx_unity_alone)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt lines)
  set(VX_UNITY_ALONE)
  foreach(l ${lines})
    string(STRIP "${l}" l)
    if(l AND NOT l MATCHES "^#")
      list(APPEND VX_UNITY_ALONE ${l})
    endif()
  endforeach()
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt)
  vx_unity_alone_apply(${CMAKE_SOURCE_DIR})
endfunction()
