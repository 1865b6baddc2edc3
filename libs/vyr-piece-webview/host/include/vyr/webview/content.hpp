#pragma once
// The request filter an application may give a web view, the bounded backlog of
// blocked-load reports, and the scripts that run at the start of every document
// (the message bridge, user styles, user scripts).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vyr/webview/request_filter.hpp"

namespace vyr::webview {

bool content_filter_run(RequestFilterContext& context, FilterRequest request);
// The host's request filter callback finds contexts by these keys (never 0).
std::uint64_t request_filter_register(std::shared_ptr<RequestFilterContext> context);
void request_filter_remove(std::uint64_t key);
std::shared_ptr<RequestFilterContext> request_filter_find(std::uint64_t key);

// The engine's resource context numbers, as the request filter callback carries them.
enum class ResourceContext : std::int32_t {
    All = 0,
    Document = 1,
    Stylesheet = 2,
    Image = 3,
    Media = 4,
    Font = 5,
    Script = 6,
    XmlHttpRequest = 7,
    Fetch = 8,
    TextTrack = 9,
    EventSource = 10,
    WebSocket = 11,
    Manifest = 12,
    SignedExchange = 13,
    Ping = 14,
    CspViolationReport = 15,
    Other = 16,
};

// The resource kind of an engine resource context number and main-frame flag.
BlockedLoadKind resource_kind_of_context(std::int32_t context, bool main_frame);

struct ScriptConfig {
    std::vector<std::string> handler_names;
    std::vector<std::string> user_styles;
    std::vector<DocumentScript> user_scripts;
};

// In order: the message bridge (when there are handler names), one script per
// user style (unless skipped), then the user scripts.
std::vector<DocumentScript> bridge_script(const ScriptConfig& config, bool skip_styles);
// The JSON array the host takes: a plain script as its text, one with flags as
// {"source", "wait_for_document", "top_frame_only"}; "" when it cannot be encoded.
std::string document_scripts_json(const std::vector<DocumentScript>& scripts);

}  // namespace vyr::webview
