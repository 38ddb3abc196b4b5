# Shared build rules: warnings, internal static layers, the three shared libraries, tests.

include(GNUInstallDirs)
include(GoogleTest)

set(KINOSDK_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers)

function(kinosdk_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${KINOSDK_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Werror>)
  # GCC 12 reports overlaps, overflows, bounds and uninitialised reads inside inlined
  # standard-library string, vector and variant code (at -O3, or under the
  # sanitizers) that cannot happen; these checks only cry wolf there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(false_alarms -Wno-restrict -Wno-stringop-overflow -Wno-maybe-uninitialized -Wno-array-bounds)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${false_alarms}>)
  endif()
  if(NOT WIN32)
    # A unique symbol pins a shared object in the process; ours must unload on dlclose.
    target_compile_options(${target} PRIVATE
      $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-gnu-unique>)
  endif()
endfunction()

# kinosdk_layer(<name> SOURCES ... LIBS ...): the static library of one src/ folder.
function(kinosdk_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  kinosdk_warnings(${name})
endfunction()

# kinosdk_shared_library(<name> EXPORTS <file> SOURCES ... LIBS ...): one deliverable.
# EXPORTS lists the exported C names, one a line; nothing else leaves the library.
function(kinosdk_shared_library name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILD)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  kinosdk_warnings(${name})
  set_target_properties(${name} PROPERTIES PREFIX "lib" VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${name})
  install(TARGETS ${name} EXPORT kinosdkTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/${name} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  set_property(GLOBAL PROPERTY KINOSDK_HAS_DELIVERABLES TRUE)
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_NAME ${name})
    # Needs no DLL beside it but the system's.
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
  else()
    file(STRINGS ${ARG_EXPORTS} names REGEX "^[A-Za-z_]")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    list(JOIN names ";\n    " joined)
    file(WRITE ${script} "{\n  global:\n    ${joined};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined
      -Wl,--exclude-libs,ALL)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
  endif()
endfunction()

# kinosdk_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...] [RUN_ALONE ...]):
# one GoogleTest executable. Each of its cases is a test of its own, so that
# CTest names the cases that skip; ENVIRONMENT is added to what every test runs
# with. The cases named under RUN_ALONE (Suite.Case) change what every process
# shares, such as the settings template beside the libraries, so CTest runs
# them while nothing else runs.
function(kinosdk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;RUN_ALONE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  kinosdk_warnings(${name})
  if(WIN32)
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
  endif()
  # The cases are listed when the tests run, not when they are built: under
  # Wine the first listing makes the prefix, which takes a while.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    TEST_PREFIX ${name}. NO_PRETTY_TYPES NO_PRETTY_VALUES TEST_LIST ${name}_cases)
  # The cases exist only once CTest has listed them; a script that it reads
  # afterwards gives them their settings.
  set(environment ${KINOSDK_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_settings.cmake)
  file(WRITE ${script} "if(${name}_cases)\n  set_tests_properties(\${${name}_cases} PROPERTIES\n"
    "    ENVIRONMENT [==[${environment}]==] FIXTURES_REQUIRED kinosdk_test_temp)\n")
  foreach(case IN LISTS ARG_RUN_ALONE)
    file(APPEND ${script} "  list(FIND ${name}_cases ${name}.${case} found)\n"
      "  if(NOT found EQUAL -1)\n"
      "    set_tests_properties(${name}.${case} PROPERTIES RUN_SERIAL TRUE)\n  endif()\n")
  endforeach()
  file(APPEND ${script} "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# kinosdk_add_test(NAME <name> COMMAND ... [ENVIRONMENT ...]): a test that is one
# command, with the settings of every test.
function(kinosdk_add_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  set_property(TEST ${ARG_NAME} APPEND PROPERTY ENVIRONMENT ${KINOSDK_TEST_ENVIRONMENT}
    ${ARG_ENVIRONMENT})
  set_property(TEST ${ARG_NAME} APPEND PROPERTY FIXTURES_REQUIRED kinosdk_test_temp)
endfunction()
