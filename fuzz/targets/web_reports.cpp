// The web view's report and prompt readers: any text reads or fails with a
// text; what a writer wrote reads back as it was, and what a reader read
// writes out the same once more.
#include "fuzz.hpp"

#include <string>

#include "vyr/webview/prompts.hpp"
#include "vyr/webview/reports.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyr::webview;
    std::string_view text = as_text(data, size);
    (void)envelope_read(text);
    (void)media_report_read(text);
    (void)blocked_load_read(text);
    (void)content_rules_error_read(text);
    (void)notice_read(text);
    if (auto loads = blocked_loads_read(text))
        for (const BlockedLoad& l : *loads) (void)blocked_load_kind_name(l.kind);
    if (auto r = message_report_read(text)) FUZZ_CHECK(message_report_read(message_report_write(*r)) == r);
    if (auto r = new_tab_request_read(text)) FUZZ_CHECK(new_tab_request_read(new_tab_request_write(*r)) == r);
    if (auto r = web_menu_action_read(text)) FUZZ_CHECK(web_menu_action_read(web_menu_action_write(*r)) == r);
    if (auto r = prompt_report_read(text)) FUZZ_CHECK(prompt_report_read(prompt_report_write(*r)) == r);
    if (auto a = answer_read(text)) {
        std::string once = answer_write(*a);
        auto again = answer_read(once);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(answer_write(*again) == once);
    }
    std::string paths = answer_paths_text(text);
    if (!paths.empty()) FUZZ_CHECK(answer_read(text).has_value());
    return 0;
}
