/*
 * Text crosses the native boundary here: outgoing strings lose embedded NULs, and an incoming null
 * pointer reads as empty.
 */
#include "vyr/winui/native_text.hpp"

#include "vyr/process/utf8.hpp"

namespace vyr::winui {

CText::CText(std::string_view text) {
    text_.reserve(text.size());
    for (char c : text)
        if (c != '\0') text_.push_back(c);
}

std::string native_text(const char* text) { return text == nullptr ? std::string() : vyr::process::utf8_lossy(text); }

}  // namespace vyr::winui
