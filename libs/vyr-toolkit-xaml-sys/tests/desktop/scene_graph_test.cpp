// The scene graph the layer chooses on a real X server: software where the GL is
// rasterised on the CPU (Xvfb's is Mesa's), unless the user named a backend.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>
#include <string>

#include "desktop_support.hpp"
#include "shell.hpp"

namespace {

// Starts the helper program as a process of its own, reads the scene graph and GL renderer it
// prints, and compares the choice with what software_scene_graph_wanted says for that renderer. A
// second run names a backend in its environment and must get the GPU scene graph.
struct Choice {
    std::string scene_graph, gl_renderer;
};

Choice run_helper(const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(VYR_SCENE_GRAPH_HELPER, {});
    // A helper that fails, runs past a minute or prints anything but two lines gives an empty
    // Choice.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 2) return {};
    return {lines[0].toStdString(), lines[1].toStdString()};
}

QProcessEnvironment desktop_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A backend set where the tests are run would count as the user's choice.
    environment.remove("QT_QUICK_BACKEND");
    environment.remove("QSG_RHI_BACKEND");
    environment.insert("DISPLAY", desktop_test::display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

}  // namespace

TEST(SceneGraph, SoftwareGlDrawsInSoftwareUnlessTheUserNamedABackend) {
    REQUIRE_DESKTOP_DISPLAY();
    const Choice chosen = run_helper(desktop_environment());
    ASSERT_FALSE(chosen.scene_graph.empty()) << "the helper did not start";
    // The helper's "none" becomes nullopt.
    const std::optional<std::string> renderer =
        chosen.gl_renderer == "none" ? std::nullopt : std::optional<std::string>(chosen.gl_renderer);
    EXPECT_EQ(chosen.scene_graph, vyr::xaml::software_scene_graph_wanted(renderer) ? "software" : "gpu")
        << "GL renderer: " << chosen.gl_renderer;

    QProcessEnvironment user_chose = desktop_environment();
    user_chose.insert("QSG_RHI_BACKEND", "opengl");
    EXPECT_EQ(run_helper(user_chose).scene_graph, "gpu");
}
