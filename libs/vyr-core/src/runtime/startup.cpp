#include "vyr/core/runtime/startup.hpp"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "vyr/core/runtime/autodrive.hpp"
#include "vyr/core/tree/backend.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/runtime/documents.hpp"
#include "vyr/core/tree/frame.hpp"
#include "vyr/core/runtime/lifecycle.hpp"
#include "vyr/core/runtime/log.hpp"
#include "vyr/core/runtime/memory_profile.hpp"
#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/runtime/posted_task.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/core/tree/not_built.hpp"
#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/geometry/text.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/prefs/store.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/spec/helpers.hpp"

namespace vyr::core {

namespace {

std::mutex backend_name_mutex;
std::optional<std::string> backend_name_value;

void set_backend_name(std::string_view name) {
    std::lock_guard lock(backend_name_mutex);
    if (!backend_name_value) backend_name_value = std::string(name);
}

RootViewBuilder& root_view_builder() {
    static RootViewBuilder builder;
    return builder;
}

const BackendRegistration*& running_backend() {
    static const BackendRegistration* backend = nullptr;
    return backend;
}

template <class F, class... Args>
void call_hook(const char* name, F& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
    else hook_missing(name);
}

// The navigation state of navigators, kept in the preferences store.
class PrefsNavHost final : public NavHost {
public:
    std::optional<std::string> load(std::string_view id) override { return vyr::prefs::nav_state_load(id); }
    void save(std::string_view id, std::string_view state) override { vyr::prefs::nav_state_save(id, state); }
};

void exit_hook() { lifecycle_emit(LifecyclePhase::DidExit); }

void pump_and_flush_now() {
    with_tree_pump();
    flush_deferred();
}

void apply_size_classes(NodeId root, double width, double height) {
    SizeClass classes = size_classes_for(width, height);
    ambient_set_size_class(root, classes.width, classes.height);
}

}  // namespace

std::optional<std::string> backend_name() {
    std::lock_guard lock(backend_name_mutex);
    return backend_name_value;
}

std::optional<WindowSize> window_size_from_text(std::string_view value) {
    auto x = value.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = vyr::geometry::parse_float(vyr::process::trim_white_space(value.substr(0, x)));
    auto h = vyr::geometry::parse_float(vyr::process::trim_white_space(value.substr(x + 1)));
    // Only finite sizes count: "inf" and "nan" parse as numbers but are no window size.
    if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h) || *w <= 0 || *h <= 0) return std::nullopt;
    return WindowSize{*w, *h};
}

SizeClass size_classes_for(double width, double height) {
    std::uint8_t w = width >= 1600 ? 4 : width >= 1200 ? 3 : width >= 840 ? 2 : width >= 600 ? 1 : 0;
    std::uint8_t h = height >= 900 ? 2 : height >= 480 ? 1 : 0;
    return SizeClass{w, h};
}

void core_wire_runtime() {
    auto& ports = runtime_ports();
    ports.present = [](std::uint64_t id, const vyr::spec::DialogSpec& spec) {
        with_tree([&](TreeOps& t) { t.tree_present(PresentationRequest{id, spec}); });
        pump_and_flush_now();
    };
    ports.dialog_respond = [](std::uint64_t id) {
        with_tree([&](TreeOps& t) { t.tree_dialog_respond(DialogAnswer{id}); });
        pump_and_flush_now();
    };

    menu_edit_runners_install([](std::uint8_t role) { edit_command_hook_call(role); },
                              [](std::uint8_t kind) { undo_hook_call(kind); });
}

NodeId view_mount_with_wrappers(RootView view, NodeId parent) {
    auto inner_node = std::make_shared<std::optional<NodeId>>();
    View inner = std::move(view.inner);
    View current{[inner = std::move(inner), inner_node](NodeId p) mutable {
                     NodeId node = inner.build(p);
                     for (auto& callback : inner.mount_callbacks) callback(node);
                     *inner_node = node;
                     return node;
                 },
                 {}};
    for (auto& wrapper : view.wrappers) current = wrapper(std::move(current));
    NodeId outer = current.build(parent);
    for (auto& callback : current.mount_callbacks) callback(outer);
    if (!view.wrappers.empty() && *inner_node) with_tree([&](TreeOps& t) { t.tree_link_node(**inner_node, outer); });
    for (auto& callback : view.mount_callbacks) callback(outer);
    return outer;
}

int run_app(AppDescriptor descriptor, RootViewBuilder root_view, std::string_view backend_wanted) {
    call_hook("start_script_server", startup_hooks().start_script_server);
    std::optional<BackendRegistration> backend = backend_find(backend_wanted);
    if (!backend || !backend->run || !backend->post || !backend->post_delayed) {
        init_logger();  // the backend run would have installed it
        vyr::process::log_error("vyr_core", "no backend named {} is linked into this program", backend_wanted);
        return 1;
    }
    root_view_builder() = std::move(root_view);
    vyr::l10n::l10n_set_preferred_languages({});
    if (!nav_has_host()) nav_host_register(std::make_shared<PrefsNavHost>());
    if (descriptor.default_locale) {
        vyr::l10n_ui::l10n_set_rtl_flag_hook([](bool rtl) { rtl_flag_set(rtl); });
        std::vector<vyr::l10n::CatalogSource> catalogs;
        for (auto& [locale, text] : descriptor.catalogs) catalogs.push_back({locale, text});
        vyr::l10n_ui::l10n_startup(catalogs, *descriptor.default_locale);
    }
    if (descriptor.title_callback) descriptor.window_title = descriptor.title_callback();
    run_winui_backend(*backend, std::move(descriptor));
    return 0;
}

