// Window toolbars: the core's items as toolbar item records, the rebuild by
// edits, and the per-item commands.

#include <charconv>

#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/icons.hpp"
#include "vyr/winui/menus.hpp"
#include "vyr/winui/run.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

namespace {

using vyr::core::sanitize_record_field;
using vyr::core::ToolbarItemKind;

// The letter opens an item's record and tells the reader which kind follows. Buttons and values
// outside the enum share 'B'.
char kind_letter(ToolbarItemKind kind) {
    switch (kind) {
        case ToolbarItemKind::Toggle: return 'T';
        case ToolbarItemKind::Menu: return 'M';
        case ToolbarItemKind::SearchField: return 'F';
        case ToolbarItemKind::Segmented: return 'G';
        case ToolbarItemKind::Label: return 'L';
        case ToolbarItemKind::Separator: return '-';
        case ToolbarItemKind::Button: break;
    }
    return 'B';
}

std::string_view placement_word(std::uint8_t placement) {
    using P = vyr::core::ToolbarPlacement;
    switch (static_cast<P>(placement)) {
        case P::Content:
        // Two placements share this word, as two do for "secondary" below, so the record does not
        // tell the members of a pair apart.
        case P::ContentAlso: return "content";
        case P::Primary: return "primary";
        case P::Secondary:
        case P::SecondaryAlso: return "secondary";
        case P::Automatic: break;
    }
    return "automatic";  // also for codes past the last
}

std::string_view display_word(vyr::core::ToolbarDisplay display) {
    switch (display) {
        case vyr::core::ToolbarDisplay::IconOnly: return "icon";
        case vyr::core::ToolbarDisplay::TitleOnly: return "title";
        case vyr::core::ToolbarDisplay::Default: break;
    }
    return "";
}

}  // namespace

// Writes each item as one line of 15 tab-separated fields. A segmented or menu item is followed by
// lines for its segments or menu entries and a closing "X" line. The reader goes by position, so
// fields may be empty but must not be left out or reordered.
std::string toolbar_record_text(const std::vector<vyr::core::ToolbarItemSpec>& items) {
    std::string text;
    for (const vyr::core::ToolbarItemSpec& item : items) {
        const char kind = kind_letter(item.kind);
        // The meaning depends on the kind: 1 or 0 for a toggle, the selected index for a segmented
        // item, and a constant 0 for the rest.
        std::string state = "0";
        if (item.kind == ToolbarItemKind::Toggle) state = item.toggled ? "1" : "0";
        if (item.kind == ToolbarItemKind::Segmented) state = std::to_string(static_cast<std::int64_t>(item.selected));
        std::string suggestions;
        const bool search = item.kind == ToolbarItemKind::SearchField;
        if (search) {
            for (std::size_t i = 0; i < item.suggestions.size(); ++i) {
                // Suggestions share one field, so they are joined with the unit separator and not
                // with a tab, which would start a new field.
                if (i > 0) suggestions += "\x1f";
                suggestions += item.suggestions[i];
            }
        }
        IconFields icon = icon_fields(item.icon);
        // A toggle that is on and enabled, with id "wrap" and action 7, starts as T, wrap, 7, 1,
        // 1. A missing tooltip falls back to the title, and the search text and placeholder stay
        // empty for other kinds. Caller-supplied texts pass through sanitize_record_field because
        // a stray tab or newline would shift the fields after it.
        const std::string fields[15] = {
            std::string(1, kind),
            sanitize_record_field(item.id),
            std::to_string(item.action),
            item.enabled ? "1" : "0",
            state,
            icon.glyph,
            icon.image,
            sanitize_record_field(item.title),
            sanitize_record_field(item.tooltip.value_or(item.title)),
            search ? sanitize_record_field(item.search_text) : "",
            search ? sanitize_record_field(item.placeholder) : "",
            sanitize_record_field(suggestions),
            icon.geometry,
            std::string(placement_word(item.placement)),
            std::string(display_word(item.display)),
        };
        for (std::size_t i = 0; i < 15; ++i) {
            if (i > 0) text.push_back('\t');
            text += fields[i];
        }
        text.push_back('\n');
        if (item.kind == ToolbarItemKind::Segmented) {
            // The native reader's order: title, image, glyph.
            for (const vyr::core::ToolbarSegment& segment : item.segments) {
                IconFields look = icon_fields(segment.icon);
                // Lower-case g marks a segment line, apart from the capital G of the item itself.
                // Image comes before glyph here, the reverse of the item line.
                text += "g\t" + sanitize_record_field(segment.title) + "\t" + look.image + "\t" + look.glyph + "\n";
            }
            // Written even when there are no segments, so the block is closed in every case.
            text += "X\t\n";
        } else if (item.kind == ToolbarItemKind::Menu) {
            text += menu_record_text(item.menu);
            text += "X\t\n";
        }
    }
    return text;
}

