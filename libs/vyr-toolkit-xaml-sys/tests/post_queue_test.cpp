// Start of the main window, the post queue, delayed posts and the loop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "native_handle.hpp"
#include "tests/support/fresh_process.hpp"
#include "vyr/process/log_capture.hpp"
#include "shell_support.hpp"

using namespace shell_test;
using vyr::xaml::HostWindow;

namespace {

// Work handed to the queue from different threads is recorded as it runs, with its number and the
// thread it ran on, and the tests then compare order, thread and timing. A test starts the main
// window, posts record with a number packed into the data pointer, and turns the event loop until
// enough entries have arrived in the shared list. The loop tests let vyr_xaml_run do the turning
// and end it with a quit. The main window tests check sizes and handles and do not use the list.
struct Ran {
    int value;
    std::thread::id thread;
};

// Guards ran, which the posted callbacks fill while the waiting code asks for its size.
std::mutex ran_mutex;
std::vector<Ran> ran;

// The data is a number and not an address, so nothing is dereferenced or freed here.
void record(void* data) {
    std::lock_guard lock(ran_mutex);
    ran.push_back({static_cast<int>(reinterpret_cast<intptr_t>(data)), std::this_thread::get_id()});
}

void* as_data(int value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

std::size_t ran_count() {
    std::lock_guard lock(ran_mutex);
    return ran.size();
}

// Each test counts only its own posts.
class Posting : public testing::Test {
protected:
    // Entries left by an earlier test in the same process would otherwise be counted, and waits
    // for an exact count such as 800 would go wrong.
    void SetUp() override {
        std::lock_guard lock(ran_mutex);
        ran.clear();
    }
};
class PostQueue : public Posting {};
class MessageLoop : public Posting {};

// This list is not cleared between tests, so checks look at its last entry.
std::vector<std::pair<uint32_t, uint32_t>> content_sizes;
void on_content_size(uint32_t width, uint32_t height) { content_sizes.emplace_back(width, height); }

}  // namespace

TEST(MainWindow, OpensWithRootAndContentCanvasesAtTheAskedClientSize) {
    HostWindow* window = start_main(640, 480);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_EQ(window->windowTitle(), "Vyr");

    void* root = vyr_xaml_window_root(window);
    ASSERT_NE(root, nullptr);
    QWidget* content = vyr::xaml::handle_widget(root);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->objectName(), "vyr_content");
    EXPECT_EQ(content->parentWidget(), window->root);
    EXPECT_EQ(window->root->parentWidget(), window);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 640, 480));
    // Each call hands out a new handle of the same canvas.
    void* again = vyr_xaml_window_root(window);
    EXPECT_NE(again, root);
    EXPECT_EQ(vyr::xaml::handle_widget(again), content);

    double width = 0, height = 0;
    // A null window is answered with the size of the main window.
    vyr_xaml_window_get_size(nullptr, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // Setting the callback reports the current size at once, so the list has an entry before any
    // resize. The resize below is also reported without the loop being turned.
    vyr_xaml_set_content_size_callback(nullptr, on_content_size);
    ASSERT_FALSE(content_sizes.empty());
    EXPECT_EQ(content_sizes.back(), std::make_pair(640u, 480u));
    window->resize(700, 500);
    EXPECT_EQ(content_sizes.back(), std::make_pair(700u, 500u));
}

TEST(MainWindow, RootOfAnUnknownHandleIsNull) {
    // The address of a plain int serves as a handle that was never handed out.
    int not_a_window = 0;
    EXPECT_EQ(vyr_xaml_window_root(&not_a_window), nullptr);
    EXPECT_EQ(vyr_xaml_window_root(nullptr), nullptr);
}

// The queue opens with the first main window of the process: a fresh one.
TEST(PostQueueBeforeStart, PostsMadeBeforeTheWindowRunAfterStartInOrder) {
    vyr::process::testing::in_fresh_process([] {
        std::thread worker([] {
            for (int i = 1; i <= 3; ++i) vyr_xaml_post(record, as_data(i));
        });
        // Joining the worker before the next post fixes the order: 1 to 3 come from the worker, 4
        // from this thread, and 5 after the start.
        worker.join();
        vyr_xaml_post(record, as_data(4));

        HostWindow* window = start_main();
        ASSERT_NE(window, nullptr);
        // Nothing ran while the window started.
        EXPECT_EQ(ran_count(), 0u);
        vyr_xaml_post(record, as_data(5));

        ASSERT_TRUE(spin_until([] { return ran_count() == 5; }));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ran[static_cast<std::size_t>(i)].value, i + 1);
            EXPECT_EQ(ran[static_cast<std::size_t>(i)].thread, std::this_thread::get_id());
        }
    });
}

