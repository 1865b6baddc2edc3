#pragma once
// A UI thread for tests: the test posters, a fresh executor and eval registry,
// and a command sink that records what the piece sends to its native view.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "vyr/core/runtime/task.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/test_poster.hpp"
#include "vyr/webview/eval.hpp"
#include "vyr/webview/state.hpp"

namespace webview_test {

struct Sent {
    vyr::webview::ViewNode view;
    vyr::webview::WebCommand command;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        poster_ = &vyr::reactive::testing::TestPoster::install();
        poster_->run_pending();
        vyr::core::tasks_reset_for_tests();
        vyr::webview::eval_reset_for_tests();
        owner_ = vyr::reactive::reactive_create_root_owner();
        vyr::reactive::reactive_with_owner(owner_, [&] { state_ = vyr::webview::webview_state_new(); });
        vyr::webview::webview_set_command_sink([this](vyr::webview::ViewNode v, vyr::webview::WebCommand c) {
            sent_.push_back({v, std::move(c)});
        });
    }
    void TearDown() override {
        vyr::webview::webview_set_command_sink(nullptr);
        vyr::core::tasks_reset_for_tests();
        vyr::reactive::reactive_dispose_owner(owner_);
        // Timers of finished tests must not fire into the next one.
        while (poster_->delayed_count() > 0) poster_->fire_delayed(0);
        poster_->run_pending();
    }

    void mount(vyr::webview::ViewNode v = {3, 1}) { state_.node.set(v); }

    // Runs posted jobs and zero-delay timers until nothing is left.
    void run() {
        for (int round = 0; round < 10000; ++round) {
            bool any = poster_->run_pending() > 0;
            for (std::size_t i = 0; i < poster_->delayed_count();) {
                if (poster_->delayed_ms(i) == 0) {
                    poster_->fire_delayed(i);
                    any = true;
                } else {
                    ++i;
                }
            }
            if (!any) return;
        }
        FAIL() << "the UI loop never settled";
    }
    // Fires the waiting timers of that delay.
    void fire(std::uint32_t ms) {
        for (std::size_t i = 0; i < poster_->delayed_count();) {
            if (poster_->delayed_ms(i) == ms) poster_->fire_delayed(i);
            else ++i;
        }
        run();
    }

    // Eval commands sent since the last take.
    std::vector<vyr::webview::cmd::Eval> take_evals() {
        std::vector<vyr::webview::cmd::Eval> out;
        std::vector<Sent> rest;
        for (auto& s : sent_) {
            if (auto* e = std::get_if<vyr::webview::cmd::Eval>(&s.command)) out.push_back(std::move(*e));
            else rest.push_back(std::move(s));
        }
        sent_ = std::move(rest);
        return out;
    }

    vyr::reactive::testing::TestPoster* poster_ = nullptr;
    vyr::reactive::OwnerKey owner_{};
    vyr::webview::WebViewState state_{};
    std::vector<Sent> sent_;
};

// Spawns the awaiting of a Task<T> and stores its result.
template <class T>
vyr::core::Task<void> store_into(vyr::core::Task<T> task, std::optional<T>* out) {
    *out = co_await std::move(task);
}
template <class F>
vyr::core::Task<void> await_into(F future, std::optional<typename vyr::core::detail::FutureValue<F>::type>* out) {
    *out = co_await future;
}

}  // namespace webview_test