FrameCancel request_window_frame(WindowId window, FrameOneShot callback) {
    FrameRequestHandle handle = with_tree([&](TreeOps& t) {
        return t.tree_request_frame(window_root(window), [cb = std::move(callback)](double time) mutable {
            cb(FrameArgument{std::nullopt, time});
        });
    });
    pump_and_flush_now();
    if (handle.withdraw) return std::move(handle.withdraw);
    // Nothing native to take back: only the keyed callback goes.
    return [id = handle.value] { frame_callback_take_keyed(id); };
}

void run_winui_backend(const BackendRegistration& backend, AppDescriptor descriptor) {
    init_logger();
    set_backend_name(backend.name);
    if (!descriptor.app_name && !descriptor.window_title.empty()) descriptor.app_name = descriptor.window_title;
    if (const char* size = std::getenv("VYR_WINDOW"); size && vyr::process::utf8_valid(size)) {
        if (auto parsed = window_size_from_text(size)) descriptor.default_size = *parsed;
    }
    descriptor_store(descriptor);
    vyr::process::set_reset_hook(&vyr::reactive::reactive_reset_runtime);

    static const BackendRegistration installed = backend;
    running_backend() = &installed;
    vyr::reactive::install_main_poster([](vyr::reactive::Job job) {
        installed.post([job = std::move(job)]() mutable { run_or_defer(std::move(job)); });
    });
    vyr::reactive::install_delayed_poster([](std::uint32_t ms, vyr::reactive::Job job) {
        installed.post_delayed(ms, [job = std::move(job)]() mutable { run_or_defer(std::move(job)); });
    });
    vyr::reactive::reactive_set_scheduler(
        [] { vyr::reactive::post_to_main([] { run_or_defer([] { vyr::reactive::reactive_drain(); }); }); });
    using Spawner = std::function<TaskId(Task<void>)>;
    vyr::reactive::reactive_set_spawn_hook(
        std::make_shared<Spawner>([](Task<void> task) { return spawn_on_ui(std::move(task)); }));
    frame_hook_install(&request_window_frame);
    core_wire_runtime();
    if (backend_name() != "mock") std::atexit(&exit_hook);
    memory_profile_start(descriptor.app_name.value_or(""), descriptor.app_version);
    lifecycle_emit(LifecyclePhase::WillLaunch);
    backend.run(descriptor, [](std::unique_ptr<Backend> b, NativeView root, double w, double h) {
        mount_window_content(std::move(b), root, w, h);
    });
    lifecycle_emit(LifecyclePhase::DidExit);
}

void mount_window_content(std::unique_ptr<Backend> backend, NativeView root_view, double width, double height) {
    // The backend hands native events to native_event_sink before it calls us.
    tree_install(tree_new(std::move(backend), root_view, width, height));
    nav_reset();
    theme_refresh();
    (void)theme_palette();
    reduce_motion_refresh();

    NodeId root = with_tree_root();
    apply_size_classes(root, width, height);
    lifecycle_check_supported();
    // The window's own handler, attached by window_mount, follows resizes of the content root.
    pump_and_flush_now();

    auto owner = vyr::reactive::reactive_create_child_owner_of(vyr::reactive::reactive_root_owner());
    window_mount(window_id_of(root), owner);
    if (auto& builder = root_view_builder()) {
        RootView view = builder();
        vyr::reactive::reactive_with_owner(owner, [&] { view_mount_with_wrappers(std::move(view), root); });
    }
    with_tree_layout_now();
    vyr::reactive::reactive_add_turn_end_hook([] { try_with_tree([](TreeOps& t) { t.tree_run_layout(); }); });
    menu_bar_install();
    call_hook("status_refresh", startup_hooks().status_refresh);
    documents_wake(open_requests_from_args());
    vyr::reactive::post_to_main([] { documents_drain_pending(); });
    if (const char* url = std::getenv("VYR_OPEN_URL"); url && vyr::process::utf8_valid(url)) post_url(url);
    vyr::reactive::post_to_main([] { drain_urls(); });
    deep_link_notifier_install();
    lifecycle_emit(LifecyclePhase::DidLaunch);
    vyr::reactive::post_to_main([] { launch_deep_link_task(); });
    if (const char* script = std::getenv("VYR_AUTODRIVE"); script && vyr::process::utf8_valid(script)) {
        vyr::reactive::post_delayed(800, [text = std::string(script)] { autodrive_run(text); });
    }
}

}  // namespace vyr::core
