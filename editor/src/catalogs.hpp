#pragma once
// The editor's message catalogs, English and French, with the same keys in the same order.

#include <array>
#include <string>
#include <string_view>

namespace vyr::editor {

// The first 123 messages are the editor's catalog proper; the page's own labels follow.
inline constexpr std::size_t kCatalogCount = 123;
inline constexpr std::size_t kMessageCount = 141;

struct Message {
    std::string_view key;
    std::string_view en;
    std::string_view fr;
};

// Every message, in catalog order.
const std::array<Message, kMessageCount>& editor_messages();
// Fluent text: two comment lines, an empty line, then "key = text" per line, CRLF.
std::string english_catalog();
std::string french_catalog();

}  // namespace vyr::editor
