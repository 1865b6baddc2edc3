// Dialog steps: scripted dialog mode, what is pending, and answering it.

#include <filesystem>

#include "steps.hpp"
#include "vyr/core/runtime/present.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/services.hpp"

namespace vyr::script::steps {

namespace {
// The generic lambda serves whichever alternative the spec holds, so each DialogSpec alternative
// needs a title member, all of the same type.
std::string dialog_title(const vyr::spec::DialogSpec& spec) {
    return std::visit([](const auto& d) { return d.title; }, spec.value);
}

std::string base_dir() {
    if (auto& f = script_services().dialog_base_dir) return f();
    // The error_code overload returns an empty path when the lookup fails instead of throwing;
    // join_step_path then leaves a relative path as it was written.
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}
}  // namespace

// An absolute path ignores the base. On a POSIX system base "/work" with "in/a.txt" gives
// "/work/in/a.txt"; segments such as ".." are kept, not resolved.
std::string join_step_path(const std::string& base, const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return p.string();
    return (std::filesystem::path(base) / p).string();
}

ScriptResponse run(const k::DialogMode& s) {
    auto mode = s.mode == vyr::script_protocol::ScriptDialogMode::Scripted ? vyr::core::DialogMode::Scripted
                                                                           : vyr::core::DialogMode::Native;
    if (auto done = vyr::core::dialog_mode_set(mode); !done) return reply_fail(done.error(), false);
    return reply_ok();
}

ScriptResponse run(const k::AssertNotPresented&) {
    auto pending = vyr::core::dialog_pending_oldest();
    if (!pending) return reply_ok();
    // The failure may be retried, so a dialog answered between two attempts still lets the step
    // pass.
    return reply_fail("unanswered presentation: " + qtext(dialog_title(pending->second)), true);
}

ScriptResponse run(const k::AssertPresented& s) {
    auto pending = vyr::core::dialog_pending_oldest();
    if (!pending) return reply_fail("no modal presented", true);
    if (!s.title) return reply_ok();
    // Localized text can carry invisible isolation marks around inserted values, so both titles
    // lose them before the comparison. Without a title in the step, any pending presentation is
    // enough.
    std::string title = vyr::l10n_ui::l10n_strip_isolation_marks(dialog_title(pending->second));
    if (title == vyr::l10n_ui::l10n_strip_isolation_marks(*s.title)) return reply_ok();
    return reply_fail("modal title " + qtext(title) + " != expected " + qtext(*s.title), true);
}

ScriptResponse run(const k::Respond& s) {
    auto pending = vyr::core::dialog_pending_oldest();
    if (!pending) return reply_fail("no modal to respond to", true);
    vyr::spec::DialogResponse response{vyr::spec::DialogResponse::Cancelled{}};
    // The order of these tests is the precedence: dismiss, text, path, button. A step with both
    // text and button answers with the text, and a step with none of them cancels.
    if (s.dismiss) response.value = vyr::spec::DialogResponse::Cancelled{};
    else if (s.text) response.value = vyr::spec::DialogResponse::Text{*s.text};
    else if (s.path) response.value = vyr::spec::DialogResponse::Paths{{join_step_path(base_dir(), *s.path)}};
    // A negative index is passed on as it is: like an index past the last
    // button it names none, and the awaiting code reads it as no choice.
    else if (s.button) response.value = vyr::spec::DialogResponse::Button{static_cast<std::uint64_t>(*s.button)};
    else response.value = vyr::spec::DialogResponse::Cancelled{};
    // The presentation can go away between the lookup and this call. The failure may be retried,
    // and the next attempt looks up the oldest pending one afresh.
    if (!vyr::core::dialog_respond(pending->first, std::move(response)))
        return reply_fail("respond: the presentation was no longer waiting for an answer", true);
    // Draining here runs the effects of the answer before the step reports success, so the next
    // step sees their result.
    vyr::reactive::reactive_drain();
    return reply_ok();
}

}  // namespace vyr::script::steps
