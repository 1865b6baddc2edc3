// One application object for the whole process, made as the native layer makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWebEngineUrlScheme>

#include <cstdio>
#include <cstdlib>

#include "engine_harness.hpp"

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
    const int result = RUN_ALL_TESTS();
    // The engine cannot be shut down and started again; end without tearing it down.
    cache.remove();
    std::fflush(nullptr);
    std::_Exit(result);
}
