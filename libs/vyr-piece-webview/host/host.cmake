# The native web view host on Qt WebEngine and the piece's renderer glue:
#   vyr::webview_content  the request filter, blocked-load backlog and document-start scripts (no Qt)
#   vyr::webview_glue     the renderer of "vyr.piece.webview": WebProps and WebCommands to the host entries,
#                         host reports to piece events (no Qt; calls the entries of vyr_xaml.h)
#   vyr::webview_host     the vyr_webview_xaml_* entries of vyr_xaml.h on Qt WebEngine
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport WebEngineCore WebEngineWidgets WebChannel Test)

set(webview_host_dir ${CMAKE_CURRENT_SOURCE_DIR}/host)

function(vyr_webview_host_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(vyr_webview_${name} SHARED ${ARG_SOURCES})
  add_library(vyr::webview_${name} ALIAS vyr_webview_${name})
  set_target_properties(vyr_webview_${name} PROPERTIES OUTPUT_NAME vyr-webview-${name})
  target_include_directories(vyr_webview_${name} PUBLIC ${webview_host_dir}/include PRIVATE ${webview_host_dir})
  target_compile_options(vyr_webview_${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VYR_WARNINGS}>)
  target_link_libraries(vyr_webview_${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  vyr_file_calls(vyr_webview_${name})
endfunction()

file(GLOB webview_content_sources CONFIGURE_DEPENDS ${webview_host_dir}/content/*.cpp)
vyr_webview_host_part(content SOURCES ${webview_content_sources}
  PUBLIC_DEPENDS vyr::webview vyr::process PRIVATE_DEPENDS nlohmann_json::nlohmann_json)

file(GLOB webview_glue_sources CONFIGURE_DEPENDS ${webview_host_dir}/glue/*.cpp)
vyr_webview_host_part(glue SOURCES ${webview_glue_sources}
  PUBLIC_DEPENDS vyr::webview_content vyr::webview vyr::xaml_h
  PRIVATE_DEPENDS vyr::toolkit_winui vyr::platform_windows nlohmann_json::nlohmann_json)

file(GLOB webview_host_sources CONFIGURE_DEPENDS ${webview_host_dir}/*.cpp)
vyr_webview_host_part(host SOURCES ${webview_host_sources} ${webview_host_dir}/host_internal.hpp
  PUBLIC_DEPENDS vyr::xaml_h vyr::webview vyr::webview_content vyr::process
  PRIVATE_DEPENDS vyr::platform_windows Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::WebEngineCore Qt6::WebEngineWidgets
                  Qt6::WebChannel fmt::fmt)
set_target_properties(vyr_webview_host PROPERTIES AUTOMOC ON)
target_link_libraries(vyr_webview_host PRIVATE vyr::xaml_native_handle)

# Tests without the engine: the content rules and the glue against the recording fake.
file(GLOB webview_host_unit_tests CONFIGURE_DEPENDS ${webview_host_dir}/tests/*_unit_test.cpp)
vyr_tests(NAME vyr_webview_host_unit_tests SOURCES ${webview_host_unit_tests}
  DEPENDS vyr::webview_glue vyr::toolkit_winui vyr::xaml_fake)

# Tests against the real engine: one process per test.
file(GLOB webview_host_engine_tests CONFIGURE_DEPENDS ${webview_host_dir}/tests/*_engine_test.cpp)
vyr_tests(NAME vyr_webview_host_engine_tests
  SOURCES ${webview_host_engine_tests}
  DEPENDS vyr::webview_host vyr::webview_glue vyr::toolkit_winui vyr::toolkit_xaml_sys vyr::process_test_support
          Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets Qt6::Test
  LABELS webengine
  OWN_MAIN)
target_include_directories(vyr_webview_host_engine_tests PRIVATE ${webview_host_dir}/tests)
target_link_libraries(vyr_webview_host_engine_tests PRIVATE vyr::xaml_native_handle)