std::uint8_t WinuiBackend::set_toolbar_items(vyr::core::NativeView root_view,
                                             const vyr::core::ToolbarChanges& changes) {
    void* key = native_handle(root_view);
    void* window = find_window(key);
    // Returns 0 with nothing changed when the view has no window; 1 means the edits were passed
    // on.
    if (window == nullptr) return 0;
    // Tells the native side whether this is a window other than the main one.
    const std::int32_t second = window != main_window ? 1 : 0;
    // Edits are applied in the order given and indices are passed on as they are, so reordering
    // the list could place items differently.
    for (const auto& change : changes.changes) {
        if (const auto* removal = std::get_if<vyr::core::toolbar::Remove>(&change)) {
            CText id = to_c_string(removal->id);
            vyr_xaml_toolbar_remove(window, id.c_str());
        } else if (const auto* insertion = std::get_if<vyr::core::toolbar::Insert>(&change)) {
            // A single-item list goes through the same record writer, so an inserted segmented or
            // menu item brings its following lines with it.
            CText record = to_c_string(toolbar_record_text({insertion->item}));
            // Capped before the cast, since an index beyond 32 bits would turn into an unrelated
            // or negative position.
            const auto index = static_cast<std::int32_t>(std::min<std::size_t>(insertion->index, INT32_MAX));
            vyr_xaml_toolbar_insert(window, second, index, record.c_str());
        }
    }
    // Called once after the whole batch, and also when the batch is empty.
    vyr_xaml_toolbar_sync(window, second);
    return 1;
}

void WinuiBackend::toolbar_command(vyr::core::NativeView root_view, const vyr::core::ToolbarUpdate& update) {
    void* window = find_window(native_handle(root_view));
    if (window == nullptr) return;
    // Converted once for all branches; the buffer must outlive the native call made inside the
    // visitor.
    CText id = to_c_string(update.item_id());
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            namespace t = vyr::core::toolbar;
            // The branches are chosen at compile time, so each may use fields that exist in its
            // own command type alone.
            if constexpr (std::is_same_v<C, t::Focus>) {
                vyr_xaml_toolbar_focus_item(window, id.c_str());
            } else if constexpr (std::is_same_v<C, t::Text>) {
                CText text = to_c_string(c.text);
                vyr_xaml_toolbar_set_text(window, id.c_str(), text.c_str());
            } else if constexpr (std::is_same_v<C, t::Toggled>) {
                vyr_xaml_toolbar_set_checked(window, id.c_str(), c.on ? 1 : 0);
            } else if constexpr (std::is_same_v<C, t::Selected>) {
                // The index is 64 bits wide and is capped at INT32_MAX before narrowing.
                vyr_xaml_toolbar_set_selected(window, id.c_str(),
                                              static_cast<std::int32_t>(std::min<std::uint64_t>(c.index, INT32_MAX)));
            } else if constexpr (std::is_same_v<C, t::Enabled>) {
                vyr_xaml_toolbar_set_item_enabled(window, id.c_str(), c.enabled ? 1 : 0);
            } else if constexpr (std::is_same_v<C, t::Suggestions>) {
                std::string joined;
                // Uses the same separator as the item record, placed before each entry but the
                // first: "a" and "b" become a, 0x1F, b.
                for (std::size_t i = 0; i < c.items.size(); ++i) joined += (i > 0 ? "\x1f" : "") + c.items[i];
                CText list = to_c_string(joined);
                vyr_xaml_toolbar_set_suggestions(window, id.c_str(), list.c_str());
            } else if constexpr (std::is_same_v<C, t::Label>) {
                CText title = to_c_string(c.title);
                // Declared outside the condition so the converted text lives until the call below.
                // A missing tooltip is passed as null here, whereas the item record fills in the
                // title.
                std::optional<CText> tip;
                if (c.tooltip) tip = to_c_string(*c.tooltip);
                vyr_xaml_toolbar_set_label(window, id.c_str(), title.c_str(), tip ? tip->c_str() : nullptr);
            } else {
                // A search placeholder has no per-item entry; it travels with the item's record.
            }
        },
        update.value);
}

}  // namespace vyr::winui
