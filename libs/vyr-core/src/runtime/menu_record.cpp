// The menu record text the native layer builds menus and accelerators from.

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "vyr/core/runtime/menu.hpp"

namespace vyr::core {

namespace {

// Turns a tree of menu items into tab-separated lines, one record per line, appended to the
// caller's string. serialize_menu walks the items depth first and passes actions to write_action,
// which falls back on the role table for a missing title or shortcut. Labels and submenu titles go
// through sanitize_record_field, since a tab or newline inside one would split the record.
struct RoleDefault {
    std::string_view title;
    std::uint32_t vk;
    std::uint32_t mods;
};

// Indexed directly by role number, so the rows must stay in role order. Codes use the numbering of
// menu_key_code: 88 is what it returns for "x". Code 0 means the role brings no shortcut.
constexpr std::array<RoleDefault, kMenuRoleCount> kRoleDefaults{{
    {"Cut", 88, 1},
    {"Copy", 67, 1},
    {"Paste", 86, 1},
    {"Select All", 65, 1},
    {"Undo", 90, 1},
    {"Redo", 89, 1},
    {"Delete", 0, 0},
    {"About", 0, 0},
    {"Exit", 0, 0},
    {"Settings", 0, 0},
    {"Minimize", 0, 0},
    {"Close", 87, 1},
    {"Full Screen", 0, 0},
    {"New Window", 78, 1},
    {"Check for Updates\u2026", 0, 0},
}};

struct NamedCode {
    std::string_view name;
    std::uint32_t code;
};

constexpr std::array<NamedCode, 16> kNamedCodes{{
    // clang-format off
    {"Up", 38}, {"Down", 40}, {"Left", 37}, {"Right", 39}, {"Home", 36}, {"End", 35},
    {"Tab", 9}, {"Space", 32}, {"Enter", 13}, {"Return", 13}, {"Esc", 27}, {"Escape", 27},
    {"Del", 46}, {"Delete", 46}, {"Back", 8}, {"Backspace", 8},
    // clang-format on
}};

// Fields in order: kind, action, role, key code, modifiers, enabled, title, glyph, checked. A role
// with a nonzero action becomes an A record but still falls back on the role's title and keys.
void write_action(const MenuAction& a, std::string& out, const MenuGlyphLookup& glyph) {
    bool has_role = a.role < kMenuRoleCount;
    std::string title =
        has_role && a.label.empty() ? std::string(kRoleDefaults[a.role].title) : sanitize_record_field(a.label);
    std::uint32_t vk = 0, mods = 0;
    // An item's own shortcut replaces the role's keys entirely, even when its key name is unknown
    // and yields 0.
    if (!a.shortcut) {
        if (has_role) std::tie(vk, mods) = menu_role_default_keys(a.role);
    } else {
        vk = menu_key_code(a.shortcut->key);
        std::uint32_t w = a.shortcut->modifiers;
        // A set bit in the lowest or highest byte gives 1, in the second 2, in the third 4, so
        // 0x0101 becomes 3.
        if ((w & 0xFF) || (w & 0xFF000000u)) mods |= 1;
        if (w & 0xFF00) mods |= 2;
        if (w & 0xFF0000) mods |= 4;
    }
    std::string glyph_text;
    if (a.icon && glyph)
        if (auto* symbol = std::get_if<std::uint32_t>(&a.icon->value))
            if (auto g = glyph(*symbol)) glyph_text = *g;
    // -1 marks an item without a check state, distinct from 0 for unchecked.
    int checked = a.checked ? (*a.checked ? 1 : 0) : -1;
    if (has_role && a.action == 0) fmt::format_to(std::back_inserter(out), "R\t0\t{}", a.role);
    else fmt::format_to(std::back_inserter(out), "A\t{}\t-1", a.action);
    fmt::format_to(std::back_inserter(out), "\t{}\t{}\t{}\t{}\t{}\t{}\n", vk, mods, a.enabled ? 1 : 0, title,
                   glyph_text, checked);
}

}  // namespace

std::string sanitize_record_field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n') c = ' ';
    return out;
}

std::uint32_t menu_key_code(std::string_view name) {
    if (name.empty()) return 0;
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint32_t>(c);
        switch (c) {
            case ',': return 188;
            case '-': return 189;
            case '.': return 190;
            case '/': return 191;
            case '=': return 187;
            default: return 0;
        }
    }
    for (const NamedCode& n : kNamedCodes)
        if (n.name == name) return n.code;
    // "F5" and "F+5" both give 111 + 5 = 116. A second plus, trailing characters or a number
    // outside 1 to 12 gives 0.
    if (name[0] != 'F') return 0;
    std::string_view digits = name.substr(1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty() || digits[0] == '+') return 0;
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return 0;
    return n >= 1 && n <= 12 ? static_cast<std::uint32_t>(111 + n) : 0;
}

std::string_view menu_role_default_title(std::uint8_t role) {
    return role < kMenuRoleCount ? kRoleDefaults[role].title : std::string_view{};
}

std::pair<std::uint32_t, std::uint32_t> menu_role_default_keys(std::uint8_t role) {
    if (role >= kMenuRoleCount) return {0, 0};
    return {kRoleDefaults[role].vk, kRoleDefaults[role].mods};
}

void serialize_menu(const std::vector<MenuItem>& items, std::string& out, const MenuGlyphLookup& glyph) {
    for (const MenuItem& item : items) {
        if (auto* s = std::get_if<MenuSubmenu>(&item.value)) {
            out += "S\t0\t-1\t0\t0\t1\t";
            out += sanitize_record_field(s->title);
            out += '\n';
            // Nested records land between the S line and its E line, which is how the flat text
            // keeps the depth.
            serialize_menu(s->items, out, glyph);
            out += "E\t0\t-1\t0\t0\t1\t\n";
        } else if (std::holds_alternative<MenuSeparator>(item.value)) {
            out += "-\t0\t-1\t0\t0\t1\t\n";
        } else {
            write_action(std::get<MenuAction>(item.value), out, glyph);
        }
    }
}

}  // namespace vyr::core
