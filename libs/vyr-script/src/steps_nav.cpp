// URL, navigation and announcement steps.

#include "steps.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/core/runtime/nav.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/services.hpp"
#include "vyr/spec/helpers.hpp"

namespace vyr::script::steps {

namespace {
// Separates a log that cannot be read, which gives no value, from a readable log with nothing in
// it, which gives an empty list. The callers make the first a final failure and retry when the
// second lacks the entry.
std::optional<std::vector<std::string>> snapshot_of(const std::function<std::vector<std::string>()>& f,
                                                    std::string_view name) {
    if (!f) {
        service_missing(name);
        return std::nullopt;
    }
    return f();
}
}  // namespace

ScriptResponse run(const k::AssertOpenedUrl& s) {
    auto opened = snapshot_of(script_services().conformance_events_snapshot, "conformance_events_snapshot");
    if (!opened) return reply_fail("assert_opened_url: the opened-URL log is not readable in this build yet", false);
    if (text_list_contains(*opened, s.url)) return reply_ok();
    // The full list goes into the message, and the failure is retried because handlers may open
    // the URL later.
    return reply_fail(qtext(s.url) + " was not opened (opened: " + quoted_list(*opened) + ")", true);
}

ScriptResponse run(const k::AssertAnnounced& s) {
    auto announced = snapshot_of(script_services().conformance_log_snapshot, "conformance_log_snapshot");
    if (!announced)
        return reply_fail("assert_announced: the announcement log is not readable in this build yet", false);
    // Isolation marks are removed from the wanted text and from each entry, so invisible marks do
    // not prevent a match; the failure message quotes the texts with their marks left in.
    std::string wanted = vyr::l10n_ui::l10n_strip_isolation_marks(s.text);
    for (const std::string& entry : *announced)
        if (vyr::l10n_ui::l10n_strip_isolation_marks(entry) == wanted) return reply_ok();
    return reply_fail(qtext(s.text) + " was not announced (announced: " + quoted_list(*announced) + ")", true);
}

ScriptResponse run(const k::DeepLink& s) {
    // The first drain lets effects already queued finish, so the route is looked up against
    // current state; the second runs what the navigation itself caused.
    vyr::reactive::reactive_drain();
    // The URL goes through url_split_scheme before routing, whereas navigate passes its route on
    // as written.
    if (!vyr::core::nav_go_to_path(vyr::spec::url_split_scheme(s.url)))
        return reply_fail("no route for " + qtext(s.url), true);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

ScriptResponse run(const k::Navigate& s) {
    vyr::reactive::reactive_drain();
    // An unknown route is retried, since routes may be registered while the interface is still
    // coming up.
    if (!vyr::core::nav_go_to_path(s.route)) return reply_fail("no route " + qtext(s.route), true);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

ScriptResponse run(const k::OpenUrl& s) {
    // As the system hands a URL over: queued for the handlers, which run later;
    // what they make of it is for assert_opened_url or assert_route to check.
    vyr::core::post_url(s.url);
    return reply_ok();
}

ScriptResponse run(const k::NavBack& s) {
    // Only the non-native form can succeed. The native form checks that the interface has settled
    // and then falls to the same retryable failure as a refused back.
    if (!s.native) {
        if (vyr::core::nav_system_back()) {
            vyr::reactive::reactive_drain();
            return reply_ok();
        }
    } else {
        if (auto failure = settle_check()) return *failure;
        // This backend never performs a native back of its own.
    }
    return reply_fail("nothing to pop", true);
}

ScriptResponse run(const k::AssertRoute& s) {
    std::optional<std::string> current = vyr::core::nav_current_route();
    if (current && *current == s.route) return reply_ok();
    // "None" keeps the absence of a route apart from a route whose text is empty.
    std::string shown = current ? "Some(" + qtext(*current) + ")" : std::string("None");
    return reply_fail("expected route " + qtext(s.route) + ", current " + shown, true);
}

}  // namespace vyr::script::steps
