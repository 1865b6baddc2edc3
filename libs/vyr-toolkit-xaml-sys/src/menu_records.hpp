#pragma once
// The menu record text: LF-separated records of TAB-separated fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/spec/menu_role.hpp"

namespace vyr::xaml {

using vyr::spec::MenuRole;

// The bits of a record's modifiers field.
inline constexpr int32_t kMenuCtrl = 1, kMenuShift = 2, kMenuAlt = 4;

struct MenuRecord {
    std::string kind;       // "S", "E", "-", "A", or a standard item
    uint64_t id = 0;        // "A" only
    int64_t role = -1;      // a MenuRole; standard items only
    int32_t key = 0;        // virtual-key code, 0 none
    int32_t modifiers = 0;  // kMenuCtrl, kMenuShift, kMenuAlt
    bool enabled = true;
    std::string label;
    uint16_t glyph = 0;    // 0 no icon
    int64_t checked = -1;  // negative: plain item
};

// Splits at a separator; the piece after the last separator always counts.
std::vector<std::string_view> split_text(std::string_view text, char separator);
// Lines at LF; a trailing LF yields a final empty line; empty text yields none.
std::vector<std::string_view> split_lines(std::string_view text);
// Fields at TAB; the piece after the last TAB always counts.
std::vector<std::string_view> split_fields(std::string_view line);
MenuRecord read_menu_record(std::string_view line);

// The character a punctuation virtual key shows, or 0 when the key is not one.
char punctuation_char(int32_t virtual_key);
// "Ctrl+Shift+=" for key 187 with modifiers 3.
std::string punctuation_shortcut_text(int32_t virtual_key, int32_t modifiers);
// The upper-case letter the title's menu gets as access key, or none.
std::optional<char16_t> choose_access_key(std::u16string_view title, std::u16string& used);

}  // namespace vyr::xaml
