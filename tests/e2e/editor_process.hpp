#pragma once
// The built editor under test: started with private folders, driven over the
// automation protocol, and a second start of it.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "tests/support/process_testing.hpp"

namespace vyr_e2e {

// Runs a second editor of the same application in `cwd` with `args` and answers its exit status.
inline std::optional<int> run_second_instance(const fs::path& root, const std::string& app_id, const fs::path& cwd,
                                              std::vector<std::string> args) {
    std::vector<std::string> env = app_environment(root, app_id);
    args.insert(args.begin(), VYR_EDITOR_PATH);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    auto argv = c_strings(args);
    auto envp = c_strings(env);
    int rc = posix_spawn(&pid, VYR_EDITOR_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

class Editor : public vyr_e2e::AppProcess {
public:
    explicit Editor(const fs::path& root, std::vector<std::string> extra_env = {}, std::vector<std::string> args = {},
                    const fs::path& cwd = {})
        : AppProcess(VYR_EDITOR_PATH, root, std::move(extra_env), std::move(args), cwd) {}
};

// Whether `script` evaluates to `expect` in the page; a failure shows the reply and the editor's log.
inline ::testing::AssertionResult page_says(Editor& editor, const std::string& script, const std::string& expect) {
    json reply = eval(editor, script, expect);
    if (reply.is_object() && reply.value("ok", false)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << script << " → " << reply.dump() << "\n" << editor.log();
}

// Waits until the page has started its session (its first documents are there).
inline bool page_ready(Editor& editor) {
    json started = eval(editor, "String(!!window.vyrWorkspace && window.vyrWorkspace.documents().length > 0)", "true");
    return started.is_object() && started.value("ok", false);
}

// A new document from the menu, once the page shows it: the menu step answers
// before the page has acted on it, and what comes next must reach the new one.
inline ::testing::AssertionResult new_document(Editor& editor) {
    if (!page_says(editor, "(window.__vyrBefore = window.vyrWorkspace.active(), 'marked')", "marked"))
        return ::testing::AssertionFailure() << "the page did not answer";
    if (!editor.step({{"op", "menu"}, {"key", "new_doc"}}).value("ok", false))
        return ::testing::AssertionFailure() << "the menu step failed";
    return page_says(editor,
                     "String(window.vyrWorkspace.active() !== window.__vyrBefore &&"
                     " window.vyrWorkspace.documents().find(d => d.id === window.vyrWorkspace.active())?.text === '')",
                     "true");
}

// The preferences store of the program started below `root` as `app_id`.
inline fs::path prefs_store(const fs::path& root, const std::string& app_id) {
    return root / "prefs" / (app_id + ".store");
}

// The page keeps its recovery text with the host a moment after each change,
// later on a loaded machine: the editor is killed once that text in `store`
// holds every one of `stored`.
inline void crash_once_stored(Editor& editor, const fs::path& store, const std::vector<std::string>& stored) {
    auto holds = [&] {
        const std::string text = vyr::process::testing::read_file(store);
        const auto at = text.find("editor.recovery.v1=");
        if (at == std::string::npos) return false;
        const std::string_view recovery = std::string_view(text).substr(at, text.find('\n', at) - at);
        return std::ranges::all_of(stored, [&](const std::string& s) { return recovery.find(s) != recovery.npos; });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(holds()) << "the recovery text never held what was expected:\n"
                         << vyr::process::testing::read_file(store);
    ::kill(editor.pid(), SIGKILL);
    editor.wait_exit(std::chrono::seconds(10));
}

}  // namespace vyr_e2e
