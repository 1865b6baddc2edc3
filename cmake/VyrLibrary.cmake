# Shared build rules for every library of the framework.
#
# Libraries are shared objects: registration records (VYR_REGISTER) are static
# objects, and a static archive would drop the ones nobody references.

set(VYR_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(VYR_WERROR)
  list(APPEND VYR_WARNINGS -Werror)
endif()
set(VYR_FILE_CALLS ${CMAKE_CURRENT_LIST_DIR}/file_calls.py)

# vyr_file_calls(<target> [STRICT]): the test <target>_file_calls, that the target's
# source files call each other one way. It reads what each compiled file defines
# and uses, so it runs after the build; it fails on a circle of more than three
# files or one across folders, and with STRICT on any circle.
function(vyr_file_calls target)
  cmake_parse_arguments(ARG "STRICT" "" "" ${ARGN})
  set(objects ${CMAKE_CURRENT_BINARY_DIR}/${target}_objects.txt)
  file(GENERATE OUTPUT ${objects} CONTENT "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
  set(mode)
  if(ARG_STRICT)
    set(mode --strict)
  endif()
  add_test(NAME ${target}_file_calls COMMAND /usr/bin/python3 ${VYR_FILE_CALLS} ${CMAKE_NM} ${objects} ${mode})
endfunction()

# vyr_library(NAME <short> [DEPENDS targets...] [PRIVATE_DEPENDS targets...])
# Builds libs/vyr-<short>/src/*.cpp (and *.c) into vyr_<short> with the alias vyr::<short>;
# include/ is its public include directory. Its files are kept calling one way
# (vyr_file_calls).
function(vyr_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPENDS;PRIVATE_DEPENDS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  list(APPEND srcs ${ARG_SOURCES})
  set(target vyr_${ARG_NAME})
  add_library(${target} SHARED ${srcs})
  add_library(vyr::${ARG_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VYR_WARNINGS}>)
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vyr-${ARG_NAME})
  vyr_file_calls(${target})
endfunction()

# vyr_tests(NAME <exe> SOURCES ... [DEPENDS ...] [LABELS ...] [OWN_MAIN])
# One GoogleTest executable; CTest runs every discovered test in its own process,
# and, but for end-to-end binaries, the whole binary once more in one process
# (<exe>.whole, label "whole"): a test that leaves the process changed fails there.
function(vyr_tests)
  cmake_parse_arguments(ARG "OWN_MAIN" "NAME" "SOURCES;DEPENDS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "vyr_tests(${ARG_NAME}): no test sources")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${VYR_WARNINGS})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_OWN_MAIN)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # One variable only: discovery splits a list value into property names, and the
  # labels after it would be lost. scripts/test exports the web engine's settings.
  set(props ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  if(NOT "e2e" IN_LIST ARG_LABELS)
    add_test(NAME ${ARG_NAME}.whole COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME}.whole PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 LABELS "whole;${ARG_LABELS}")
  endif()
endfunction()

# vyr_bench(NAME <short> SOURCES ... [DEPENDS ...]): build/bench/vyr-bench-<short>.
function(vyr_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPENDS" ${ARGN})
  set(target vyr-bench-${ARG_NAME})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VYR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

include(GoogleTest)
