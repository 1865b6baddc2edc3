# The native web view host on Qt WebEngine: the vyr_webview_xaml_* entries of
# vyr_xaml.h, the request filter and document-start scripts, and the renderer
# glue that turns host reports into piece events.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets WebEngineCore WebEngineWidgets WebChannel Test)

set(webview_host_dir ${CMAKE_CURRENT_SOURCE_DIR}/host)
file(GLOB webview_host_sources CONFIGURE_DEPENDS ${webview_host_dir}/*.cpp)
add_library(vyr_webview_host SHARED ${webview_host_sources})
add_library(vyr::webview_host ALIAS vyr_webview_host)
set_target_properties(vyr_webview_host PROPERTIES OUTPUT_NAME vyr-webview-host AUTOMOC ON)
target_include_directories(vyr_webview_host
  PUBLIC ${webview_host_dir}/include
  # The native layer's element handle record, shared so both layers name widgets alike.
  PRIVATE ${webview_host_dir} ${PROJECT_SOURCE_DIR}/libs/vyr-toolkit-xaml-sys/src)
target_compile_options(vyr_webview_host PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VYR_WARNINGS}>)
target_link_libraries(vyr_webview_host
  PUBLIC vyr::xaml_h vyr::webview vyr::process
  PRIVATE vyr::platform_windows Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets
          Qt6::WebChannel fmt::fmt)

# Tests without the engine.
file(GLOB webview_host_unit_tests CONFIGURE_DEPENDS ${webview_host_dir}/tests/*_unit_test.cpp)
vyr_tests(NAME vyr_webview_host_unit_tests SOURCES ${webview_host_unit_tests} DEPENDS vyr::webview_host)

# Tests against the real engine: one process per test.
file(GLOB webview_host_engine_tests CONFIGURE_DEPENDS ${webview_host_dir}/tests/*_engine_test.cpp)
vyr_tests(NAME vyr_webview_host_engine_tests
  SOURCES ${webview_host_engine_tests}
  DEPENDS vyr::webview_host Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets Qt6::Test
  LABELS webengine
  OWN_MAIN)
if(TARGET vyr_webview_host_engine_tests)
  target_include_directories(vyr_webview_host_engine_tests PRIVATE ${webview_host_dir}/tests
    ${PROJECT_SOURCE_DIR}/libs/vyr-toolkit-xaml-sys/src)
endif()
