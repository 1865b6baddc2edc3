#include "vyr/core/runtime/task.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "vyr/process/borrow.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::core {

namespace {

struct Executor {
    std::unordered_map<TaskId, std::unique_ptr<UiTask>> tasks;  // empty entry: being polled
    std::vector<TaskId> woken;
    TaskId next_id = 1;
    bool shutdown = false;
};

// Destroyed with the thread; the flag outlives it because it is trivially destructible.
thread_local bool executor_gone = false;

struct ExecutorCell {
    vyr::process::BorrowCell<Executor> cell{"the UI task executor"};
    ~ExecutorCell() { executor_gone = true; }
};
thread_local ExecutorCell executor_cell;

thread_local const Waker* polling_waker = nullptr;
const Waker kNullWaker{};

template <class F>
decltype(auto) with_executor(F&& f) {
    return executor_cell.cell.with(std::forward<F>(f));
}

bool executor_closed() {
    return executor_gone || with_executor([](Executor& e) { return e.shutdown; });
}

void remove_woken(Executor& e, TaskId id) { std::erase(e.woken, id); }

// Runs a coroutine chain: re-polls what it waits on, then resumes its innermost coroutine.
class CoroutineTask final : public UiTask {
public:
    explicit CoroutineTask(Task<void> task) : task_(std::move(task)) { chain_.leaf = task_.handle(); }

    Poll poll(const Waker& waker) override {
        if (chain_.pending) {
            if (!chain_.pending->repoll(waker)) return Poll::Pending;
            chain_.pending = nullptr;
        }
        detail::ChainState* saved = std::exchange(detail::current_chain(), &chain_);
        struct Restore {
            detail::ChainState* saved;
            ~Restore() { detail::current_chain() = saved; }
        } restore{saved};
        chain_.leaf.resume();
        if (!task_.handle().done()) return Poll::Pending;
        task_.take_result();
        return Poll::Ready;
    }

private:
    Task<void> task_;
    detail::ChainState chain_;
};

}  // namespace

namespace detail {
ChainState*& current_chain() noexcept {
    thread_local ChainState* chain = nullptr;
    return chain;
}
}  // namespace detail

const Waker& current_waker() noexcept { return polling_waker ? *polling_waker : kNullWaker; }

void Waker::wake() const {
    TaskId id = id_;
    vyr::reactive::post_to_main([id] { task_poll(id); });
}

TaskId spawn_on_ui(std::unique_ptr<UiTask> task) {
    if (executor_closed()) return 0;  // the task drops here
    TaskId id = with_executor([&](Executor& e) {
        TaskId id = e.next_id++;
        e.tasks.emplace(id, std::move(task));
        return id;
    });
    task_poll(id);
    return id;
}

TaskId spawn_on_ui(Task<void> task) { return spawn_on_ui(std::make_unique<CoroutineTask>(std::move(task))); }

void task_poll(TaskId id) {
    if (executor_closed()) return;
    std::unique_ptr<UiTask> task = with_executor([&](Executor& e) -> std::unique_ptr<UiTask> {
        auto it = e.tasks.find(id);
        if (it == e.tasks.end()) return nullptr;
        if (!it->second) e.woken.push_back(id);  // being polled further up: poll again there
        return std::move(it->second);
    });
    if (!task) return;

    Waker waker(id);
    const Waker* saved = std::exchange(polling_waker, &waker);
    struct Restore {
        const Waker* saved;
        ~Restore() { polling_waker = saved; }
    } restore{saved};

    for (;;) {
        Poll outcome;
        try {
            outcome = task->poll(waker);
        } catch (...) {
            // A failed task is gone: its entry and wakes go with it, so its id reads as done.
            if (!executor_gone) {
                with_executor([&](Executor& e) {
                    e.tasks.erase(id);
                    remove_woken(e, id);
                });
            }
            vyr::process::log_warn("vyr_core::present", "UI task {} failed while being polled and was removed: {}", id,
                                   vyr::process::panic_message(std::current_exception()));
            throw;
        }
        if (outcome == Poll::Ready) {
            std::unique_ptr<UiTask> left = with_executor([&](Executor& e) {
                std::unique_ptr<UiTask> held;
                if (auto it = e.tasks.find(id); it != e.tasks.end()) {
                    held = std::move(it->second);
                    e.tasks.erase(it);
                }
                remove_woken(e, id);
                return held;
            });
            return;  // `left` and the finished task drop here, outside any borrow
        }
        bool again = with_executor([&](Executor& e) {
            bool found = std::find(e.woken.begin(), e.woken.end(), id) != e.woken.end();
            remove_woken(e, id);
            return found;
        });
        if (again) continue;
        std::unique_ptr<UiTask> replaced = with_executor([&](Executor& e) -> std::unique_ptr<UiTask> {
            auto it = e.tasks.find(id);
            if (it == e.tasks.end()) return std::move(task);  // cancelled during its own poll
            std::unique_ptr<UiTask> old = std::move(it->second);
            it->second = std::move(task);
            return old;
        });
        return;
    }
}

void task_cancel(TaskId id) {
    if (executor_gone) return;
    std::unique_ptr<UiTask> dropped = with_executor([&](Executor& e) -> std::unique_ptr<UiTask> {
        auto it = e.tasks.find(id);
        if (it == e.tasks.end()) return nullptr;
        std::unique_ptr<UiTask> held = std::move(it->second);
        e.tasks.erase(it);
        return held;
    });
}

bool task_is_done(TaskId id) {
    if (executor_gone) return true;
    return with_executor([&](Executor& e) { return e.shutdown || !e.tasks.contains(id); });
}

void tasks_shutdown() {
    if (executor_gone) return;
    std::unordered_map<TaskId, std::unique_ptr<UiTask>> taken;
    bool first = with_executor([&](Executor& e) {
        if (std::exchange(e.shutdown, true)) return false;
        taken = std::exchange(e.tasks, {});
        e.woken.clear();
        return true;
    });
    if (!first) return;
    // Dropping a task cannot fail: its destructor is noexcept.
    taken.clear();
}

void tasks_reset_for_tests() {
    std::unordered_map<TaskId, std::unique_ptr<UiTask>> old;
    with_executor([&](Executor& e) {
        old = std::exchange(e.tasks, {});
        e = Executor{};
    });
}

UiTimer::UiTimer(std::uint32_t ms) : shared_(std::make_shared<Shared>()), ms_(ms) {}

bool UiTimer::poll(const Waker& waker) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->done) return true;
        shared_->waker = waker.clone();
    }
    // Armed once, counted from the first pending poll.
    if (!std::exchange(registered_, true)) {
        vyr::reactive::post_delayed_core(ms_, [shared = shared_] { complete(shared); });
    }
    return false;
}

void UiTimer::complete(const std::shared_ptr<Shared>& shared) {
    std::optional<Waker> waker;
    {
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        waker = std::exchange(shared->waker, std::nullopt);
    }
    if (waker) waker->wake();
}

}  // namespace vyr::core
