// What every part of the shell shares and that calls none of them: the callback
// slots the entries fill, and small number and text helpers.

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shell.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::xaml {

Callbacks& callbacks() {
    static Callbacks hooks;
    return hooks;
}

int clamp_round(double value) {
    constexpr int kMaxWidgetSize = QWIDGETSIZE_MAX;
    if (!std::isfinite(value)) return value > 0 ? kMaxWidgetSize : value < 0 ? -kMaxWidgetSize : 0;
    double limited = std::clamp(value, -double(kMaxWidgetSize), double(kMaxWidgetSize));
    return static_cast<int>(std::lround(limited));
}

std::vector<std::string> split_unit_separated(const char* text) {
    std::vector<std::string> items;
    std::string_view all = text_or_empty(text);
    if (all.empty()) return items;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t at = all.find('\x1f', start);
        std::string_view piece = all.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!piece.empty()) items.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return items;
}

void copy_utf8_field(char* field, std::size_t size, std::string_view text) {
    if (field == nullptr || size == 0) return;
    // Cut at a character boundary so no character is split.
    const std::size_t length = vyr::process::utf8_floor(text, std::min(text.size(), size - 1));
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace vyr::xaml
