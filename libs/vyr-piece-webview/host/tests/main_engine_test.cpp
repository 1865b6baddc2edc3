// One application object for the whole process, made as the native layer makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QWebEngineUrlScheme>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine_harness.hpp"
#include "hosted_piece.hpp"
#include "piece_harness.hpp"
#include "vyr/webview/glue.hpp"

namespace {

// Every test starts from what the process had after its start: nothing
// recorded, the harness's own callbacks, and no view, dialog or piece left by
// an earlier test (a later test would take its loads for its own, or report
// to a piece that is gone).
class EngineTestReset final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { host_test::recorded() = {}; }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
        }
        auto& hosted = host_test::hosted_nodes();
        for (const auto& [node, view] : hosted.views) vyr::webview::xaml_view_free(view);
        hosted = {};
        const auto& live = host_test::handle_record().live;
        for (const void* handle : std::vector<const void*>(live.begin(), live.end()))
            vyr_webview_xaml_free(const_cast<void*>(handle));
        // The renderer glue puts its own callbacks back with the next view it makes.
        host_test::install_callbacks();
        vyr::webview::webview_callbacks_reset_for_tests();
        vyr_webview_xaml_set_notice_callbacks(nullptr, nullptr);
        vyr::webview::webview_set_command_sink(nullptr);
        host_test::current_piece() = nullptr;
        host_test::wait_for([] { return false; }, 50);
        host_test::recorded() = {};
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no engine (and may run without a display setting).
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Profiles keep their data below the cache folder: a fresh one per process.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QWebEngineUrlScheme scheme("vyr-resource");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* app = new QApplication(argc, argv);
    (void)app;
    host_test::install_callbacks();
    host_test::register_handle_record();
    ::testing::UnitTest::GetInstance()->listeners().Append(new EngineTestReset);
    const int result = RUN_ALL_TESTS();
    // The engine cannot be shut down and started again; end without tearing it down.
    cache.remove();
    std::fflush(nullptr);
    std::_Exit(result);
}
