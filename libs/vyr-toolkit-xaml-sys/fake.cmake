# The recording fake of vyr_xaml.h (test-only): tests of the layers above the
# native interface link it instead of the Qt layer and run without a display.
add_library(vyr_xaml_fake SHARED
  ${CMAKE_CURRENT_SOURCE_DIR}/fake/src/fake.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fake/src/entries.cpp)
add_library(vyr::xaml_fake ALIAS vyr_xaml_fake)
target_include_directories(vyr_xaml_fake
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/fake/include
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fake/src)
target_compile_options(vyr_xaml_fake PRIVATE ${VYR_WARNINGS})
target_link_libraries(vyr_xaml_fake PUBLIC vyr::xaml_h vyr::process fmt::fmt)
set_target_properties(vyr_xaml_fake PROPERTIES OUTPUT_NAME vyr-xaml-fake)

# The interface is plain C: this object proves the header compiles as C11.
add_library(vyr_xaml_header_c_check OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/fake/tests/header_c_check.c)
set_target_properties(vyr_xaml_header_c_check PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(vyr_xaml_header_c_check PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(vyr_xaml_header_c_check PRIVATE vyr::xaml_h)

file(GLOB vyr_xaml_fake_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fake/tests/*.cpp)
vyr_tests(NAME vyr_xaml_fake_tests
  SOURCES ${vyr_xaml_fake_test_sources}
  DEPENDS vyr::xaml_fake vyr::process_test_support)
# The coverage test reads the header to find every entry the fake must define.
target_compile_definitions(vyr_xaml_fake_tests PRIVATE
  VYR_XAML_HEADER_PATH="${CMAKE_CURRENT_SOURCE_DIR}/include/vyr_xaml.h")
target_link_libraries(vyr_xaml_fake_tests PRIVATE ${CMAKE_DL_LIBS})
