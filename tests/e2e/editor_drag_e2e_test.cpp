// Things dragged onto the editor from another program, as a person drags them:
// a second process starts a real drag and the mouse is moved by XTest over a
// private X server, so the drag goes through the window system's drag protocol.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor_process.hpp"
#include "tests/support/process_testing.hpp"
#include "x_server.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vyr::process::testing::write_file;
using vyr_e2e::Editor;
using vyr_e2e::page_says;

// The drag source program, started on the test's display; it prints "ready" once shown.
class DragSource {
public:
    DragSource(const std::string& display, std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        args.insert(args.begin(), VYR_DRAG_SOURCE_PATH);
        std::vector<std::string> env{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        auto argv = vyr_e2e::c_strings(args);
        auto envp = vyr_e2e::c_strings(env);
        if (posix_spawn(&pid_, VYR_DRAG_SOURCE_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~DragSource() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // Waits for a line that starts with `word`; answers the whole line, or empty when none came.
    std::string wait_for(const std::string& word, int seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line.rfind(word, 0) == 0) return line;
            }
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1) continue;
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return {};
            pending_.append(buffer, static_cast<size_t>(n));
        }
        return {};
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

const std::string kDocuments = "JSON.stringify(window.vyrWorkspace.documents().map(d => [d.name, d.path, d.text]))";

double page_number(Editor& editor, const std::string& script) {
    const std::regex result(R"re(result "([-0-9.e+]+)")re");
    for (int i = 0; i < 200; ++i) {
        // clang-format off
        json reply = editor.send_once({{"op", "web_eval"}, {"id", "editor"}, {"script", "String(" + script + ")"},
                                       {"contains", "\x01"}, {"timeout_secs", 0.2}});
        // clang-format on
        std::smatch m;
        const std::string error = reply.is_object() ? reply.value("error", "") : "";
        if (std::regex_search(error, m, result)) return std::stod(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nan("");
}

// The screen point of the text area's first line.
std::optional<std::pair<int, int>> text_area(vyr_e2e::XClient& x, Editor& editor) {
    const std::string rect = "document.querySelector('.cm-content').getBoundingClientRect()";
    const double cx = page_number(editor, "(r => r.left + r.width / 2)(" + rect + ")");
    const double cy = page_number(editor, "(r => r.top + 10)(" + rect + ")");
    const double inner = page_number(editor, "window.innerHeight");
    if (!(cx >= 0) || !(cy >= 0) || !(inner > 0)) return std::nullopt;
    for (const auto& w : x.windows_of(editor.pid()))
        if (!w.override_redirect && w.transient_for == 0)
            return std::pair{w.x + static_cast<int>(cx),
                             w.y + (w.height - static_cast<int>(inner)) + static_cast<int>(cy)};
    return std::nullopt;
}

struct DragCase {
    const char* name;
    std::vector<std::string> source;  // the other program's arguments; "{docs}/" stands for the test's folder
    std::string script;               // what the page is then asked
    std::string expect;               // and what its answer holds
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

std::string in_docs(std::string text, const fs::path& docs) {
    const std::string mark = "{docs}/";
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), docs.string() + "/");
    return text;
}

const std::string kNoticeLines =
    "JSON.stringify([...document.querySelectorAll('.vyr-notice:not([hidden]) .vyr-notice-line')].map(e => "
    "e.textContent))";
const std::string kOpenError = "Couldn’t open this file. Choose UTF-8 text up to 32 MiB.";

class EditorDrag : public ::testing::TestWithParam<DragCase> {};

// What a person drags onto the text from another program is taken as dropped
// there: files open in tabs of their own with their text, a folder is named as
// one, words go into the text; the editor stays up throughout.
TEST_P(EditorDrag, ADragFromAnotherProgramIsTaken) {
    const DragCase& c = GetParam();
    vyr_e2e::EditorOnX on;
    const fs::path docs = on.root.path() / "docs";
    write_file(docs / "dragged.md", "# dragged\n");
    write_file(docs / "second.txt", "second file\n");
    fs::create_directories(docs / "afolder");
    ASSERT_TRUE(on.show());
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;
    auto target = text_area(x, editor);
    ASSERT_TRUE(target);

    std::vector<std::string> args;
    for (const std::string& arg : c.source) args.push_back(in_docs(arg, docs));
    DragSource source(on.server.display(), args);
    ASSERT_FALSE(source.wait_for("ready").empty()) << "the drag source did not start";
    x.drag(60, 60, target->first, target->second);
    EXPECT_FALSE(source.wait_for("done").empty()) << "the drag did not end";

    EXPECT_TRUE(page_says(editor, c.script, in_docs(c.expect, docs)));
    EXPECT_FALSE(editor.wait_exit(std::chrono::seconds(1))) << "the editor ended after the drag\n" << editor.log();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorDrag,
    ::testing::Values(
        DragCase{
            "AFile", {"files", "{docs}/dragged.md"}, kDocuments, R"(["dragged.md","{docs}/dragged.md","# dragged\n"])"},
        DragCase{
            "TwoFiles",
            {"files", "{docs}/dragged.md", "{docs}/second.txt"},
            kDocuments,
            R"(["dragged.md","{docs}/dragged.md","# dragged\n"],["second.txt","{docs}/second.txt","second file\n"])"},
        DragCase{"AFolder", {"files", "{docs}/afolder"}, kNoticeLines, kOpenError + " afolder: a folder, not a file"},
        DragCase{"Text", {"text", "carried words"}, kDocuments, "carried words"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that goes away the moment its drag ends takes the dropped data with
// it: nothing opens, and the editor stays up and goes on taking drops.
TEST(EditorDragSource, ASourceGoneBeforeTheDropIsReadOpensNothing) {
    vyr_e2e::EditorOnX on;
    const fs::path docs = on.root.path() / "docs";
    write_file(docs / "dragged.md", "# dragged\n");
    write_file(docs / "second.txt", "second file\n");
    ASSERT_TRUE(on.show());
    Editor& editor = on.editor();
    vyr_e2e::XClient& x = on.x;
    auto target = text_area(x, editor);
    ASSERT_TRUE(target);
    {
        DragSource gone(on.server.display(), {"--quit", "files", (docs / "dragged.md").string()});
        ASSERT_FALSE(gone.wait_for("ready").empty()) << "the drag source did not start";
        x.drag(60, 60, target->first, target->second);
        EXPECT_FALSE(gone.wait_for("done").empty()) << "the drag did not end";
    }
    // A later drag from a program that stays opens its file; the first one's never came.
    DragSource staying(on.server.display(), {"files", (docs / "second.txt").string()});
    ASSERT_FALSE(staying.wait_for("ready").empty()) << "the drag source did not start";
    x.drag(60, 60, target->first, target->second);
    EXPECT_FALSE(staying.wait_for("done").empty()) << "the drag did not end";
    ASSERT_TRUE(page_says(editor, kDocuments, "second.txt"));
    EXPECT_TRUE(
        page_says(editor, "String(window.vyrWorkspace.documents().some(d => d.name === 'dragged.md'))", "false"));
    EXPECT_FALSE(editor.wait_exit(std::chrono::seconds(1))) << "the editor ended after the drag\n" << editor.log();
}

}  // namespace
