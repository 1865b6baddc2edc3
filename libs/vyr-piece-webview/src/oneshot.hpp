#pragma once
// A one-shot cell between a sender and one waiting future, UI thread only. The
// sender closes the cell when it goes without sending.

#include <memory>
#include <optional>
#include <utility>

#include "vyr/core/runtime/task.hpp"

namespace vyr::webview::detail {

template <class T>
struct Shot {
    std::optional<T> value;
    bool closed = false;
    std::optional<vyr::core::Waker> waker;
    void wake() {
        auto w = std::exchange(waker, std::nullopt);
        if (w) w->wake();
    }
};

template <class T>
class ShotSender {
public:
    explicit ShotSender(std::shared_ptr<Shot<T>> shot) : shot_(std::move(shot)) {}
    ShotSender(ShotSender&& o) noexcept : shot_(std::move(o.shot_)) {}
    ShotSender& operator=(ShotSender&& o) noexcept {
        if (this != &o) {
            close();
            shot_ = std::move(o.shot_);
        }
        return *this;
    }
    ~ShotSender() { close(); }
    void send(T value) {
        if (!shot_) return;
        auto shot = std::move(shot_);
        shot->value = std::move(value);
        shot->wake();
    }

private:
    void close() {
        if (!shot_) return;
        auto shot = std::move(shot_);
        shot->closed = true;
        shot->wake();
    }
    std::shared_ptr<Shot<T>> shot_;
};

// Ready when a value came or the sender went.
template <class T>
struct ShotReceiver {
    std::shared_ptr<Shot<T>> shot;
    bool poll(const vyr::core::Waker& waker) {
        if (shot->value || shot->closed) return true;
        shot->waker = waker;
        return false;
    }
};

// Which of two futures finished first: the first (0) or the timer (1).
template <class A, class Timer = vyr::core::UiTimer>
struct RaceTimer {
    A& first;
    Timer& timer;
    std::optional<int> poll(const vyr::core::Waker& waker) {
        if (first.poll(waker)) return 0;
        if (timer.poll(waker)) return 1;
        return std::nullopt;
    }
};

}  // namespace vyr::webview::detail
