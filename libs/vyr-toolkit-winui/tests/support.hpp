#pragma once
// Shared pieces of the backend tests: a recording event sink and environment scopes.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vyr/winui/backend.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/xaml/fake.hpp"

namespace vyr::winui::test {

// Records every (key, event) pair the backend raises while it lives.
class SinkRecorder {
public:
    SinkRecorder() {
        install_event_sink(
            [this](NativeViewKey key, NativeEvent event) { events.emplace_back(key, std::move(event)); });
    }
    ~SinkRecorder() { install_event_sink(nullptr); }
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    std::vector<std::pair<NativeViewKey, NativeEvent>> events;
};

// Sets (or with none unsets) a variable and restores it afterwards.
class EnvScope {
public:
    EnvScope(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvScope() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A backend on the fake, with a main window made on request.
class BackendTest : public ::testing::Test {
protected:
    vyr::xaml::FakeScope scope;
    WinuiBackend backend;

    void make_main() {
        VyrXamlChrome chrome{};
        backend.main_window = vyr_xaml_window_new("main", 800, 600, 0, 0, &chrome);
        backend.main_root = vyr_xaml_window_root(backend.main_window);
        vyr::xaml::fake().clear_calls();
    }
};

}  // namespace vyr::winui::test
