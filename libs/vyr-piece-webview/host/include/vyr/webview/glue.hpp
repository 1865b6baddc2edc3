#pragma once
// The web view piece's renderer on the native host: creating the native view
// from WebProps, applying WebCommands, and turning the host's reports into
// piece events for the thread's event sink.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/webview/state.hpp"
#include "vyr/webview/webview.hpp"

namespace vyr::webview {

// Creates the native view (registering the host callbacks once per process) and
// registers its request filter; xaml_view_free releases both.
void* xaml_view_create(const WebProps& props, std::uint64_t token);
void xaml_view_free(void* handle);
// The next view registers the host callbacks again (tests whose fake host forgets them).
void webview_callbacks_reset_for_tests();
void xaml_command_apply(void* handle, const WebCommand& command);

// The pieces of the glue that tests and other hosts use.
std::string reply_message_json(std::uint64_t id, const std::optional<std::string>& value);
std::vector<std::string> accept_list_parse(const char* accept);
// The ASCII origin of an address ("" when it does not parse).
std::string url_origin(std::string_view url);
// The staged folder of a site: its asset folder stepped up once per segment of the name.
std::string staged_asset_folder(std::string_view site_name);
// The host's request-filter callback: 1 blocks.
std::uint8_t xaml_request_filter(std::uint64_t content_key, const char* url, const char* unused, std::int32_t context,
                                 std::uint8_t main_frame, const char* method);

// The piece event a host report becomes (what the callbacks hand to the event sink).
vyr::core::ev::Piece message_event(const char* message, const char* source, bool& raised);
vyr::core::ev::Piece prompt_event(std::uint64_t request, const char* accept, std::uint8_t multiple);

}  // namespace vyr::webview
