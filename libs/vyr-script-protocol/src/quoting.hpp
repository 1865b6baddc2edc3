#pragma once
// The double-quoted form that message texts and YAML scalars share.

#include <string>
#include <string_view>

namespace vyr::script_protocol {

// C0 and C1 control characters and DEL.
inline bool is_control(char32_t cp) noexcept { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The text between double quotes: '"', '\\', line feed, carriage return, tab
// and NUL take their backslash escapes; every other character goes to
// escape_other, which appends its escape and answers true, or answers false to
// have the character copied as it stands. A byte that is not UTF-8 is written
// as \xhh.
std::string backslash_quoted(std::string_view text, bool (*escape_other)(char32_t code_point, std::string& out));

}  // namespace vyr::script_protocol
