# The native layer on Qt: every entry of include/vyr_xaml.h.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network DBus Quick WebEngineCore Test)
find_package(PkgConfig REQUIRED)
# X11 window states go to the window manager on Qt's own connection.
pkg_check_modules(VYR_XCB REQUIRED IMPORTED_TARGET xcb)
# Before Qt starts on Wayland, the compositor is asked whether it has a seat.
pkg_check_modules(VYR_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)

file(GLOB_RECURSE vyr_toolkit_xaml_sys_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
add_library(vyr_toolkit_xaml_sys SHARED ${vyr_toolkit_xaml_sys_sources})
add_library(vyr::toolkit_xaml_sys ALIAS vyr_toolkit_xaml_sys)
set_target_properties(vyr_toolkit_xaml_sys PROPERTIES OUTPUT_NAME vyr-toolkit-xaml-sys AUTOMOC ON)
target_include_directories(vyr_toolkit_xaml_sys PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)

# The element handle record (native_handle.hpp), shared with the web view host so
# both layers name widgets alike.
add_library(vyr_xaml_native_handle INTERFACE)
add_library(vyr::xaml_native_handle ALIAS vyr_xaml_native_handle)
target_include_directories(vyr_xaml_native_handle INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(vyr_toolkit_xaml_sys PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VYR_WARNINGS}>)
target_link_libraries(vyr_toolkit_xaml_sys
  PUBLIC vyr::xaml_h vyr::process
  PRIVATE vyr::platform_windows Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Quick Qt6::WebEngineCore fmt::fmt
          PkgConfig::VYR_XCB PkgConfig::VYR_WAYLAND)
# The standard menu roles are a value shared with the framework: this layer takes
# only their header (vyr/spec/menu_role.hpp), nothing of the library. Public, for
# the helpers and tests that include the layer's own headers.
target_include_directories(vyr_toolkit_xaml_sys PUBLIC $<TARGET_PROPERTY:vyr_spec,INTERFACE_INCLUDE_DIRECTORIES>)
# Every entry of the header must be defined here.
target_link_options(vyr_toolkit_xaml_sys PRIVATE -Wl,--no-undefined)

# A second process for the single-instance tests.
add_executable(vyr_xaml_instance_helper ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/instance_helper.cpp)
target_compile_options(vyr_xaml_instance_helper PRIVATE ${VYR_WARNINGS})
target_link_libraries(vyr_xaml_instance_helper PRIVATE vyr::toolkit_xaml_sys)

# Prints the scene graph the application start chose, for the desktop tests.
add_executable(vyr_xaml_scene_graph_helper ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/scene_graph_helper.cpp)
target_compile_options(vyr_xaml_scene_graph_helper PRIVATE ${VYR_WARNINGS})
target_include_directories(vyr_xaml_scene_graph_helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(vyr_xaml_scene_graph_helper PRIVATE vyr::toolkit_xaml_sys Qt6::Gui Qt6::Widgets Qt6::Quick)

# A window whose button a real accessibility client (AT-SPI through
# python3-pyatspi, on a private session bus and X server) reads while the button
# is hidden from assistive technology and shown again; 77 means the bus cannot start.
add_executable(vyr_xaml_a11y_helper ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/a11y_helper.cpp)
target_compile_options(vyr_xaml_a11y_helper PRIVATE ${VYR_WARNINGS})
target_link_libraries(vyr_xaml_a11y_helper PRIVATE vyr::toolkit_xaml_sys)
add_test(NAME ElementAccessibility.AViewHiddenFromAssistiveTechnologyIsReadAgainWhenShown
  COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/a11y_hidden_client.py
          $<TARGET_FILE:vyr_xaml_a11y_helper>)
set_tests_properties(ElementAccessibility.AViewHiddenFromAssistiveTechnologyIsReadAgainWhenShown PROPERTIES
  ENVIRONMENT PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e LABELS qt SKIP_RETURN_CODE 77 TIMEOUT 120)

file(GLOB vyr_toolkit_xaml_sys_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
vyr_tests(NAME vyr_toolkit_xaml_sys_tests
  SOURCES ${vyr_toolkit_xaml_sys_tests}
  DEPENDS vyr::toolkit_xaml_sys vyr::process_test_support Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Test
  LABELS qt)
set_target_properties(vyr_toolkit_xaml_sys_tests PROPERTIES AUTOMOC ON)
# The driver's PNG reader reads back what the offscreen renderer writes.
target_sources(vyr_toolkit_xaml_sys_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../vyr-script/src/png.cpp)
target_include_directories(vyr_toolkit_xaml_sys_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../vyr-script/include)
target_include_directories(vyr_toolkit_xaml_sys_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(vyr_toolkit_xaml_sys_tests PRIVATE
  VYR_XAML_HEADER="${CMAKE_CURRENT_SOURCE_DIR}/include/vyr_xaml.h"
  VYR_INSTANCE_HELPER="$<TARGET_FILE:vyr_xaml_instance_helper>")
add_dependencies(vyr_toolkit_xaml_sys_tests vyr_xaml_instance_helper)

# The native layer on a desktop of the tests' own: their main starts a private
# session bus and X server for the whole run (the settings portal, the jump list
# menu, window states on X11).
file(GLOB vyr_toolkit_xaml_sys_desktop_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/*.cpp)
vyr_tests(NAME vyr_toolkit_xaml_sys_desktop_tests OWN_MAIN
  SOURCES ${vyr_toolkit_xaml_sys_desktop_tests} ${CMAKE_CURRENT_SOURCE_DIR}/tests/native_reset.cpp
  DEPENDS vyr::toolkit_xaml_sys vyr::process_test_support Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus PkgConfig::VYR_XCB
  LABELS qt)
set_target_properties(vyr_toolkit_xaml_sys_desktop_tests PROPERTIES AUTOMOC ON)
target_include_directories(vyr_toolkit_xaml_sys_desktop_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(vyr_toolkit_xaml_sys_desktop_tests PRIVATE
  VYR_JUMP_LIST_CLIENT="${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/jump_list_client.py"
  VYR_SCENE_GRAPH_HELPER="$<TARGET_FILE:vyr_xaml_scene_graph_helper>")
add_dependencies(vyr_toolkit_xaml_sys_desktop_tests vyr_xaml_scene_graph_helper)

# The layer's files call each other one way, without even a small circle
# (docs/architecture.md gives the order).
vyr_file_calls(vyr_toolkit_xaml_sys STRICT)
