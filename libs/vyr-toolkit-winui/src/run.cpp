// The backend run: single instance, the main window, the global callbacks,
// the mount and the loop.

#include "vyr/process/utf8.hpp"
#include "vyr/winui/run.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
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

}  // namespace vyr::winui

VYR_REGISTER(vyr::core::BackendRegistry,
             vyr::core::BackendRegistration{vyr::winui::backend_name, &vyr::winui::run_registered,
                                            &vyr::winui::winui_post_to_ui, &vyr::winui::winui_post_delayed})
