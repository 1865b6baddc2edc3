// The record text: LF-separated records of TAB-separated fields. Kept free of
// Qt so that the fuzz build can read records too.

#include "menu_records.hpp"

#include <charconv>

namespace vyr::xaml {
namespace {

// Positions count from 1. One past the last field gives empty text, so a short record reads as if
// its missing fields were empty; position 0 must not be passed.
std::string_view field_at(const std::vector<std::string_view>& fields, std::size_t position) {
    return position <= fields.size() ? fields[position - 1] : std::string_view();
}

// Empty text gives the caller's missing value, while text that does not start with a number, or a
// number too large for T, gives zero. Characters after the digits are ignored: "12x" reads as 12.
template <class T>
T leading_number(std::string_view text, T missing, int base = 10) {
    if (text.empty()) return missing;
    T value{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (result.ec != std::errc()) return T{};
    return value;
}

}  // namespace

// The pieces are views into text and must not outlive it. Separators in a row give empty pieces,
// which keeps later fields at their positions.
std::vector<std::string_view> split_text(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<std::string_view> split_lines(std::string_view text) {
    if (text.empty()) return {};
    return split_text(text, '\n');
}

std::vector<std::string_view> split_fields(std::string_view line) { return split_text(line, '\t'); }

MenuRecord read_menu_record(std::string_view line) {
    std::vector<std::string_view> fields = split_fields(line);
    MenuRecord record;
    record.kind = std::string(field_at(fields, 1));
    // Any other kind, even an empty one, counts as a standard item and takes its role from field
    // 3.
    bool standard = !(record.kind == "S" || record.kind == "E" || record.kind == "-" || record.kind == "A");
    if (record.kind == "A") record.id = leading_number<uint64_t>(field_at(fields, 2), 0);
    if (standard) record.role = leading_number<int64_t>(field_at(fields, 3), -1);
    record.key = leading_number<int32_t>(field_at(fields, 4), 0);
    record.modifiers = leading_number<int32_t>(field_at(fields, 5), 0);
    // Only a literal 0 disables; an absent or empty field leaves the item enabled.
    record.enabled = field_at(fields, 6) != "0";
    record.label = std::string(field_at(fields, 7));
    std::string_view glyph = field_at(fields, 8);
    if (!glyph.empty()) {
        uint64_t value = 0;
        auto result = std::from_chars(glyph.data(), glyph.data() + glyph.size(), value, 16);
        // Only the low 16 bits are kept, so 1F600 becomes F600.
        if (result.ec == std::errc()) record.glyph = static_cast<uint16_t>(value & 0xFFFF);
    }
    std::string_view checked = field_at(fields, 9);
    record.checked = fields.size() >= 9 && !checked.empty() ? leading_number<int64_t>(checked, -1) : -1;
    return record;
}

}  // namespace vyr::xaml
