#pragma once
// Text across the native interface, both ways: every file of the backend and
// the glue use these, so they sit below all of them.

#include <string>
#include <string_view>

namespace vyr::winui {

// A NUL-terminated copy for the native layer with every NUL byte inside removed.
class CText {
public:
    explicit CText(std::string_view text);
    const char* c_str() const noexcept { return text_.c_str(); }
    const std::string& str() const noexcept { return text_; }

private:
    std::string text_;
};
inline CText to_c_string(std::string_view text) { return CText(text); }

// Text from the native layer, invalid UTF-8 replaced by U+FFFD; null reads as "".
std::string native_text(const char* text);

}  // namespace vyr::winui
