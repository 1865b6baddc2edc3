// The post queue: work from any thread runs on the UI thread, in the order it
// was posted; work posted before the first main window waits for it. Nothing is
// dropped while the application runs.

#include <QApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "shell.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

struct PostState {
    std::mutex mutex;
    bool open = false;  // a main window has existed
    std::deque<std::function<void()>> pending;
    QObject* receiver = nullptr;  // lives on the UI thread for the whole process
};

PostState& state() {
    static PostState* value = new PostState;  // never destroyed: posts may race exit
    return *value;
}

void run_contained(const std::function<void()>& task) noexcept {
    try {
        task();
    } catch (...) {
        // Posted work owns its failures; the loop goes on.
    }
}

// Sends one task to the receiver; the caller holds the mutex.
void send_locked(PostState& s, std::function<void()> task) {
    if (s.receiver == nullptr ||
        !QMetaObject::invokeMethod(
            s.receiver, [task = std::move(task)] { run_contained(task); }, Qt::QueuedConnection)) {
        diagnostic_text("a post was dropped: the UI thread no longer runs");
    }
}

using Clock = std::chrono::steady_clock;

// Arms a timer on the UI thread and re-arms it until the deadline has passed,
// so a timer that fires early never runs the work early.
void arm_timer(Clock::time_point deadline, std::function<void()> task) {
    auto* timer = new QTimer(state().receiver);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, task = std::move(task)] {
        auto now = Clock::now();
        if (now < deadline) {
            auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
            auto ms = remaining / 1'000'000 + (remaining % 1'000'000 != 0 ? 1 : 0);
            timer->start(static_cast<int>(ms));
            return;
        }
        timer->deleteLater();
        run_contained(task);
    });
    auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    long long ms = remaining <= 0 ? 0 : remaining / 1'000'000 + (remaining % 1'000'000 != 0 ? 1 : 0);
    timer->start(static_cast<int>(ms > INT32_MAX ? INT32_MAX : ms));
}

}  // namespace

void create_post_receiver() {
    PostState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.receiver == nullptr) s.receiver = new QObject;
}

void post_task(std::function<void()> task) {
    PostState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.open) {
        s.pending.push_back(std::move(task));
        return;
    }
    send_locked(s, std::move(task));
}

void post_task_delayed(uint32_t delay_ms, std::function<void()> task) {
    auto deadline = Clock::now() + std::chrono::milliseconds(delay_ms);
    post_task([deadline, task = std::move(task)]() mutable { arm_timer(deadline, std::move(task)); });
}

void open_post_queue() {
    PostState& s = state();
    std::lock_guard lock(s.mutex);
    s.open = true;
    while (!s.pending.empty()) {
        send_locked(s, std::move(s.pending.front()));
        s.pending.pop_front();
    }
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_post(VyrPostFn fn, void* data) {
    entry_guard([&] {
        if (fn == nullptr) return;
        post_task([fn, data] { fn(data); });
    });
}

extern "C" void vyr_xaml_post_delayed(uint32_t delay_ms, VyrPostFn fn, void* data) {
    entry_guard([&] {
        if (fn == nullptr) return;
        post_task_delayed(delay_ms, [fn, data] { fn(data); });
    });
}

// Nothing to make: the post receiver lives for the whole process, so work posted
// after the main window is gone runs whether or not this was called (the README
// says so). Dropping that work silently, as happens without a shell window
// elsewhere, would lose it.
extern "C" void vyr_xaml_set_keep_shell(int32_t) {}
