// The preferences store: what reads writes back to the same store.
#include "fuzz.hpp"

#include "vyr/prefs/store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::prefs;
    std::string_view text = as_text(data, size);
    PreferencesStore store = prefs_parse(text);
    std::string written = prefs_serialize(store);
    FUZZ_CHECK(prefs_parse(written) == store);
    FUZZ_CHECK(prefs_serialize(prefs_parse(written)) == written);
    FUZZ_CHECK(prefs_unescape(prefs_escape(text)) == text);
    return 0;
}
