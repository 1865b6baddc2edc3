// The backend run: identity, single instance, accent shades, the main window,
// the global callbacks, the mount and the loop.

#include "vyr/process/utf8.hpp"
#include "vyr/winui/run.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "vyr/core/theme.hpp"
#include "vyr/core/tree_driver.hpp"
#include "vyr/platform/app_dirs.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/platform/fonts.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/process/log.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/menus.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {

using vyr::process::log_error;

constexpr std::string_view kLogTarget = "vyr_toolkit_winui";

std::string resolve_app_id() { return vyr::platform::raw_app_id(); }

std::int32_t pixels_from(double value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(value));
}

VyrXamlChrome chrome_from_descriptor(const vyr::core::AppDescriptor& d) {
    VyrXamlChrome chrome{};
    chrome.title_bar_mode = d.title_bar_mode;
    if (d.backdrop == 3) {
        chrome.backdrop = 0;
        chrome.backdrop_kind = 0;
    } else if (d.backdrop == 4) {
        chrome.backdrop = 1;
        chrome.backdrop_kind = 0;
    } else {
        chrome.backdrop = 2;
        chrome.backdrop_kind = d.backdrop;
    }
    chrome.flag = d.chrome_flag;
    chrome.resizable = d.resizable;
    using Mode = vyr::core::WindowPlacement::Mode;
    switch (d.window_placement.mode) {
        case Mode::Default: chrome.placement = 0; break;
        case Mode::Centered: chrome.placement = 1; break;
        case Mode::Explicit:
            chrome.placement = 2;
            chrome.x = d.window_placement.x;
            chrome.y = d.window_placement.y;
            break;
    }
    return chrome;
}

