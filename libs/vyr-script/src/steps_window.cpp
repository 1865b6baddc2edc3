// Window, size-class and client-side steps.

#include <cmath>

#include "steps.hpp"
#include "vyr/core/tree/ambient.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/script/services.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script::steps {

// Succeeds once the request has been made. The reply does not tell whether the window really
// closed, so a script has to check that separately.
ScriptResponse run(const k::CloseWindow& s) {
    ScriptServices& services = script_services();
    // Which lookup is needed depends on the step: a named window needs the lookup by key, an
    // unnamed one the mounted window's id. Testing just the one in use keeps the other optional.
    if (!services.window_close || (s.window ? !services.window_id_by_key : !services.mounted_window_id)) {
        service_missing("window_close");
        return reply_fail("close_window: windows cannot be closed from scripts in this build yet", false);
    }
    // Closing asks the window: its close hooks may keep it open (unsaved text), and
    // a window that is not there is nothing to close.
    std::optional<vyr::core::WindowId> window =
        s.window ? services.window_id_by_key(*s.window) : services.mounted_window_id();
    if (window) services.window_close(*window);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

// Nothing to do in the tree, so the reply is immediate. The conformance driver does the waiting
// for a pause itself and does not come through here.
ScriptResponse run(const k::Pause&) { return reply_ok(); }
ScriptResponse run(const k::ExpectExit&) { return reply_ok(); }

ScriptResponse run(const k::SizeClass& s) {
    // Drops the scripted override so that the real size class applies again. A height given along
    // with auto is ignored.
    if (s.width == "auto") {
        vyr::core::ambient_script_clear();
        vyr::reactive::reactive_drain();
        return reply_ok();
    }
    auto width = width_class_from_name(s.width);
    if (!width)
        return reply_fail(
            "size_class: unknown width " + qtext(s.width) + " (auto|compact|medium|expanded|large|extra-large)", false);
    std::uint8_t height = 2;
    if (s.height) {
        auto h = height_class_from_name(*s.height);
        if (!h)
            return reply_fail("size_class: unknown height " + qtext(*s.height) + " (compact|medium|expanded)", false);
        height = *h;
    }
    // Reached only after both names were recognised, so a misspelt height does not leave a new
    // width behind.
    vyr::core::ambient_script_set(*width, height);
    vyr::reactive::reactive_drain();
    return reply_ok();
}

namespace {
// The lower bounds are inclusive and tested from the largest down: 840 gives 2, while 839.5 falls
// through to 1.
std::uint8_t width_class_of(double w) {
    if (w >= 1600) return 4;
    if (w >= 1200) return 3;
    if (w >= 840) return 2;
    if (w >= 600) return 1;
    return 0;
}
}  // namespace

ScriptResponse run(const k::Resize& s) {
    if (auto failure = settle_check()) return *failure;
    // A scripted size class would hide the one that follows from the window's real size. It is
    // cleared and drained before the reading below.
    vyr::core::ambient_script_clear();
    vyr::reactive::reactive_drain();
    // The client resized the window; with one side left out there is no size to check.
    if (!s.width || !s.height) return reply_ok();
    vyr::core::SizeClass reported = vyr::core::ambient_read_root();
    std::uint8_t expected = width_class_of(*s.width);
    // 255 marks a window that has not reported a class yet, and never counts as a match. For a
    // width of 1000 the expected class is 2. A mismatch is retryable, since the window may still
    // be catching up with the resize.
    if (reported.width != 255 && reported.width == expected) return reply_ok();
    std::string shown =
        reported.width != 255 ? "Some(" + std::string(width_class_display(reported.width)) + ")" : "None";
    return reply_fail(fmt::format("resize to {}x{} wants width {}, window reports {} (a width within a few points of a "
                                  "breakpoint can fall the other side of it once safe-area insets come out \u2014 aim "
                                  "for mid-bucket)",
                                  *s.width, *s.height, width_class_display(expected), shown),
                      true);
}

}  // namespace vyr::script::steps