TEST_F(PostQueue, PostsFromManyThreadsRunOnTheUiThreadInEachThreadsOrder) {
    ASSERT_NE(start_main(), nullptr);
    constexpr int threads = 4, per_thread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // The number carries both thread and position: 3199 is post 199 of thread 3.
            // per_thread must stay below 1000, or the numbers of two threads would overlap.
            for (int i = 0; i < per_thread; ++i) vyr_xaml_post(record, as_data(t * 1000 + i));
        });
    }
    for (auto& worker : workers) worker.join();
    ASSERT_TRUE(spin_until([] { return ran_count() == threads * per_thread; }));
    // Starting at -1 makes 0 the first position expected of each thread. Threads may interleave
    // freely, but a lost, repeated or swapped post breaks the run of one thread.
    std::vector<int> last(threads, -1);
    for (const Ran& r : ran) {
        EXPECT_EQ(r.thread, std::this_thread::get_id());
        int t = r.value / 1000, i = r.value % 1000;
        EXPECT_EQ(i, last[static_cast<std::size_t>(t)] + 1) << "thread " << t;
        last[static_cast<std::size_t>(t)] = i;
    }
}

TEST_F(PostQueue, DelayedPostsRunNoEarlierThanAsked) {
    ASSERT_NE(start_main(), nullptr);
    using Clock = std::chrono::steady_clock;
    struct Case {
        uint32_t delay_ms;
        int id;
    };
    const Case cases[] = {{0, 1}, {25, 2}, {120, 3}, {400, 4}};
    // The time is taken before the posting thread starts, so the measured span can only be longer
    // than the real delay and the lower bound stays valid.
    std::vector<Clock::time_point> posted;
    for (const Case& c : cases) {
        posted.push_back(Clock::now());
        std::thread([c] { vyr_xaml_post_delayed(c.delay_ms, record, as_data(c.id)); }).join();
    }
    // Indexed by the ids 1 to 4, so slot 0 is unused and case i is found at i + 1.
    std::vector<Clock::time_point> when(5);
    std::size_t seen = 0;
    ASSERT_TRUE(spin_until([&] {
        // The lock is held for the whole check, so the size is read directly: ran_count would lock
        // the same mutex again on this thread.
        std::lock_guard lock(ran_mutex);
        for (; seen < ran.size(); ++seen) when[static_cast<std::size_t>(ran[seen].value)] = Clock::now();
        return ran.size() == 4;
    }));
    for (std::size_t i = 0; i < 4; ++i) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(when[i + 1] - posted[i]).count();
        EXPECT_GE(elapsed, cases[i].delay_ms) << "delay " << cases[i].delay_ms;
    }
    // Order of deadlines, not of posting, decides.
    EXPECT_EQ(ran.back().value, 4);
}

TEST_F(PostQueue, PostsStillRunAfterTheMainWindowIsTornDown) {
    ASSERT_NE(start_main(), nullptr);
    // The queue must outlive the window, for an immediate post from another thread as well as for
    // a delayed one.
    vyr_xaml_destroy_main_window();
    EXPECT_EQ(vyr::xaml::main_window(), nullptr);
    std::thread([] { vyr_xaml_post(record, as_data(9)); }).join();
    vyr_xaml_post_delayed(10, record, as_data(10));
    ASSERT_TRUE(spin_until([] { return ran_count() == 2; }));
    EXPECT_EQ(ran[0].value, 9);
    EXPECT_EQ(ran[1].value, 10);
    // A second teardown finds nothing to do.
    vyr_xaml_destroy_main_window();
}

namespace {
void quit_now(void*) { vyr_xaml_quit(); }
}  // namespace

TEST_F(MessageLoop, RunReturnsWhenQuitIsCalledFromPostedWork) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    vyr_xaml_post(record, as_data(1));
    // The quit comes 30 ms after the immediate post, so the loop has time to run record first.
    // quit_now adds no entry, which leaves a count of 1.
    vyr_xaml_post_delayed(30, quit_now, nullptr);
    vyr_xaml_run(window);
    EXPECT_EQ(ran_count(), 1u);
}

TEST_F(MessageLoop, QuitBeforeRunMakesRunReturnAtOnce) {
    HostWindow* window = start_main();
    ASSERT_NE(window, nullptr);
    // The quit has to be remembered until run is entered, as nothing else here would end the loop.
    vyr_xaml_quit();
    QElapsedTimer clock;
    clock.start();
    vyr_xaml_run(window);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(MessageLoop, FailingPostedWorkDoesNotStopTheLoop) {
    ASSERT_NE(start_main(), nullptr);
    // The throwing task is queued first and records nothing, so the single entry with 2 proves
    // that the loop went on past the exception.
    vyr::xaml::post_task([] { throw std::runtime_error("broken task"); });
    vyr_xaml_post(record, as_data(2));
    ASSERT_TRUE(spin_until([] { return ran_count() == 1; }));
    EXPECT_EQ(ran[0].value, 2);
}
