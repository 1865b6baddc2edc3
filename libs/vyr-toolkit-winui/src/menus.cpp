// Menus handed to the native layer: the application menu bar (main and
// secondary windows), element context menus, the menus of views whose node
// takes its menu's actions itself, and notification-area icons.

#include "vyr/winui/menus.hpp"

#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/icons.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {

void WinuiBackend::set_menu_bar(const vyr::core::MenuModel& menu) { set_menu_bar_items(menu.items); }

void WinuiBackend::set_menu_bar_items(const std::vector<MenuItem>& items) {
    // Nothing is kept before the main window exists.
    if (main_window == nullptr) return;
    constexpr auto placement = static_cast<std::uint8_t>(vyr::core::MenuPlacement::InWindow);
    std::vector<MenuItem> arranged = vyr::core::menu_bar_arrange(placement, items);
    menu_bar_text = menu_record_text(arranged);
    CText text = to_c_string(menu_bar_text);
    vyr_xaml_set_app_menu(main_window, text.c_str());
    for (const auto& entry : windows)
        if (!entry.own_menu) vyr_xaml_window_set_menu(entry.window, text.c_str());
}

void WinuiBackend::set_context_menu_items(void* view, const std::vector<MenuItem>& items) {
    CText text = to_c_string(menu_record_text(items));
    vyr_xaml_set_context_menu(view, text.c_str());
}

void WinuiBackend::set_context_menu(vyr::core::NativeView view, vyr::core::NativeViewKey,
                                    const vyr::core::ContextMenuItems& items) {
    set_context_menu_items(native_handle(view), items.items);
}

void WinuiBackend::register_view_callback(vyr::core::NativeView view, vyr::core::NativeViewKey key,
                                          vyr::core::MenuActionHandler handler) {
    // The tree keeps the handler and the pump hands it the view's menu
    // commands: here the view only learns that its menus report for its node.
    if (!handler) return;
    static std::uint64_t registrations = 0;
    void* native = native_handle(view);
    ViewMenu menu{native,
                  [key]() -> std::optional<std::vector<MenuItem>> {
                      auto own = vyr::core::try_with_tree([&](vyr::core::TreeOps& tree) {
                          return tree.tree_own_menu_of(vyr::core::node_id_unpack(key));
                      });
                      if (!own || !*own) return std::nullopt;
                      return (*own)->items();
                  },
                  ++registrations};
    toolkit_state().view_menus.borrow()->insert_or_assign(key, std::move(menu));
    vyr_xaml_set_view_menu_callback(native, key, &on_view_menu_action);
}

void WinuiBackend::set_tray_icon(const vyr::core::TrayIcons& icons) { set_status_items(icons.items); }

void WinuiBackend::set_status_items(const std::vector<StatusItem>& items) {
    std::string ids;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const StatusItem& item = items[i];
        std::string glyph, image;
        if (auto* symbol = std::get_if<StatusItem::Symbol>(&item.icon)) {
            glyph = icon_glyph(symbol->value);
        } else if (auto* named = std::get_if<StatusItem::NamedImage>(&item.icon)) {
            if (auto path = vyr::platform::image_asset_path(named->name)) image = path->string();
        }
        const std::string& tooltip = item.tooltip && !item.tooltip->empty() ? *item.tooltip : item.title;
        CText id = to_c_string(item.id), tip = to_c_string(tooltip), glyph_c = to_c_string(glyph),
              image_c = to_c_string(image), menu = to_c_string(menu_record_text(item.menu));
        vyr_xaml_status_icon_set(id.c_str(), tip.c_str(), glyph_c.c_str(), image_c.c_str(), item.image_flag, item.value,
                                 menu.c_str());
        if (i > 0) ids.push_back('\n');
        ids += item.id;
    }
    CText keep = to_c_string(ids);
    vyr_xaml_status_icon_retain(keep.c_str());
}

}  // namespace vyr::winui
