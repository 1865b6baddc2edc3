#include "vyr/webview/dispatch.hpp"

#include <cmath>
#include <limits>

#include "vyr/process/log.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/webview/eval.hpp"

namespace vyr::webview {

namespace {

constexpr std::string_view kTarget = "vyr_piece_webview::dispatch";

thread_local std::function<void(std::string)> tls_open_url;
thread_local bool tls_open_url_warned = false;

void open_with_system(std::string url) {
    if (tls_open_url) {
        auto hook = tls_open_url;
        hook(std::move(url));
        return;
    }
    if (!tls_open_url_warned) {
        tls_open_url_warned = true;
        vyr::process::log_warn(kTarget, "vyr-piece-webview: opening links with the system not built yet");
    }
}

std::string origin_of(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    std::string scheme(url.substr(0, scheme_end));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return {};
    std::string_view rest = url.substr(scheme_end + 3);
    std::string authority(rest.substr(0, rest.find_first_of("/?#")));
    if (authority.empty() || authority.find('@') != std::string::npos) return {};
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Default ports belong to the origin's plain form.
    if (scheme == "http" && authority.ends_with(":80")) authority.resize(authority.size() - 3);
    if (scheme == "https" && authority.ends_with(":443")) authority.resize(authority.size() - 4);
    return scheme + "://" + authority;
}

template <class T>
vyr::core::Task<void> binding_task(std::shared_ptr<BindingSlot<T>> slot) {
    co_await vyr::core::UiTimer(16);
    std::optional<T> value = std::exchange(slot->latest, std::nullopt);
    if (!value || (slot->delivered && *slot->delivered == *value)) co_return;
    slot->delivered = value;
    if (slot->deliver) slot->deliver(*value);
}

template <class T>
void binding_offer(const std::shared_ptr<BindingSlot<T>>& slot, T value) {
    slot->latest = std::move(value);
    if (slot->task != 0 && !vyr::core::task_is_done(slot->task)) return;
    slot->task = vyr::core::spawn_on_ui(binding_task(slot));
}

void dispatch_link(WebViewEventContext& ctx, std::string_view url) {
    switch (link_decide(ctx.link_handler, ctx.other_link_handler, url)) {
        case LinkAction::OpenWithSystem:
            // Without a handler's decision the launcher only gets web and mail links.
            if (!ctx.link_handler && !ctx.other_link_handler && !system_open_allowed(url)) {
                vyr::process::log_warn(kTarget, "vyr-piece-webview: link with an unsupported scheme not opened");
                return;
            }
            open_with_system(std::string(url));
            return;
        case LinkAction::Navigate:
            if (ctx.tracker) navigation_begin(*ctx.tracker, url, false);
            webview_command(ctx.target, cmd::Navigate{std::string(url)});
            return;
        case LinkAction::Nothing: return;
    }
}

void dispatch_message(WebViewEventContext& ctx, std::string_view payload) {
    auto report = message_report_read(payload);
    if (!report) return;
    if (ctx.channel && channel_is_attached(*ctx.channel) && report->name == kWakeName) {
        webview_command(ctx.target, cmd::Reply{report->id, std::nullopt});
        channel_schedule_pump(*ctx.channel);
        return;
    }
    std::optional<std::string> answer;
    for (const auto& [name, handler] : ctx.message_handlers) {
        if (name != report->name) continue;
        if (handler && message_origin_allowed(ctx.message_policy, *report)) answer = handler(*report);
        break;
    }
    webview_command(ctx.target, cmd::Reply{report->id, std::move(answer)});
}

void dispatch_context_menu(WebViewEventContext& ctx, std::string_view payload) {
    if (ctx.native_menu.empty()) return;
    auto action = web_menu_action_read(payload);
    if (!action) return;
    bool known = false, text = false;
    for (const auto& item : ctx.native_menu) {
        if (item.id != action->id || item.target == WebMenuTarget::DownloadImage) continue;
        known = true;
        if (item.target == WebMenuTarget::Text) text = true;
    }
    // A text item acts on the page itself, not on an address.
    if (known && (text || web_url_test(action->url)) && ctx.menu_handler) ctx.menu_handler(*action);
}

}  // namespace

std::string media_script(bool suspended) {
    std::string text =
        R"JS((function(suspended){var key=Symbol.for('vyr.media.suspension');)JS"
        R"JS(function apply(doc){try{var rec=doc[key];if(suspended){if(!rec){var list=[];)JS"
        R"JS(doc.querySelectorAll('video,audio').forEach(function(m){if(!m.paused&&!m.ended){list.push(m);m.pause();}});)JS"
        R"JS(var listener=function(e){var t=e.target;if(t&&t.matches&&t.matches('video,audio'))t.pause();};)JS"
        R"JS(doc.addEventListener('play',listener,true);doc[key]={list:list,listener:listener};}})JS"
        R"JS(else if(rec){doc.removeEventListener('play',rec.listener,true);delete doc[key];)JS"
        R"JS(rec.list.forEach(function(m){if(m.isConnected&&!m.ended){try{var p=m.play();)JS"
        R"JS(if(p&&p.catch)p.catch(function(){});}catch(e){}}});})JS"
        R"JS(var frames=doc.querySelectorAll('iframe');for(var i=0;i<frames.length;i++){var d=null;)JS"
        R"JS(try{d=frames[i].contentDocument;}catch(e){}if(d)apply(d);}}catch(e){}}apply(document);return true;})()JS";
    text += suspended ? "true)" : "false)";
    return text;
}

vyr::core::Task<void> controls_task(std::shared_ptr<bool> media_suspended, WebViewState state,
                                    std::shared_ptr<NavigationTracker> tracker, bool suspended) {
    if (!media_suspended || *media_suspended != suspended) co_return;
    EvalFuture eval = webview_eval(state, media_script(suspended));
    EvalResult result = co_await eval;
    if (!result || *media_suspended != suspended) co_return;
    if (tracker) navigation_push(*tracker, NavigationEvent{NavigationEventKind::Controls, {}, {}, 0, suspended, {}});
}

void webview_set_open_url_hook(std::function<void(std::string)> hook) { tls_open_url = std::move(hook); }

bool message_origin_allowed(const MessagePolicy& policy, const MessageReport& report) {
    if (policy.main_frame_only && !report.main_frame) return false;
    if (!policy.origins) return true;
    std::string origin = origin_of(report.origin);
    if (origin.empty()) return false;
    for (const auto& allowed : *policy.origins)
        if (origin_of(allowed) == origin) return true;
    return false;
}

void host_event_dispatch(vyr::reactive::OwnerKey owner, WebViewEventContext& ctx, double code,
                         std::string_view payload) {
    vyr::reactive::reactive_with_owner(owner, [&] {
        if (code >= 1) {
            constexpr double top = 18446744073709551615.0;
            std::uint64_t request =
                code >= top ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(code);
            eval_reply_deliver(request, payload);
            return;
        }
        // Unknown codes are ignored; so is anything an int cannot hold exactly (NaN, -inf, fractions).
        if (!(code >= std::numeric_limits<int>::min()) || code != std::trunc(code)) return;
        switch (static_cast<HostEvent>(static_cast<int>(code))) {
            case HostEvent::Url: {
                if (payload.empty()) return;
                eval_document_changed(ctx.target.view);
                std::optional<std::string> url =
                    ctx.tracker ? navigation_on_url(*ctx.tracker, payload) : std::optional<std::string>(payload);
                if (!url) return;
                if (ctx.address_binding) ctx.address_binding(*url);
                if (ctx.channel) channel_reconnect(*ctx.channel);
                // A new document starts playing: suspend it too.
                if (ctx.media_suspended && *ctx.media_suspended && ctx.state)
                    vyr::core::spawn_on_ui(controls_task(ctx.media_suspended, *ctx.state, ctx.tracker, true));
                if (ctx.navigated_handler) ctx.navigated_handler();
                return;
            }
            case HostEvent::Link: dispatch_link(ctx, payload); return;
            case HostEvent::NewTab:
                if (ctx.new_tab_handler)
                    if (auto r = new_tab_request_read(payload)) ctx.new_tab_handler(*r);
                return;
            case HostEvent::State: {
                // A load starting may replace the document the evaluations go to.
                if (payload.starts_with('1')) eval_document_changed(ctx.target.view);
                if (!ctx.state_binding && !ctx.tracker) return;
                auto state = web_state_parse(payload);
                if (!state) return;
                if (ctx.tracker) navigation_on_state(*ctx.tracker, state->loading, state->url);
                if (ctx.state_binding) binding_offer(ctx.state_binding, *state);
                return;
            }
            case HostEvent::Numbers: {
                auto numbers = web_numbers_parse(payload);
                if (numbers && ctx.numeric_binding) binding_offer(ctx.numeric_binding, *numbers);
                return;
            }
            case HostEvent::BlockedLoads: {
                if (!ctx.blocked_loads) {
                    vyr::process::log_debug(kTarget,
                                            "vyr-piece-webview: blocked loads dropped: no blocked-load handler");
                    return;
                }
                std::vector<BlockedLoad> reports;
                if (auto many = blocked_loads_read(payload)) reports = std::move(*many);
                else if (auto one = blocked_load_read(payload)) reports.push_back(std::move(*one));
                else
                    vyr::process::log_debug(kTarget, "vyr-piece-webview: blocked-load report dropped: {}", one.error());
                for (BlockedLoad& report : reports) blocked_load_backlog(*ctx.blocked_loads, std::move(report));
                return;
            }
            case HostEvent::Message: dispatch_message(ctx, payload); return;
            case HostEvent::RulesError:
                if (ctx.rules_error_handler)
                    if (auto e = content_rules_error_read(payload)) ctx.rules_error_handler(*e);
                return;
            case HostEvent::Media: {
                auto media = media_report_read(payload);
                if (!media) return;
                bool allow = ctx.media_handler ? ctx.media_handler(*media) : false;
                webview_command(ctx.target, cmd::Media{media->id, allow});
                return;
            }
            case HostEvent::Prompt: prompt_dispatch(ctx.prompts, payload, ctx.target); return;
            case HostEvent::Notice: {
                // The notice handling sees every payload; it drops what it cannot read.
                auto notice = notice_read(payload);
                if (auto* gone = notice ? std::get_if<notice::RendererGone>(&*notice) : nullptr) {
                    if (ctx.channel) channel_disconnect(*ctx.channel);
                    if (ctx.tracker)
                        navigation_push(*ctx.tracker,
                                        NavigationEvent{NavigationEventKind::Engine, {}, {}, 0, gone->crashed, {}});
                }
                notice_dispatch(ctx.prompts, payload);
                return;
            }
            case HostEvent::ContextMenu: dispatch_context_menu(ctx, payload); return;
            case HostEvent::ChannelWake:
                if (ctx.channel) channel_schedule_pump(*ctx.channel);
                return;
            case HostEvent::Navigation:
                if (ctx.navigation_handler)
                    if (auto event = navigation_report_parse(payload)) ctx.navigation_handler(*event);
                return;
            case HostEvent::History:
                if (ctx.history_handler)
                    if (auto entries = history_entries_parse(payload)) ctx.history_handler(*entries);
                return;
            case HostEvent::PageDialog:
                if (payload == "1" && ctx.channel && !ctx.page_dialog_hold)
                    ctx.page_dialog_hold.emplace(channel_hold_call_deadlines(*ctx.channel));
                else if (payload == "0") ctx.page_dialog_hold.reset();
                return;
            default: return;
        }
    });
}

}  // namespace vyr::webview