namespace {

std::uint32_t pack_rgb(const vyr::geometry::Rgba& c) {
    auto channel = [](double v) {
        double clamped = std::fmin(1.0, std::fmax(0.0, v));
        if (std::isnan(v)) clamped = 0.0;
        return static_cast<std::uint32_t>(std::round(clamped * 255.0));
    };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

vyr::geometry::Rgba shift_lightness(const vyr::geometry::Rgba& c, double delta) {
    auto lch = vyr::geometry::color_to_oklch(c);
    return vyr::geometry::oklch_to_color(lch.l + delta, lch.c, lch.h);
}

}  // namespace

std::array<std::uint32_t, 7> accent_shades(const vyr::geometry::LightDark& tint) {
    const auto& l = tint.light;
    const auto& d = tint.dark;
    auto m = vyr::geometry::color_lerp_oklab(l, d, 0.5);
    return {pack_rgb(l), pack_rgb(m), pack_rgb(d), pack_rgb(shift_lightness(d, 0.07)), pack_rgb(l),
            pack_rgb(shift_lightness(l, -0.07)), pack_rgb(shift_lightness(l, -0.14))};
}

// ---- posting ----

namespace {

struct PostedJob {
    vyr::reactive::Job job;
};

}  // namespace

void run_posted_job(void* data) noexcept {
    std::unique_ptr<PostedJob> job(static_cast<PostedJob*>(data));
    if (!job) return;
    vyr::process::ffi_guard([&] {
        if (job->job) job->job();
    });
}

void winui_post_to_ui(vyr::reactive::Job job) {
    vyr_xaml_post(&run_posted_job, new PostedJob{std::move(job)});
}

void winui_post_delayed(std::uint32_t delay_ms, vyr::reactive::Job job) {
    constexpr std::uint32_t step = 0x7FFFFFFFu;
    if (delay_ms < 0x80000000u) {
        vyr_xaml_post_delayed(delay_ms, &run_posted_job, new PostedJob{std::move(job)});
        return;
    }
    // The native timer takes at most 2^31 - 1 ms: wait that long, then post the rest.
    vyr::reactive::Job rest = [remaining = delay_ms - step, job = std::move(job)]() mutable {
        winui_post_delayed(remaining, std::move(job));
    };
    vyr_xaml_post_delayed(step, &run_posted_job, new PostedJob{std::move(rest)});
}

// ---- the run ----

void winui_run(std::unique_ptr<WinuiBackend> backend, const vyr::core::AppDescriptor& descriptor,
               const vyr::core::WindowCreated& window_created) {
    // 1. A second instance may forward its command line from the very first native step on.
    vyr_xaml_set_forward_callback(&on_forwarded_command_line);

    // 2. One instance per application id.
    {
        CText id = to_c_string(resolve_app_id());
        if (vyr_xaml_claim_instance(id.c_str()) == 0) std::exit(0);
    }

    // 3. Minimum size in whole pixels.
    std::int32_t min_width = 0, min_height = 0;
    if (descriptor.min_size) {
        min_width = pixels_from(descriptor.min_size->width);
        min_height = pixels_from(descriptor.min_size->height);
    }

    // 4. Accent shades: before the window, the native layer reads them while it starts.
    if (auto tint = vyr::core::app_tint()) {
        auto shades = accent_shades(*tint);
        vyr_xaml_set_tint_colors(shades.data());
    }

    // 5. Overlay title-bar insets.
    vyr_xaml_set_inset_callback(&on_overlay_title_bar);

    // 6. The main window with its chrome.
    VyrXamlChrome chrome = chrome_from_descriptor(descriptor);
    void* window = nullptr;
    {
        CText title = to_c_string(descriptor.window_title);
        window = vyr_xaml_window_new(title.c_str(), pixels_from(descriptor.default_size.width),
                                     pixels_from(descriptor.default_size.height), min_width, min_height, &chrome);
    }
    // 7. The native layer has said why.
    if (window == nullptr) {
        log_error(kLogTarget, "vyr-toolkit-winui: could not create the XAML window (see error above)");
        return;
    }
    // 8.
    backend->main_window = window;

    // 9, 10. Packaged fonts and images are read where they lie (the font and image
    // roots): nothing is copied into the program's folder.

    // 11. The window icon.
    if (const char* icon = std::getenv("VYR_APP_ICON"); icon != nullptr && vyr::process::utf8_valid(icon)) {
        CText path = to_c_string(icon);
        vyr_xaml_set_app_icon(window, path.c_str());
    }

    // The about box of an about item the application left to the platform.
    {
        CText name = to_c_string(descriptor.app_name.value_or(descriptor.window_title));
        CText version = to_c_string(descriptor.app_version.value_or(""));
        vyr_xaml_set_about_info(name.c_str(), version.c_str());
    }

    // 12. Size limits.
    if (descriptor.max_size) {
        double min_w = descriptor.min_size ? descriptor.min_size->width : 0.0;
        double min_h = descriptor.min_size ? descriptor.min_size->height : 0.0;
        vyr_xaml_window_set_content_limits(window, min_w, min_h, descriptor.max_size->width,
                                           descriptor.max_size->height);
    }

    // 13. Notification-area icons.
    vyr_xaml_set_status_icon_callback(&on_menu_command);

    // 14. The jump list, with no entries of our own.
    update_jump_list({});

    // 15. Callbacks the mounted tree can trigger, before the mount.
    vyr_xaml_set_menu_callback(&on_menu_bar_item);
    vyr_xaml_label_link_callback(&on_hyperlink_click);
    vyr_xaml_set_toolbar_callback(&on_toolbar_item);
    vyr_xaml_set_main_activate_callback(&on_window_activation);
    vyr_xaml_set_trace_callback(&on_canvas_pointers);
    vyr_xaml_set_pointer_kind_callback(&on_pointer_device);
    vyr_xaml_watch_text_scale(&on_text_scale_changed);
    vyr_xaml_set_present_callback(&on_dialog_result);
    vyr_xaml_set_window_state_callback(&on_window_show_state);

    // 16. The root element.
    void* root = vyr_xaml_window_root(window);
    backend->main_root = root;

    // 17. Mount the content; from here on native reports go to the tree's queue.
    install_event_sink(&vyr::core::native_event_sink);
    double width = descriptor.default_size.width;
    double height = descriptor.default_size.height;
    if (window_created) window_created(std::move(backend), native_view(root), width, height);

    // 18. The main window's size and close, the system watchers, the secondary windows.
    vyr_xaml_set_content_size_callback(window, &on_main_window_resized);
    vyr_xaml_set_request_close_callback(&on_main_window_close);
    vyr_xaml_set_appearance_callback(&on_system_theme_changed);
    vyr_xaml_watch_reduce_motion(&on_reduce_motion_changed);
    vyr_xaml_set_window_callbacks(&on_secondary_window_resized, &on_secondary_window_close,
                                  &on_secondary_window_activation);

    // 19. Show and run.
    vyr_xaml_window_show(window);
    vyr_xaml_run(window);
}

namespace {

void run_registered(const vyr::core::AppDescriptor& descriptor, const vyr::core::WindowCreated& window_created) {
    winui_run(std::make_unique<WinuiBackend>(build_renderer_registry()), descriptor, window_created);
}

}  // namespace

// ---- jump list ----

void update_jump_list(const std::vector<JumpListEntry>& entries) {
    std::string id = resolve_app_id();
    const std::string scheme = app_scheme();
    std::vector<JumpListEntry> all = entries;
    if (auto& registered = winui_hooks().registered_jump_entries)
        for (auto& entry : registered()) all.push_back(std::move(entry));
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text += vyr::core::sanitize_record_field(all[i].title);
        text.push_back('\t');
        text += vyr::core::sanitize_record_field(scheme + "://" + all[i].url_part);
    }
    CText c_id = to_c_string(id);
    CText c_text = to_c_string(text);
    vyr_xaml_set_jump_list(c_id.c_str(), c_text.c_str());
}

void WinuiBackend::update_jump_list(const vyr::core::JumpListEntries& entries) {
    std::vector<JumpListEntry> converted;
    for (const vyr::core::JumpListEntry& entry : entries.entries) converted.push_back({entry.url_part, entry.title});
    vyr::winui::update_jump_list(converted);
}

}  // namespace vyr::winui

VYR_REGISTER(vyr::core::BackendRegistry,
             vyr::core::BackendRegistration{vyr::winui::backend_name, &vyr::winui::run_registered,
                                            &vyr::winui::winui_post_to_ui, &vyr::winui::winui_post_delayed})
