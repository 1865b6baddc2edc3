#pragma once
// The UI task executor: asynchronous work of the UI thread as pollable tasks.
//
// A task is polled at once when spawned and again each time its waker fires. A
// wake never polls directly: it posts the task's id through the main poster, so
// wakes from any thread end as polls on the UI thread in posting order.
//
// Tasks are usually coroutines:
//
//   vyr::core::Task<void> save() {
//       auto bytes = co_await read_job;          // anything with poll(waker)
//       co_await vyr::core::UiTimer(800);
//       co_await other_task();                   // a nested Task<T>
//   }
//   vyr::core::spawn_on_ui(save());

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vyr::core {

using TaskId = std::uint64_t;

enum class Poll : std::uint8_t { Ready, Pending };

// Carries only the task's id: cloning allocates nothing, and it may outlive its task.
class Waker {
public:
    constexpr explicit Waker(TaskId id = 0) noexcept : id_(id) {}
    TaskId id() const noexcept { return id_; }
    Waker clone() const noexcept { return *this; }
    // Posts the id to the UI thread (any thread may call it).
    void wake() const;
    // For futures that take a plain callback as their waker.
    operator std::function<void()>() const {
        return [id = id_] { Waker(id).wake(); };
    }

private:
    TaskId id_;
};

// A pollable unit of work; dropping it (its destructor) is the task's drop.
class UiTask {
public:
    virtual ~UiTask() = default;
    virtual Poll poll(const Waker& waker) = 0;
};

template <class T>
class Task;

// Starts a task: polls it at once and answers its id; 0 (and the task dropped at
// once) after shutdown.
TaskId spawn_on_ui(std::unique_ptr<UiTask> task);
TaskId spawn_on_ui(Task<void> task);

void task_poll(TaskId id);
void task_cancel(TaskId id);
bool task_is_done(TaskId id);
// Drops every remaining task and refuses further work; a second call does nothing.
void tasks_shutdown();

// The waker of the task being polled on this thread (a null waker outside a poll).
const Waker& current_waker() noexcept;

// For tests: a fresh executor on this thread (ids start again at 1).
void tasks_reset_for_tests();

// ---- futures ---------------------------------------------------------------------

// A future is anything with poll(waker) answering std::optional<T> (ready when it
// holds a value) or bool (ready when true, no value).
template <class F>
concept OptionalFuture = requires(F& f, const Waker& w) {
    {f.poll(w)};
    requires requires { typename decltype(f.poll(w))::value_type; };
};
template <class F>
concept BoolFuture = requires(F& f, const Waker& w) {
    { f.poll(w) } -> std::same_as<bool>;
};

// The one-shot delay tasks await: it completes on the UI thread `ms` milliseconds
// after its first pending poll.
class UiTimer {
public:
    explicit UiTimer(std::uint32_t ms);
    bool poll(const Waker& waker);

private:
    struct Shared {
        std::mutex mutex;
        std::optional<Waker> waker;
        bool done = false;
    };
    static void complete(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
    std::uint32_t ms_;
    bool registered_ = false;
};

// ---- coroutines ------------------------------------------------------------------

namespace detail {

// What a suspended coroutine chain waits on: re-polled before the chain resumes.
struct PendingPoll {
    virtual bool repoll(const Waker& waker) = 0;

protected:
    ~PendingPoll() = default;
};

// The state of one spawned coroutine chain.
struct ChainState {
    std::coroutine_handle<> leaf;    // the innermost suspended coroutine
    PendingPoll* pending = nullptr;  // what the leaf awaits
};

ChainState*& current_chain() noexcept;

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr failure;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            if (auto next = h.promise().continuation) return next;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    template <class F>
    requires OptionalFuture<F> || BoolFuture<F>
    auto await_transform(F&& future);
    template <class U>
    auto await_transform(Task<U>&& task);
};

template <class F>
struct FutureValue {
    using type = void;
};
template <OptionalFuture F>
struct FutureValue<F> {
    using type =
        typename std::remove_cvref_t<decltype(std::declval<F&>().poll(std::declval<const Waker&>()))>::value_type;
};

template <class F>
class PollAwaiter final : PendingPoll {
public:
    using Value = typename FutureValue<F>::type;

    explicit PollAwaiter(F& future) : future_(future) {}
    PollAwaiter(const PollAwaiter&) = delete;
    PollAwaiter& operator=(const PollAwaiter&) = delete;

    bool await_ready() { return try_poll(current_waker()); }
    void await_suspend(std::coroutine_handle<> h) noexcept {
        ChainState* chain = current_chain();
        chain->leaf = h;
        chain->pending = this;
    }
    Value await_resume() {
        if constexpr (!std::is_void_v<Value>) return std::move(*result_);
    }
    bool repoll(const Waker& waker) override { return try_poll(waker); }

private:
    struct NoValue {};
    using Slot = std::conditional_t<std::is_void_v<Value>, NoValue,
                                    std::optional<std::conditional_t<std::is_void_v<Value>, int, Value>>>;

    bool try_poll(const Waker& waker) {
        if constexpr (std::is_void_v<Value>) {
            return future_.poll(waker);
        } else {
            auto ready = future_.poll(waker);
            if (!ready) return false;
            result_.emplace(std::move(*ready));
            return true;
        }
    }

    F& future_;
    [[no_unique_address]] Slot result_;
};

}  // namespace detail

namespace detail {

// Owns a coroutine frame: destroying the task destroys the frame and every
// frame it awaits.
template <class Promise>
class TaskFrame {
public:
    TaskFrame(TaskFrame&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    TaskFrame& operator=(TaskFrame&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~TaskFrame() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<Promise> handle() const noexcept { return handle_; }

protected:
    explicit TaskFrame(std::coroutine_handle<Promise> h) noexcept : handle_(h) {}
    void rethrow_failure() const {
        if (auto f = handle_.promise().failure) std::rethrow_exception(f);
    }
    std::coroutine_handle<Promise> handle_;
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

struct VoidPromise : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task : public detail::TaskFrame<detail::ValuePromise<T>> {
public:
    using promise_type = detail::ValuePromise<T>;
    T take_result() {
        this->rethrow_failure();
        return std::move(*this->handle_.promise().value);
    }

private:
    friend promise_type;
    using detail::TaskFrame<promise_type>::TaskFrame;
};

template <>
class [[nodiscard]] Task<void> : public detail::TaskFrame<detail::VoidPromise> {
public:
    using promise_type = detail::VoidPromise;
    void take_result() { rethrow_failure(); }

private:
    friend promise_type;
    using detail::TaskFrame<promise_type>::TaskFrame;
};

namespace detail {

template <class T>
Task<T> ValuePromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<ValuePromise<T>>::from_promise(*this));
}

inline Task<void> VoidPromise::get_return_object() {
    return Task<void>(std::coroutine_handle<VoidPromise>::from_promise(*this));
}

}  // namespace detail

namespace detail {

template <class U>
struct TaskAwaiter {
    Task<U> task;
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> outer) noexcept {
        task.handle().promise().continuation = outer;
        return task.handle();
    }
    U await_resume() { return task.take_result(); }
};

template <class F>
requires OptionalFuture<F> || BoolFuture<F>
auto PromiseBase::await_transform(F&& future) { return PollAwaiter<std::remove_reference_t<F>>(future); }

template <class U>
auto PromiseBase::await_transform(Task<U>&& task) {
    return TaskAwaiter<U>{std::move(task)};
}

}  // namespace detail

}  // namespace vyr::core
