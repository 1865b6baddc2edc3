// The editor on Wayland under Weston: on the headless backend, a compositor
// without a seat, and on the X11 backend over a private Xvfb, with a seat. In
// both it starts, opens a file, edits it and saves it, and closes with 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "tests/support/process_testing.hpp"
#include "weston.hpp"
#include "x_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vyr::process::testing::read_file;
using vyr::process::testing::write_file;
using vyr_e2e::eval;

struct Compositor {
    const char* name;
    const char* backend;
    bool on_x;      // the backend draws into an X display
    bool seatless;  // the compositor offers no seat
};

void PrintTo(const Compositor& compositor, std::ostream* out) { *out << compositor.name; }

class WaylandE2E : public ::testing::TestWithParam<Compositor> {};

TEST_P(WaylandE2E, TheEditorOpensEditsAndSavesAFile) {
    const Compositor& compositor = GetParam();
    if (!vyr_e2e::on_path("weston")) GTEST_SKIP() << "weston is not installed (Debian package weston)";
    std::optional<vyr_e2e::XServer> x;
    std::vector<std::string> weston_env;
    if (compositor.on_x) {
        x.emplace();
        ASSERT_FALSE(x->display().empty()) << "Xvfb did not start";
        weston_env.push_back("DISPLAY=" + x->display());
    }
    vyr::process::testing::TempDir root;
    fs::path runtime = root.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    vyr_e2e::Weston weston(runtime, compositor.backend, weston_env);
    if (!weston.up()) GTEST_SKIP() << "weston could not run here: " << weston.log();

    fs::path docs = root.path() / "docs";
    write_file(docs / "notes.txt", "hello\n");
    vyr_e2e::AppProcess editor(
        VYR_EDITOR_PATH, root.path(),
        {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + weston.socket(), "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"});
    editor.connect();
    json started = eval(editor, "String(!!window.vyrWorkspace && window.vyrWorkspace.documents().length > 0)", "true");
    ASSERT_TRUE(started.value("ok", false)) << started.dump() << editor.log() << weston.log();

    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "open"}}).value("ok", false)) << editor.log();
    ASSERT_TRUE(editor.step({{"op", "respond"}, {"path", (docs / "notes.txt").string()}}).value("ok", false));
    json opened = eval(editor, "JSON.stringify(window.vyrWorkspace.documents().map(d => d.name + '=' + d.text))",
                       "notes.txt=hello\\n");
    ASSERT_TRUE(opened.value("ok", false)) << opened.dump() << editor.log();
    ASSERT_TRUE(
        eval(editor, "(window.vyrWorkspace.edit('edited on wayland\\n'), 'edited')", "edited").value("ok", false));
    ASSERT_TRUE(editor.step({{"op", "menu"}, {"key", "save"}}).value("ok", false));
    json saved =
        eval(editor, "String(window.vyrWorkspace.documents().find(d => d.name === 'notes.txt')?.dirty)", "false");
    ASSERT_TRUE(saved.value("ok", false)) << saved.dump() << editor.log();
    EXPECT_EQ(read_file(docs / "notes.txt"), "edited on wayland\n");

    editor.send_once({{"op", "close_window"}});
    EXPECT_EQ(editor.wait_exit(std::chrono::seconds(30)), 0) << editor.log();
    // Without a seat the compositor's input methods are left out, and the log says so.
    EXPECT_EQ(editor.log().find("the Wayland compositor has no seat") != std::string::npos, compositor.seatless)
        << editor.log();
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandE2E,
                         ::testing::Values(Compositor{"Headless", "headless-backend.so", false, true},
                                           Compositor{"X11OnXvfb", "x11-backend.so", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
