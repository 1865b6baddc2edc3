// The web view piece's renderer: creation from WebProps, its commands,
// and the host callbacks that become piece events.

#include "vyr/webview/glue.hpp"

#include <algorithm>
#include <any>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "vyr/platform/assets.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/content.hpp"
#include "vyr/webview/hosts.hpp"
#include "vyr/webview/navigation.hpp"
#include "vyr/webview/prompts.hpp"
#include "vyr/webview/dispatch.hpp"
#include "vyr/webview/reports.hpp"
#include "vyr/webview/resources.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr_xaml.h"

namespace vyr::webview {

namespace {

using Piece = vyr::core::ev::Piece;
// Stands between the file paths of a prompt answer, which cross to the host as one string.
constexpr char kUnit = '\x1f';

// Texts from the host may hold invalid UTF-8: each bad sequence becomes U+FFFD.
using vyr::winui::native_text;

// A string argument that holds a NUL byte cannot cross: the empty text goes instead.
std::string c_text(std::string_view text) {
    // A C string ends at its first NUL, so "a\0b" would reach the host as the different text "a".
    // Sending nothing avoids acting on a shortened address or name.
    return text.find('\0') == std::string_view::npos ? std::string(text) : std::string();
}

// The token is the key the view was created with; it tells the dispatcher which view the event
// belongs to.
void raise(std::uint64_t token, Piece piece) {
    vyr::winui::dispatch_native_event(token, vyr::core::NativeEvent(std::move(piece)));
}

// A failure inside a callback must not unwind into the engine's frames.
template <class F>
void guarded(F&& body) noexcept {
    // Any exception ends the process at this point. A callback that can answer a failure in a
    // better way must catch it itself, as xaml_request_filter does.
    try {
        body();
    } catch (...) {
        std::terminate();
    }
}

extern "C" void xaml_on_url(std::uint64_t token, const char* url) {
    guarded([&] {
        // A null address raises no event at all, rather than one with an empty text.
        if (url != nullptr) raise(token, Piece{native_text(url), "webview:url", host_event_code(HostEvent::Url)});
    });
}
extern "C" void xaml_on_link(std::uint64_t token, const char* url) {
    guarded([&] {
        if (url != nullptr) raise(token, Piece{native_text(url), "webview:link", host_event_code(HostEvent::Link)});
    });
}
extern "C" void xaml_on_navigation_request(std::uint64_t token, const char* url, std::uint8_t background) {
    guarded([&] {
        if (url == nullptr) return;
        // An event carries one text, a name and a number, so the address and the background flag
        // are written together into the text.
        raise(token, Piece{new_tab_request_write(NewTabRequest{native_text(url), background != 0}), "webview:new-tab",
                           host_event_code(HostEvent::NewTab)});
    });
}
extern "C" void xaml_on_context_menu(std::uint64_t token, const char* id, const char* url, const char* document) {
    guarded([&] {
        raise(token,
              Piece{web_menu_action_write(WebMenuAction{native_text(id), native_text(url), native_text(document)}),
                    "webview:context-menu", host_event_code(HostEvent::ContextMenu)});
    });
}
extern "C" void xaml_on_message(std::uint64_t token, const char* message, const char* source) {
    guarded([&] {
        // message_event decides whether there is anything to report; text that is neither the wake
        // message nor a readable envelope is dropped here.
        bool raised = false;
        Piece piece = message_event(message, source, raised);
        if (raised) raise(token, std::move(piece));
    });
}
extern "C" void xaml_on_eval_result(std::uint64_t token, std::uint64_t request, const char* text) {
    // The number field carries the request's number instead of an event code, so the result can be
    // matched to its cmd::Eval. A double holds whole numbers exactly up to 2^53.
    guarded([&] { raise(token, Piece{native_text(text), "webview:eval", static_cast<double>(request)}); });
}
extern "C" void xaml_on_state(std::uint64_t token, const char* text) {
    guarded([&] {
        if (text != nullptr) raise(token, Piece{native_text(text), "webview:state", host_event_code(HostEvent::State)});
    });
}
extern "C" void xaml_on_prompt(std::uint64_t token, std::uint64_t request, const char* accept, std::uint8_t multiple) {
    guarded([&] { raise(token, prompt_event(request, accept, multiple)); });
}
extern "C" void xaml_on_dialog_prompt(std::uint64_t token, std::uint64_t request, std::uint8_t kind,
                                      const char* message, const char* default_text, const char* url) {
    guarded([&] {
        // The kind is checked before the cast, so no value beyond the last DialogKind gets into a
        // report. Such a prompt raises no event.
        if (kind > static_cast<std::uint8_t>(DialogKind::Prompt)) return;
        raise(token,
              Piece{prompt_report_write(prompt::Dialog{request, static_cast<DialogKind>(kind), native_text(message),
                                                       native_text(default_text), native_text(url)}),
                    "webview:prompt", host_event_code(HostEvent::Prompt)});
    });
}
extern "C" void xaml_on_auth_prompt(std::uint64_t token, std::uint64_t request, const char* host, const char* realm,
                                    std::uint8_t proxy, std::uint32_t failures) {
    guarded([&] {
        raise(token, Piece{prompt_report_write(
                               prompt::Auth{request, native_text(host), native_text(realm), proxy != 0, failures}),
                           "webview:prompt", host_event_code(HostEvent::Prompt)});
    });
}
extern "C" void xaml_on_download_prompt(std::uint64_t token, std::uint64_t request, const char* url, const char* name,
                                        const char* mime, std::int64_t size) {
    guarded([&] {
        raise(token, Piece{prompt_report_write(
                               prompt::Download{request, native_text(url), native_text(name), native_text(mime), size}),
                           "webview:prompt", host_event_code(HostEvent::Prompt)});
    });
}
extern "C" void xaml_on_navigation(std::uint64_t token, const char* url, const char* text, std::uint64_t value,
                                   std::uint8_t loaded) {
    guarded([&] {
        // The event's last field is left empty for reports that come from the host.
        NavigationEvent event{
            NavigationEventKind::Reported, native_text(url), native_text(text), value, loaded != 0, {}};
        raise(token,
              Piece{navigation_report_write(event), "webview:navigation", host_event_code(HostEvent::Navigation)});
    });
}
extern "C" void xaml_on_history(std::uint64_t token, const char* entries) {
    guarded([&] {
        if (entries != nullptr)
            raise(token, Piece{native_text(entries), "webview:history", host_event_code(HostEvent::History)});
    });
}
extern "C" void xaml_on_notice(std::uint64_t token, const char* notice) {
    guarded([&] {
        if (notice != nullptr)
            raise(token, Piece{native_text(notice), "webview:notice", host_event_code(HostEvent::Notice)});
    });
}
extern "C" void xaml_on_page_dialog(std::uint64_t token, std::uint8_t open) {
    guarded([&] {
        raise(token, Piece{open != 0 ? "1" : "0", "webview:page-dialog", host_event_code(HostEvent::PageDialog)});
    });
}
extern "C" std::uint8_t xaml_request_filter_c(std::uint64_t key, const char* url, const char* unused,
                                              std::int32_t context, std::uint8_t main, const char* method) {
    // This callback returns a decision instead of raising an event, and its key is the content key
    // from request_filter_register, not the view's token. It needs no guard because
    // xaml_request_filter catches everything.
    return xaml_request_filter(key, url, unused, context, main, method);
}

// The host's callbacks are process-wide and set before the first view.
std::atomic<bool> callbacks_registered{false};

void webview_register_callbacks() {
    // exchange reads and sets the flag in one step, so only the first caller goes on to register.
    // The callbacks for address, link, context menu and new tab are not among these:
    // xaml_view_create passes them for each view.
    if (callbacks_registered.exchange(true)) return;
    vyr_webview_xaml_set_eval_callback(&xaml_on_eval_result);
    vyr_webview_xaml_set_state_callback(&xaml_on_state);
    vyr_webview_xaml_set_content_callbacks(&xaml_request_filter_c, &xaml_on_message);
    vyr_webview_xaml_set_files_callback(&xaml_on_prompt);
    vyr_webview_xaml_set_notice_callbacks(&xaml_on_notice, &xaml_on_page_dialog);
    vyr_webview_xaml_set_prompt_callbacks(&xaml_on_dialog_prompt, &xaml_on_auth_prompt, &xaml_on_download_prompt);
    vyr_webview_xaml_set_navigation_callbacks(&xaml_on_navigation, &xaml_on_history);
}

// Hands an answer to the host field by field; one that does not read cancels.
void prompt_answer_apply(std::uint64_t request, std::string_view json) {
    auto answer = answer_read(json);
    if (!answer) {
        // The host still gets an answer for this request number, so an unreadable text cannot
        // leave the prompt waiting. The 0 stands for "not ok" and every field is null.
        vyr_webview_xaml_prompt_answer(request, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Two paths "/a" and "/b" become "/a", the separator, "/b". A path with a NUL byte turns into
    // an empty entry, and its place in the list remains.
    std::string paths;
    for (std::size_t i = 0; i < answer->paths.size(); ++i) {
        if (i > 0) paths.push_back(kUnit);
        paths += c_text(answer->paths[i]);
    }
    // Null means that the answer has no such field, while an empty text is a field left empty. The
    // pointers lead into the answer itself, so it must live until the host call returns; no
    // further copy of a password is made.
    auto field = [](std::optional<std::string>& text) -> const char* {
        if (!text) return nullptr;
        if (text->find('\0') != std::string::npos) secret_wipe(*text);
        return text->c_str();
    };
    vyr_webview_xaml_prompt_answer(request, answer->ok ? 1 : 0, field(answer->text), field(answer->user),
                                   field(answer->password), answer->paths.empty() ? nullptr : paths.c_str(),
                                   field(answer->name), field(answer->folder));
}

// The request-filter key each native view was given, released with the view (UI thread).
std::unordered_map<void*, std::uint64_t>& filter_keys() {
    // There is no lock, so the map may be used on the UI thread only.
    static std::unordered_map<void*, std::uint64_t> keys;
    return keys;
}

void filter_key_release(void* handle) {
    // Does nothing for a view without a filter, so it can be called for any handle. The filter is
    // removed before the entry is erased, because the entry holds its key.
    auto& keys = filter_keys();
    if (auto it = keys.find(handle); it != keys.end()) {
        request_filter_remove(it->second);
        keys.erase(it);
    }
}

std::string menu_json(const std::vector<WebMenuItem>& items) {
    try {
        // The ordered kind keeps the fields in the order written here, where plain json would sort
        // them by name.
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const WebMenuItem& item : items) {
            nlohmann::ordered_json o;
            o["id"] = item.id;
            o["label"] = item.label;
            // Any target other than link, image and text is written as "download-image".
            o["target"] = item.target == WebMenuTarget::Link    ? "link"
                          : item.target == WebMenuTarget::Image ? "image"
                          : item.target == WebMenuTarget::Text  ? "text"
                                                                : "download-image";
            o["browser_on_web"] = item.browser_on_web;
            array.push_back(std::move(o));
        }
        return array.dump();
    } catch (...) {
        // dump throws on text that is not valid UTF-8. The whole menu then goes as an empty text,
        // not just the item concerned.
        return {};
    }
}

// The host's modifier word of a key: the primary key is ctrl on this platform.
std::int32_t key_modifiers(const cmd::Key& key) {
    // Bits 1 and 4 keep their place, while 2 and 8 both become 2. Modifiers 9 (1 and 8) in phase 2
    // give 1 + 2 + 0x200 = 0x203; a phase other than 1 or 2 adds nothing.
    std::int32_t word = 0;
    if (key.modifiers & 1) word |= 1;
    if (key.modifiers & (2 | 8)) word |= 2;
    if (key.modifiers & 4) word |= 4;
    if (key.phase == 1) word |= 0x100;
    if (key.phase == 2) word |= 0x200;
    return word;
}

// ---- the renderer record ----

const WebProps& props_of(const std::any& props) {
    // The props arrive either as a value or behind a shared pointer. The reference leads into what
    // the std::any holds, so it is good only as long as that is. A null shared pointer counts as
    // the wrong type and panics.
    if (const auto* direct = std::any_cast<WebProps>(&props)) return *direct;
    if (const auto* shared = std::any_cast<std::shared_ptr<const WebProps>>(&props); shared && *shared) return **shared;
    vyr::panic("vyr renderer: props are not WebProps");
}

vyr::core::NativeView renderer_create(vyr::winui::WinuiBackend&, const std::any& props, vyr::core::NativeViewKey key) {
    // The key becomes the view's token, so later host callbacks come back to this same view.
    void* handle = xaml_view_create(props_of(props), key);
    // Focus inside the page is the web view's: the tree learns of it like a control's.
    if (handle != nullptr) vyr_xaml_enable_focus(handle, key, &vyr::winui::on_focus_changed);
    return vyr::winui::native_view(handle);
}
void renderer_update(vyr::winui::WinuiBackend&, vyr::core::NativeView view, const std::any& command) {
    // A command of any other type is ignored without a message.
    if (const auto* c = std::any_cast<WebCommand>(&command)) xaml_command_apply(vyr::winui::native_handle(view), *c);
}
vyr::core::Size renderer_size(vyr::winui::WinuiBackend&, vyr::core::NativeView, std::optional<double> width) {
    // A page has no size of its own to offer: it takes the width it is given, or 0 without one,
    // and reports no height, so the height has to come from the layout.
    return vyr::core::Size{width.value_or(0), 0};
}
void renderer_destroy(vyr::winui::WinuiBackend&, vyr::core::NativeView view) {
    xaml_view_free(vyr::winui::native_handle(view));
}

}  // namespace

// The entry through which the backend reaches the four functions above for pieces of the kind
// kWebViewKind.
VYR_REGISTER(vyr::winui::PieceRenderers, vyr::winui::PieceRenderer{kWebViewKind, &renderer_create, &renderer_update,
                                                                   &renderer_size, &renderer_destroy});

std::string reply_message_json(std::uint64_t id, const std::optional<std::string>& value) {
    nlohmann::json object;
    // The field is written even without a value: id 7 and no value give
    // {"value":null,"vyrMessageReply":7}.
    object["value"] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    object["vyrMessageReply"] = id;
    // Invalid UTF-8 is replaced instead of making dump throw, so the waiting page still gets its
    // reply.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> accept_list_parse(const char* accept) {
    std::vector<std::string> out;
    if (accept == nullptr) return out;
    std::string_view all(accept);
    // Written out by hand so that the process's locale has no say in what counts as white space.
    auto is_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (true) {
        auto at = all.find(',');
        // Without a further comma, at is npos and substr takes all that is left; the loop ends
        // after that part.
        std::string_view piece = all.substr(0, at);
        while (!piece.empty() && is_space(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
        while (!piece.empty() && is_space(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece);
        if (at == std::string_view::npos) break;
        all.remove_prefix(at + 1);
    }
    return out;
}

std::string url_origin(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    // Only characters that a scheme may hold are let through, so "://" found further along in some
    // other text is not taken for the end of a scheme.
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view rest = url.substr(colon + 3);
    // The authority ends at the first slash, question mark or hash; without any of them it is the
    // whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User name and password are cut off at the last "@" of the authority, so an "@" within them
    // does not become part of the host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty()) return {};
    std::string host(authority);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    // The scheme's usual port is dropped so that the forms with and without it compare equal; any
    // other port stays. The last colon is the one before the port, which also holds for a
    // bracketed IPv6 host.
    if ((scheme == "https" && host.ends_with(":443")) || (scheme == "http" && host.ends_with(":80")))
        host.erase(host.rfind(':'));
    return scheme + "://" + host;
}

// Finds the folder that the site's name starts from: the site is looked up among the assets, then
// one parent is taken for each segment of its name. "docs/help" found at "/app/assets/docs/help"
// has two segments and gives "/app/assets". An empty text means not found.
std::string staged_asset_folder(std::string_view site_name) {
    if (site_name.empty()) return {};
    auto found = vyr::platform::asset_path(site_name);
    if (!found) return {};
    std::filesystem::path folder = *found;
    std::size_t segments = 0;
    // Empty segments are not counted, as they add no folder: "docs//help" counts two. The start
    // may equal the size after a final slash; substr then gives an empty piece.
    for (std::size_t start = 0; start <= site_name.size();) {
        auto at = site_name.find('/', start);
        if (site_name.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start).size() > 0)
            ++segments;
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    for (std::size_t i = 0; i < segments; ++i) {
        // Reaching the root before all segments are used up means that path and name do not fit
        // together, so no folder is given.
        if (!folder.has_parent_path() || folder.parent_path() == folder) return {};
        folder = folder.parent_path();
    }
    return verbatim_path_display(folder.string());
}

// Returns 1 to stop a request and 0 to let it through. The host calls it with the content key that
// it received through vyr_webview_xaml_set_scripts.
std::uint8_t xaml_request_filter(std::uint64_t content_key, const char* url, const char*, std::int32_t context,
                                 std::uint8_t main_frame, const char* method) {
    try {
        auto filter = request_filter_find(content_key);
        // No filter under this key, as for a view that never had one, lets the request through.
        if (!filter) return 0;
        FilterRequest request;
        request.url = native_text(url);
        request.method = method == nullptr || *method == '\0' ? std::string("GET") : native_text(method);
        request.main_frame = main_frame != 0;
        // Uses main_frame, so that has to be set first.
        request.kind = static_cast<std::uint8_t>(resource_kind_of_context(context, request.main_frame));
        return content_filter_run(*filter, std::move(request)) ? 1 : 0;
    } catch (...) {
        // Unable to decide: the request does not go through.
        return 1;
    }
}

// Sorts a page's message into three cases: the wake message becomes an event without text, a
// readable envelope becomes a message report, and anything else leaves raised false. The returned
// Piece is then empty and must not be dispatched.
Piece message_event(const char* message, const char* source, bool& raised) {
    raised = false;
    const std::string text = native_text(message);
    if (text == kWakeMessage) {
        raised = true;
        return Piece{std::string(), "webview:channel-wake", host_event_code(HostEvent::ChannelWake)};
    }
    auto envelope = envelope_read(text);
    if (!envelope) return {};
    // Only the origin of the sending page goes into the report, not its path or query.
    MessageReport report{envelope->id, envelope->vyrMessage, envelope->payload, url_origin(native_text(source)), true};
    std::string value;
    try {
        value = message_report_write(report);
    } catch (...) {}
    // Set even if the report could not be written; the event then carries an empty text.
    raised = true;
    return Piece{std::move(value), "webview:message", host_event_code(HostEvent::Message)};
}

Piece prompt_event(std::uint64_t request, const char* accept, std::uint8_t multiple) {
    return Piece{prompt_report_write(prompt::Files{request, accept_list_parse(accept), multiple != 0}),
                 "webview:prompt", host_event_code(HostEvent::Prompt)};
}

// Builds a view in a fixed order: process-wide callbacks first, then the native view, then its
// settings, filter, scripts, menu and navigation policy, all of which need the handle.
void* xaml_view_create(const WebProps& props, std::uint64_t token) {
    webview_register_callbacks();
    std::string folder;
    if (!props.site_name.empty()) {
        folder = staged_asset_folder(props.site_name);
        // A site that is not found is only logged: the view is still created, with an empty
        // folder.
        if (folder.empty())
            vyr::process::log_warn("vyr_piece_webview::xaml_impl",
                                   "vyr-piece-webview: inline site {} not found in the staged assets", props.site_name);
    }
    // The view starts at its inline site only if it has one and the props ask for it; otherwise
    // this address stays empty.
    const std::string inline_address =
        props.inline_site != 0 && props.start_at_inline_site ? resource_site_prefix(props.inline_site) : std::string();
    // Named locals keep the converted texts alive for the c_str pointers. The c_text calls written
    // directly in the arguments last until the host call returns, which is enough there.
    const std::string start = c_text(props.start_url), site = c_text(props.site_name), entry = c_text(props.entry_page),
                      profile = c_text(props.profile_key),
                      data = c_text(props.user_data_folder.value_or(std::string()));
    // A number carried in a pointer's place; nothing here reads through it.
    void* keep = reinterpret_cast<void*>(static_cast<std::uintptr_t>(props.keep_key));
    void* handle =
        vyr_webview_xaml_new(start.c_str(), token, &xaml_on_url, site.c_str(), entry.c_str(), c_text(folder).c_str(),
                             &xaml_on_link, props.flag ? 1 : 0, keep, profile.c_str(), data.c_str(),
                             props.private_mode ? 1 : 0, props.inline_site, c_text(inline_address).c_str());
    vyr_webview_xaml_configure(handle, props.zoom, props.javascript ? 1 : 0);
    // A handle the host gives out again keeps no filter of its earlier view.
    filter_key_release(handle);
    std::uint64_t content_key = 0;
    if (props.content.request_filter && handle != nullptr) {
        // The key is noted under the handle so that filter_key_release can find and remove the
        // filter when the view goes.
        content_key = request_filter_register(props.content.request_filter);
        filter_keys()[handle] = content_key;
    }
    // A filter alone is enough to come in here, even with no scripts, styles or message names,
    // because vyr_webview_xaml_set_scripts is also the call that gives the host the content key.
    if (content_key != 0 || !props.content.user_scripts.empty() || !props.content.user_styles.empty() ||
        !props.content.message_names.empty()) {
        ScriptConfig config;
        config.handler_names = props.content.message_names;
        config.user_styles = props.content.user_styles;
        for (const DocumentScript& script : props.content.user_scripts)
            config.user_scripts.push_back({c_text(script.text), script.wait_for_document, script.top_frame_only});
        const std::string json = c_text(document_scripts_json(bridge_script(config, false)));
        vyr_webview_xaml_set_scripts(handle, content_key, json.c_str());
    }
    vyr_webview_xaml_intercept_files(handle, props.intercept_files ? 1 : 0);
    vyr_webview_xaml_set_menu(handle, c_text(menu_json(props.menu_items)).c_str(), &xaml_on_context_menu);
    // Without a scope no policy is set, and the new-tab callback is not handed over for this view.
    if (props.navigation_scope) {
        const std::string a = c_text(props.navigation_scope->first), b = c_text(props.navigation_scope->second);
        vyr_webview_xaml_set_navigation_policy(handle, a.c_str(), b.c_str(), &xaml_on_navigation_request);
    }
    return handle;
}

void xaml_view_free(void* handle) {
    // The filter goes before the view: once freed, the same handle may be given to a new view, and
    // a later release would hit that one's filter.
    filter_key_release(handle);
    vyr_webview_xaml_free(handle);
}

// The next xaml_view_create then registers the callbacks once more.
void webview_callbacks_reset_for_tests() { callbacks_registered = false; }

void xaml_command_apply(void* handle, const WebCommand& command) {
    // The type tests are settled at compile time, so each kind of command compiles only its own
    // branch.
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, cmd::Navigate>) {
                vyr_webview_xaml_navigate(handle, c_text(c.url).c_str());
            } else if constexpr (std::is_same_v<T, cmd::Back>) {
                vyr_webview_xaml_go_back(handle);
            } else if constexpr (std::is_same_v<T, cmd::Forward>) {
                vyr_webview_xaml_go_forward(handle);
            } else if constexpr (std::is_same_v<T, cmd::Stop>) {
                vyr_webview_xaml_stop(handle);
            } else if constexpr (std::is_same_v<T, cmd::Reload>) {
                vyr_webview_xaml_reload(handle);
            } else if constexpr (std::is_same_v<T, cmd::ForceReload>) {
                vyr_webview_xaml_force_reload(handle);
            } else if constexpr (std::is_same_v<T, cmd::Eval>) {
                // The request number comes back with the result in xaml_on_eval_result.
                vyr_webview_xaml_eval(handle, c.request, c_text(c.text).c_str());
            } else if constexpr (std::is_same_v<T, cmd::RefreshState>) {
                vyr_webview_xaml_refresh_state(handle);
            } else if constexpr (std::is_same_v<T, cmd::Zoom>) {
                vyr_webview_xaml_set_zoom(handle, c.factor);
            } else if constexpr (std::is_same_v<T, cmd::JavaScript>) {
                vyr_webview_xaml_set_javascript(handle, c.enabled ? 1 : 0);
            } else if constexpr (std::is_same_v<T, cmd::Reply>) {
                vyr_webview_xaml_post_message(handle, c_text(reply_message_json(c.id, c.value)).c_str());
            } else if constexpr (std::is_same_v<T, cmd::Answer>) {
                // A prompt is found by its request number alone, so the view's handle is not
                // needed.
                prompt_answer_apply(c.request, c.answer);
            } else if constexpr (std::is_same_v<T, cmd::Key>) {
                // A key without text passes null, which differs from a key whose text is empty.
                vyr_webview_xaml_key(handle, c_text(c.name).c_str(), c.text ? c_text(*c.text).c_str() : nullptr,
                                     key_modifiers(c));
            }
            // LoadHtml, Flag, Menu and Media: nothing on this host.
        },
        command);
}

}  // namespace vyr::webview
