/*
 * Builds a web view from its configuration and ties it to the current reactive owner.
 * webview_builder first settles the initial values, then mounts a node through a hook set per
 * thread, and after that creates effects that turn signal changes into commands. Native events
 * come back through the second hook to a shared event context, which the owner keeps alive and
 * whose tasks are cancelled on its cleanup. The order of the steps matters, since later ones read
 * what earlier ones put in the configuration and move handlers out of it.
 */
#include "vyr/webview/webview.hpp"

#include "vyr/process/log.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/webview/eval.hpp"

namespace vyr::webview {

namespace {

constexpr std::string_view kTarget = "vyr_piece_webview::lib";

// Per thread: a view built on a thread where webview_set_tree_hooks was not called finds no mount
// hook and gets no node.
thread_local PieceMountHook tls_mount;
thread_local NodeEventHook tls_attach;
thread_local bool tls_mount_warned = false;

// Reads a fixed value or a signal's present one without subscribing, so building a view inside a
// tracked scope does not make that scope run again when the signal changes.
template <class T>
T source_now(const Source<T>& s) {
    if (auto* v = std::get_if<T>(&s)) return *v;
    const auto& sig = std::get<vyr::reactive::Signal<T>>(s);
    return vyr::reactive::untrack_core([&] { return sig.get(); });
}

// Null when the setting is absent or a fixed value, so the caller creates no effect for it. The
// pointer points into the configuration and must not be kept; the effects copy the signal instead.
template <class T>
const vyr::reactive::Signal<T>* source_signal(const std::optional<Source<T>>& s) {
    if (!s) return nullptr;
    return std::get_if<vyr::reactive::Signal<T>>(&*s);
}

// An effect that watches a signal and acts only when its value differs from the last one handled.
template <class T, class F>
void watch(vyr::reactive::Signal<T> signal, T initial, F on_change) {
    vyr::reactive::reactive_create_effect(
        [signal, last = std::move(initial), on_change = std::move(on_change)]() mutable {
            // The one tracked read. With an initial value of 3, the first run reads 3 and does
            // nothing, a change to 5 acts, and setting 5 again does nothing. A change made between
            // taking the initial value and the first run is still noticed.
            T now = signal.get();
            if (now == last) return;
            last = now;
            // Untracked, so signals that the callback reads do not become further triggers of this
            // effect.
            vyr::reactive::untrack_core([&] { on_change(now); });
        },
        0);
}

// Takes the target by value because the coroutine continues after the builder has returned. The
// zero timer puts the request off to a later turn of the UI thread.
vyr::core::Task<void> refresh_state_task(WebCommandTarget target) {
    co_await vyr::core::UiTimer(0);
    if (!target.unavailable) webview_command(target, cmd::RefreshState{});
}

}  // namespace

void webview_set_tree_hooks(PieceMountHook mount, NodeEventHook attach_events) {
    tls_mount = std::move(mount);
    tls_attach = std::move(attach_events);
}

WebViewConfig webview_new(std::string_view site_name) {
    WebViewConfig c;
    c.site_name = trim_slashes(site_name);
    webview_register_eval();
    return c;
}

WebViewConfig webview_set_channel(WebViewConfig config, Channel channel) {
    config.channel = std::move(channel);
    return config;
}

void webview_event_handler(vyr::reactive::OwnerKey owner, WebViewEventContext& ctx, double code,
                           std::string_view payload) {
    // The native side can report after the owner is gone; such an event is dropped before any
    // handler or context is touched.
    if (!vyr::reactive::reactive_owner_alive(owner)) return;
    host_event_dispatch(owner, ctx, code, payload);
}

namespace {

// What a build decides before anything is mounted; the later steps read it.
struct BuildStart {
    // A view with its own profile cannot be honoured by a renderer that is not there.
    bool unavailable = false;
    // Set for every build and shared by the effects and the event context, so commands sent and
    // reports received are recorded in one place.
    std::shared_ptr<NavigationTracker> tracker;
    // Inline HTML is always served by an inline site, so it is shown by navigation.
    std::shared_ptr<InlineSiteRecord> inline_site;
    InlineContentConfig content;
    // Initial values, untracked.
    double zoom = 1;
    bool javascript = true;
    bool flag = false;
    std::vector<WebMenuItem> menu;
    std::optional<Channel> channel;
    // The scripts effect reaches the channel through this slot, which a refused attach empties.
    std::shared_ptr<std::optional<Channel>> effect_channel;
    // Shared with the request filter when the application takes blocked-load reports.
    std::shared_ptr<BlockedLoadBacklog> blocked_loads;
};

// Reserves the channel's message name in the config's content when the view has a channel.
BuildStart build_start(WebViewConfig& config) {
    BuildStart start;
    // With the renderer switch on, a private view, a named profile or an own data folder each make
    // the view unavailable. It is then still mounted, but blank and without content.
    start.unavailable =
        config.renderer_switch && (config.private_mode || !config.profile_name.empty() || config.user_data_folder);
    start.tracker = std::make_shared<NavigationTracker>(config.navigation_observer);
    if (config.html) start.inline_site = std::make_shared<InlineSiteRecord>(inline_site_new());
    // The content holds plain pointers to the tracker and the inline site, and copies of it go
    // into effects. keep_records ties both objects to the owner so that these pointers stay valid.
    start.content = {config.html_base_url, config.frame_sources, start.tracker.get(), start.inline_site.get()};

    // Each of these values is read once and used twice: in the node's properties and as the
    // starting point of its effect. Reading again later could miss a change that falls between the
    // two.
    start.zoom = webview_zoom_normalize(config.zoom ? std::optional<double>(source_now(*config.zoom)) : std::nullopt);
    start.javascript = config.javascript ? source_now(*config.javascript) : true;
    start.flag = config.flag ? source_now(*config.flag) : false;
    start.menu = config.menu ? source_now(*config.menu) : std::vector<WebMenuItem>{};

    // The channel serves only a site page of a view the engine draws.
    if (config.channel && !config.site_name.empty() && !start.unavailable && !config.renderer_switch)
        start.channel = config.channel;
    // Must happen before web_props copies config.content, or the node would be created without the
    // reserved name.
    if (start.channel) reserve_channel_signal_name(config.content.message_names);
    start.effect_channel = std::make_shared<std::optional<Channel>>(start.channel);
    if (config.blocked_load_handler) {
        auto& filter = config.content.request_filter;
        // Reuses the filter's backlog if it has one, so that the filter and the task that delivers
        // reports share the same object. It is stored back into the filter before the content is
        // copied to the node.
        start.blocked_loads = filter && filter->backlog ? filter->backlog : std::make_shared<BlockedLoadBacklog>();
        if (filter) filter->backlog = start.blocked_loads;
    }
    return start;
}

// The node's properties, with the start address.
std::shared_ptr<WebProps> web_props(const WebViewConfig& config, const BuildStart& start) {
    auto props = std::make_shared<WebProps>();
    props->profile_name = config.profile_name;
    props->profile_key = webview_profile_key(config.profile_name, config.user_data_folder, config.private_mode);
    props->user_data_folder = config.user_data_folder;
    props->private_mode = config.private_mode;
    props->keep_key =
        webview_keep_key(config.keep_key, config.profile_name, config.user_data_folder, config.private_mode);
    props->site_name = config.site_name;
    props->entry_page = config.entry_page;
    props->navigation_scope = config.navigation_scope;
    props->zoom = start.zoom;
    props->flag = start.flag;
    props->javascript = start.javascript;
    props->flags = config.flags;
    props->start_url = config.start_url.empty() ? std::string("about:blank") : config.start_url;

    if (start.inline_site) {
        props->inline_site = start.inline_site->site->number();
        props->start_at_inline_site = true;
        // Inline HTML takes precedence over a configured start address. If preparing the document
        // does not produce an address to navigate to, the view starts blank.
        InlineContent first = inline_site_document(start.content, source_now(*config.html));
        if (auto* nav = std::get_if<content::Navigate>(&first)) props->start_url = nav->url;
        else props->start_url = "about:blank";
    }
    // Comes last so that it overrides both the configured address and the inline one.
    if (start.unavailable) {
        props->start_url = "about:blank";
        props->content = {};
    } else {
        props->content = config.content;
        props->menu_items = start.menu;
        props->intercept_files = config.prompts.any_prompt();
    }
    return props;
}

// Empty when there is no hook or when the hook itself returns no node. The build goes on either
// way, and the later steps test for the node where they need it.
std::optional<ViewNode> mount_node(std::shared_ptr<WebProps> props) {
    std::optional<ViewNode> node;
    if (tls_mount) {
        node = tls_mount(kWebViewKind, std::move(props));
    } else if (!tls_mount_warned) {
        tls_mount_warned = true;
        vyr::process::log_warn(kTarget, "vyr-piece-webview: piece mounting not built yet; web view not shown");
    }
    return node;
}

// The piece's records live as long as its owner; pending evaluations fail with it.
void keep_records(vyr::reactive::OwnerKey owner, const BuildStart& start) {
    if (start.inline_site) vyr::reactive::owner_keep_alive_app(owner, start.inline_site);
    vyr::reactive::owner_keep_alive_app(owner, start.tracker);
}

// The given shared state, reset for this view, or a new one; the view leaves it on cleanup.
WebViewState shared_state(const WebViewConfig& config, vyr::reactive::OwnerKey owner, bool unavailable,
                          const std::optional<ViewNode>& node, ViewNode view) {
    WebViewState state = config.state ? *config.state : webview_state_new();
    // A state supplied by the application may still carry values from an earlier view, so they are
    // set anew here. A fresh state already starts out empty and needs only the unavailable mark.
    if (config.state) {
        state.shared_flag.set(std::nullopt);
        state.connection.set(std::nullopt);
        state.renderer.set(config.renderer_switch);
        state.availability.set(unavailable ? 1 : 0);
    } else if (unavailable) {
        state.availability.set(1);
    }
    if (node) state.node.set(view);
    if (unavailable && node) eval_mark_unsupported(view, true);
    // The flag is captured because a failed mount leaves a default ViewNode in view, and cleanup
    // must not act on that as if it were a real node. For a real one, pending evaluations are
    // failed and the unsupported mark is taken off again.
    vyr::reactive::on_cleanup_webview_a(owner, [state, view, has_node = node.has_value()] {
        if (!has_node) return;
        eval_fail_view(view);
        eval_mark_unsupported(view, false);
        // Uses try_get because the state's signal may already be gone when this cleanup runs; in
        // that case there is nothing left to update.
        auto held = vyr::reactive::untrack_core([&] { return state.node.try_get(); });
        // A state that outlives the view says it is gone, unless another view took it over.
        if (held && *held == std::optional<ViewNode>(view)) {
            state.availability.set(static_cast<std::uint8_t>(Availability::Gone));
            state.node.set(std::nullopt);
        }
    });
    return state;
}

// Effects: each sends its command when its source changes, never on creation.
void watch_sources(const WebViewConfig& config, const BuildStart& start, const WebCommandTarget& target) {
    using vyr::reactive::Signal;
    const auto& tracker = start.tracker;
    if (auto* html = source_signal(config.html)) {
        watch(*html, source_now(*config.html),
              [target, content = start.content, inline_site = start.inline_site](const std::string& text) {
                  InlineContent c = inline_site_document(content, text);
                  if (auto* nav = std::get_if<content::Navigate>(&c)) webview_command(target, cmd::Navigate{nav->url});
                  else if (auto* load = std::get_if<content::LoadHtml>(&c))
                      webview_command(target, cmd::LoadHtml{*load->base_url, *load->html});
              });
    }
    if (config.start_url_signal) {
        // The starting point is the signal's present value, so creating the effect sends nothing;
        // the node already has its first address from its properties.
        watch(*config.start_url_signal, config.start_url_signal->get_untracked(),
              [target, tracker](const std::string& url) {
                  // The tracker learns of the navigation before the command goes out, so that a
                  // report the command causes finds it already begun.
                  navigation_begin(*tracker, url, false);
                  webview_command(target, cmd::Navigate{url});
              });
    }
    if (config.refresh_source) {
        watch(*config.refresh_source, config.refresh_source->get_untracked(),
              [target, tracker, html = config.html, url = config.start_url, url_signal = config.start_url_signal,
               content = start.content, inline_site = start.inline_site](std::uint64_t) {
                  // Inline HTML wins over an address here too. The text is read at the time of the
                  // refresh, so a signal's newest text is used and not the one from the build.
                  if (html) {
                      InlineContent c = inline_site_document(content, source_now(*html));
                      if (auto* nav = std::get_if<content::Navigate>(&c))
                          webview_command(target, cmd::Navigate{nav->url});
                      else if (auto* load = std::get_if<content::LoadHtml>(&c))
                          webview_command(target, cmd::LoadHtml{*load->base_url, *load->html});
                      return;
                  }
                  // The signal's current address wins over the fixed one. With neither set, a
                  // refresh does nothing, even though the view itself started at about:blank.
                  std::string address = url_signal ? url_signal->get_untracked() : url;
                  if (address.empty()) return;
                  navigation_begin(*tracker, address, false);
                  webview_command(target, cmd::Navigate{std::move(address)});
              });
    }
    // Serves signals used as counters: any change sends one command, and the number itself is
    // ignored. The inner callback captures by value because the effect outlives this function. The
    // command is made anew on each firing, since sending one uses it up.
    auto trigger = [&](const std::optional<Signal<std::uint64_t>>& signal, auto make, bool restart) {
        if (!signal) return;
        watch(*signal, signal->get_untracked(), [target, tracker, make, restart](std::uint64_t) {
            if (restart) navigation_restart(*tracker);
            webview_command(target, make());
        });
    };
    // clang-format off
    trigger(config.back, [] { return WebCommand(cmd::Back{}); }, false);
    trigger(config.forward, [] { return WebCommand(cmd::Forward{}); }, false);
    trigger(config.stop, [] { return WebCommand(cmd::Stop{}); }, false);
    // The two reloads pass true, so the tracker restarts its navigation before the command is
    // sent; back, forward and stop leave it alone.
    trigger(config.reload, [] { return WebCommand(cmd::Reload{}); }, true);
    trigger(config.force_reload, [] { return WebCommand(cmd::ForceReload{}); }, true);
    // clang-format on
    if (auto* js = source_signal(config.javascript)) {
        watch(*js, start.javascript, [target, effect_channel = start.effect_channel](bool on) {
            // Looks in the shared slot at the time of the change, because the channel may have
            // been refused after this effect was created. The channel is switched before the page
            // is told.
            if (*effect_channel) channel_set_enabled(**effect_channel, on);
            webview_command(target, cmd::JavaScript{on});
        });
    }
    if (auto* items = source_signal(config.menu)) {
        watch(*items, start.menu,
              [target](const std::vector<WebMenuItem>& list) { webview_command(target, cmd::Menu{list}); });
    }
    if (auto* z = source_signal(config.zoom)) {
        // Compared after the rule, so a change that normalises to the same factor sends nothing.
        auto last = std::make_shared<double>(start.zoom);
        // Not done with watch, which would compare the raw signal values. The last factor sits
        // behind a shared pointer because this lambda is not mutable.
        vyr::reactive::reactive_create_effect(
            [signal = *z, target, last] {
                double now = webview_zoom_normalize(signal.get());
                if (now == *last) return;
                *last = now;
                vyr::reactive::untrack_core([&] { webview_command(target, cmd::Zoom{now}); });
            },
            0);
    }
    if (auto* f = source_signal(config.flag)) {
        watch(*f, start.flag, [target](bool on) { webview_command(target, cmd::Flag{on}); });
    }
}

// The channel binds to this view. One it refuses (attached to another view) is
// let go, so this view's reports and switches never reset that view's page.
void bind_channel(const WebViewConfig& config, BuildStart& start, const WebViewState& state) {
    // Must run before event_context, which copies start.channel: a refused channel would otherwise
    // still receive this view's events.
    if (start.channel &&
        !channel_attach(*start.channel, state, config.site_name, start.javascript, config.renderer_switch)) {
        start.channel.reset();
        // Empties the optional inside the slot and not the pointer to it. The JavaScript effect
        // holds its own copy of the pointer and sees the change only through the shared slot.
        start.effect_channel->reset();
    }
}

// What the dispatcher needs for the node's host events; takes the config's handlers.
std::shared_ptr<WebViewEventContext> event_context(WebViewConfig& config, const BuildStart& start,
                                                   const WebCommandTarget& target, const WebViewState& state) {
    // Moves most handlers out of the configuration, so it must come after web_props, which still
    // asks config.prompts whether any prompt is set.
    auto ctx = std::make_shared<WebViewEventContext>();
    ctx->target = target;
    ctx->channel = start.channel;
    ctx->tracker = start.tracker;
    ctx->message_handlers = std::move(config.message_handlers);
    ctx->message_policy = std::move(config.message_policy);
    ctx->native_menu = start.menu;
    ctx->menu_handler = std::move(config.menu_handler);
    ctx->prompts = std::move(config.prompts);
    ctx->blocked_loads = start.blocked_loads;
    ctx->new_tab_handler = std::move(config.new_tab_handler);
    ctx->media_handler = std::move(config.media_handler);
    ctx->link_handler = std::move(config.link_handler);
    ctx->other_link_handler = std::move(config.other_scheme_link_handler);
    if (config.state_handler) {
        // The slot exists only if the application gave a handler; a null slot means nobody wants
        // state reports, and the cleanup tests for that before it looks for a task.
        ctx->state_binding = std::make_shared<BindingSlot<WebStateReport>>();
        ctx->state_binding->deliver = std::move(config.state_handler);
    }
    if (config.numbers_handler) {
        ctx->numeric_binding = std::make_shared<BindingSlot<WebNumbers>>();
        ctx->numeric_binding->deliver = std::move(config.numbers_handler);
    }
    ctx->address_binding = std::move(config.address_handler);
    ctx->navigated_handler = std::move(config.navigated_handler);
    ctx->rules_error_handler = std::move(config.rules_error_handler);
    // The tracker records a report before the application hears of it.
    if (config.navigation_handler)
        ctx->navigation_handler = [tracker = start.tracker,
                                   handler = std::move(config.navigation_handler)](const NavigationEvent& event) {
            navigation_reported(*tracker, event);
            handler(event);
        };
    if (config.history_handler)
        ctx->history_handler = [tracker = start.tracker,
                                handler = std::move(config.history_handler)](const std::vector<HistoryEntry>& entries) {
            // The tracker gets the list as an Entries event before the application's handler runs,
            // so code in that handler already finds the tracker up to date.
            navigation_push(*tracker, NavigationEvent{NavigationEventKind::Entries, {}, {}, 0, false, entries});
            handler(entries);
        };
    ctx->state = state;
    if (config.media_suspended) {
        // The effect starts from the same value as the flag, so the two agree from the beginning.
        // Later changes set the flag at once, while the matching task runs on the UI thread with
        // its own copy of the new value.
        ctx->media_suspended = std::make_shared<bool>(config.media_suspended->get_untracked());
        watch(*config.media_suspended, *ctx->media_suspended,
              [flag = ctx->media_suspended, state, tracker = start.tracker](bool on) {
                  *flag = on;
                  vyr::core::spawn_on_ui(controls_task(flag, state, tracker, on));
              });
    }
    return ctx;
}

// Host events of the node go to the dispatcher while the owner lives.
void attach_events(vyr::reactive::OwnerKey owner, const std::optional<ViewNode>& node, ViewNode view,
                   const std::shared_ptr<WebViewEventContext>& ctx,
                   std::function<void(std::vector<BlockedLoad>)> deliver_blocked) {
    // Zero stands for no task. The drain is started only when there is both a backlog and a
    // handler to deliver to, and the cleanup cancels only what was started.
    vyr::core::TaskId drain = 0;
    if (ctx->blocked_loads && deliver_blocked)
        drain = vyr::core::spawn_on_ui(blocked_load_task(ctx->blocked_loads, std::move(deliver_blocked)));
    // Holds the context itself, so its slots can still be read when the owner is cleaned up. Tasks
    // recorded there are cancelled so that they deliver nothing for a view that is gone.
    vyr::reactive::on_cleanup_webview_a(owner, [ctx, drain] {
        if (ctx->state_binding && ctx->state_binding->task) vyr::core::task_cancel(ctx->state_binding->task);
        if (ctx->numeric_binding && ctx->numeric_binding->task) vyr::core::task_cancel(ctx->numeric_binding->task);
        if (drain) vyr::core::task_cancel(drain);
        ctx->page_dialog_hold.reset();
    });
    if (node && tls_attach) {
        // The node's handler holds the context weakly, so a node that outlasts the owner does not
        // keep the context and its handlers alive. Events that arrive after that are ignored.
        tls_attach(view,
                   [owner, weak = std::weak_ptr<WebViewEventContext>(ctx)](double code, std::string_view payload) {
                       if (auto c = weak.lock()) webview_event_handler(owner, *c, code, payload);
                   });
    }
    // The strong reference that the weak one above depends on while the owner lives.
    vyr::reactive::owner_keep_alive_app(owner, ctx);
}

}  // namespace

ViewNode webview_builder(WebViewConfig config) {
    // Call this with the view's owner current: the cleanups and kept records are all attached to
    // it.
    const auto owner = vyr::reactive::reactive_current_owner();
    BuildStart start = build_start(config);
    const std::optional<ViewNode> node = mount_node(web_props(config, start));
    // Without a node this is a default value, which is also what the caller gets back; state and
    // effects are still created.
    const ViewNode view = node.value_or(ViewNode{});
    const WebCommandTarget target{view, start.unavailable};
    keep_records(owner, start);
    WebViewState state = shared_state(config, owner, start.unavailable, node, view);
    // Runs while the configuration is intact; it comes before bind_channel, which is why the
    // JavaScript effect goes through a slot and not straight to the channel.
    watch_sources(config, start, target);
    bind_channel(config, start, state);
    // The two arguments may be evaluated in either order. That works because event_context does
    // not touch blocked_load_handler, the one handler moved out here.
    attach_events(owner, node, view, event_context(config, start, target, state),
                  std::move(config.blocked_load_handler));
    // Ask the native view for its state once it exists.
    if (node) vyr::core::spawn_on_ui(refresh_state_task(target));
    return view;
}

}  // namespace vyr::webview
