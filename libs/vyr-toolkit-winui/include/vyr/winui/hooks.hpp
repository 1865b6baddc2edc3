#pragma once
// Entries the backend calls into parts of the system that are filled in later
// (the command-line reader, the text-scale runtime, the theme push, the native
// view factory and its tables, the jump-list registrations). An entry that is
// still empty logs "<name>: not built yet" once and answers its neutral value.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/native_event.hpp"
#include "vyr/core/pieces/registries.hpp"
#include "vyr/core/tree_types.hpp"
#include "vyr/geometry/color.hpp"

namespace vyr::winui {

class WinuiBackend;

struct JumpListEntry {
    std::string url_part;
    std::string title;
};

struct WinuiHooks {
    // The command-line reader of the view tree: "--vyr-open-url", "--vyr-open-file(s)", bare paths.
    std::function<void(std::vector<std::string> arguments)> open_requests_parse;
    // The runtime's answer to a changed system text scale.
    std::function<void()> text_scale_changed;
    // Pushes the current theme palette to the native layer.
    std::function<void()> apply_theme_palette;
    // The glyph of a symbolic icon, four upper-case hex digits; none without one.
    std::function<std::optional<std::string>(std::uint32_t symbol)> symbol_glyph;
    // Jump-list entries registered at link time, titles already translated.
    std::function<std::vector<JumpListEntry>()> registered_jump_entries;
    // The factory of the built-in view kinds.
    std::function<vyr::core::NativeView(WinuiBackend& backend, vyr::core::PieceKind kind, std::string_view name,
                                        const std::any& properties, vyr::core::NativeViewKey key)>
        view_factory;
    // Moves a view's drag-and-drop registration to its replacement.
    std::function<void(void* from, void* to)> drag_drop_move;
    // The theme-slot colour of the light or dark theme.
    std::function<vyr::geometry::Rgba(std::uint8_t slot, bool dark)> theme_slot_color;
    // The font URI of a packaged font file for a family.
    std::function<std::optional<std::string>(const std::string& path, const std::string& family)> font_source_uri;
};

// The thread's hooks.
WinuiHooks& winui_hooks();

// Logs "<name>: not built yet" once per name under "vyr_toolkit_winui".
void winui_not_built(std::string_view name);

}  // namespace vyr::winui
