// Times the editor: process start until the workspace page has answered
// "start", beside a bare web engine view loading an empty page; launch until a
// small file is shown; opening a 32 MiB text file until the page holds it, beside
// the bare exchange harness streaming the same file (the floor); and saving it
// back; and many small files named on the command line at once, in milliseconds
// a file.
//
// It runs on the offscreen platform, or on the X display in DISPLAY when one is
// set (QT_QPA_PLATFORM, when set, wins); the first line says which. On a display
// both the editor and the bare view draw to real windows, and the figures include
// the drawing.
//
// Both spans hold the file's read, in one piece on either side.
// The floor and the open run in turns, three rounds; each round's ratio is taken
// within it, so load that comes and goes on a shared machine touches both sides
// alike. Printed are the medians of the rounds.
//
// Then one small file opened alone, beside the 256 ("many files ratio" is the
// batch's milliseconds a file over the one file's).
//
// Then, on a 20 MB file of ordinary lines, driven over the automation protocol
// like a person's keys: single characters typed into the text, from the key
// sent until the page's text changed, and page-downs until the view scrolled,
// in milliseconds a step (the page marks the changes on the wall clock the
// bench reads as it sends).
//
// Last, "open ratio" (the open over its floor) and "ratio" (bare engine start over
// the editor's).
//
// VYR_BENCH_EDITOR (and VYR_BENCH_EDITOR_LIBS, its library folder) time another
// build of the editor in the same run, to compare before and after a change.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "exchange_floor.hpp"
#include "files.hpp"
#include "vyr/process/atomic_file.hpp"

namespace {

// The child of the bare run: one view, an empty page, "ready" once loaded.
int bare_engine(int argc, char** argv) {
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1136, 756);
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
        std::fputs("ready\n", stderr);
        std::fflush(stderr);
        app.quit();
    });
    view.setHtml("<!DOCTYPE html><html><body></body></html>");
    view.show();
    return app.exec();
}

QProcessEnvironment child_environment(const QString& prefs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", env.contains("DISPLAY") ? "xcb" : "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("VYR_LOG", "debug");
    env.insert("VYR_PREFS_DIR", prefs);
    // An id of this run's own: an editor of another bench running meanwhile
    // would otherwise take this run's files as a second instance's.
    env.insert("VYR_APP_ID", QStringLiteral("org.vyr.editor-bench-%1").arg(::getpid()));
    return env;
}

struct Marks {
    std::optional<double> first, second;
};

// Runs a program until its stderr shows `first` (and `second` when given); milliseconds from the start.
Marks run_until(const QString& program, const QStringList& args, const QProcessEnvironment& env, const char* first,
                const char* second, int limit_ms = 120000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The marks come on stderr: wait on that channel, or each poll sleeps its full 50 ms.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    Marks marks;
    QByteArray seen;
    while (clock.elapsed() < limit_ms && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        if (!marks.first && seen.contains(first)) marks.first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (second && !marks.second && seen.contains(second))
            marks.second = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (marks.first && (!second || marks.second)) break;
    }
    process.kill();
    process.waitForFinished(5000);
    return marks;
}

void print(const char* what, const std::optional<double>& ms) {
    if (ms) std::printf("%s %.1f ms\n", what, *ms);
    else std::printf("%s not reached\n", what);
}

std::optional<double> span_of(const Marks& marks) {
    if (marks.first && marks.second) return *marks.second - *marks.first;
    return std::nullopt;
}

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

constexpr int kOpenRounds = 3;
// As many as one drop may bring.
constexpr int kManyFiles = 256;
// The typing and scrolling runs: rounds of steps on one 20 MB file.
constexpr std::size_t kLargeBytes = 20'000'000;
constexpr int kStepRounds = 3;
constexpr int kKeysPerRound = 30;
constexpr int kScrollsPerRound = 20;

using nlohmann::json;

// An editor started with the automation server on a free port, driven the way a
// client drives it: one JSON step a line, one reply a line.
class Driven {
public:
    Driven(const QString& program, const QStringList& args, QProcessEnvironment env)
        : token_(vyr::process::random_hex(32)) {
        env.insert("VYRSCRIPT_PORT", "0");
        env.insert("VYRSCRIPT_TOKEN", QString::fromStdString(token_));
        process_.setProcessEnvironment(env);
        process_.setReadChannel(QProcess::StandardError);
        process_.start(program, args);
    }
    ~Driven() {
        if (sock_ >= 0) ::close(sock_);
        process_.kill();
        process_.waitForFinished(5000);
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    // Waits until stderr has shown the server's port and `mark`, then connects.
    bool start(const char* mark, int limit_ms = 120000) {
        QElapsedTimer clock;
        clock.start();
        const std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
        int port = 0;
        while (clock.elapsed() < limit_ms && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(50);
            seen_ += process_.readAllStandardError().toStdString();
            std::smatch m;
            if (port == 0 && std::regex_search(seen_, m, listening)) port = std::stoi(m[1]);
            if (port != 0 && seen_.find(mark) != std::string::npos) break;
        }
        if (port == 0 || seen_.find(mark) == std::string::npos) return false;
        sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }

    json send(const json& step) {
        // The editor's log is read on, or it would block on a full pipe.
        process_.readAllStandardError();
        const std::string line = json{{"token", token_}, {"step", step}}.dump() + "\n";
        if (::send(sock_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return nullptr;
        std::string reply;
        char c;
        while (::recv(sock_, &c, 1, 0) == 1) {
            if (c == '\n') return json::parse(reply, nullptr, false);
            reply.push_back(c);
        }
        return nullptr;
    }

    // Whether the page's `script` says "true"; the server asks again (every 100 ms) within its budget.
    bool says_true(const std::string& script) {
        for (int i = 0; i < 24; ++i) {
            json reply = send({{"op", "web_eval"}, {"id", "editor"}, {"script", script}, {"text", "true"}});
            if (!reply.is_object()) return false;
            if (reply.value("ok", false)) return true;
            if (!reply.value("retryable", false)) return false;
        }
        return false;
    }

    // What the page's `script` gives, when it is made of digits, dots, commas
    // and semicolons: the step answers only whether a result is as expected, and
    // a refusal quotes the result.
    std::optional<std::string> figures(const std::string& script) {
        json reply = send({{"op", "web_eval"}, {"id", "editor"}, {"script", script}, {"text", "-"}});
        if (!reply.is_object()) return std::nullopt;
        std::smatch m;
        const std::string error = reply.value("error", std::string());
        if (!std::regex_search(error, m, std::regex(R"re(result "([0-9.,;]*)")re"))) return std::nullopt;
        return m[1].str();
    }

    // One key to the text, as a person's key reaches it; false when refused.
    bool key(const std::string& name) {
        json reply = send({{"op", "key"}, {"key", name}, {"id", "editor"}});
        return reply.is_object() && reply.value("ok", false);
    }

private:
    QProcess process_;
    std::string token_;
    std::string seen_;
    int sock_ = -1;
};

struct StepFigures {
    std::optional<double> type, scroll;
};

// Wall-clock milliseconds, the clock the page's marks below are read in.
double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The page marks, in wall-clock milliseconds, each change of the text's lines
// and each scroll of the view.
const std::string kMarks =
    "(() => { if (!window.vyrBench) { const b = window.vyrBench = { text: [], scroll: [] };"
    " const now = () => performance.timeOrigin + performance.now();"
    " new MutationObserver(() => b.text.push(now())).observe(document.querySelector('.cm-content'),"
    " { subtree: true, childList: true, characterData: true });"
    " document.querySelector('.cm-scroller').addEventListener('scroll', () => b.scroll.push(now()), { passive: true "
    "}); }"
    " return 'true'; })()";
const std::string kFirstLine = "(document.querySelector('.cm-content .cm-line')?.textContent ?? '')";
const std::string kScrollTop = "(document.querySelector('.cm-scroller')?.scrollTop ?? -1)";

std::vector<double> numbers(std::string_view text) {
    std::vector<double> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.push_back(std::stod(std::string(text.substr(at, end - at))));
        at = end + 1;
    }
    return out;
}

// For each step sent at `sent[i]`, the first mark after it; the median over each
// round of `per_round` steps is taken, and the median of the rounds returned.
std::optional<double> step_latency(const std::vector<double>& sent, const std::vector<double>& marks, int per_round) {
    std::vector<double> rounds, round;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        auto first = std::upper_bound(marks.begin(), marks.end(), sent[i]);
        if (first == marks.end()) return std::nullopt;
        round.push_back(*first - sent[i]);
        if (round.size() == static_cast<std::size_t>(per_round)) {
            rounds.push_back(*median(std::exchange(round, {})));
        }
    }
    if (rounds.size() != kStepRounds) return std::nullopt;
    return median(rounds);
}

StepFigures type_and_scroll(const QString& program, const QString& path, const QProcessEnvironment& env) {
    StepFigures out;
    Driven editor(program, {path}, env);
    if (!editor.start("as document 1")) return out;
    if (!editor.says_true("String(" + kFirstLine + ".startsWith('The tide'))") || !editor.says_true(kMarks)) return out;
    // Typed at the start of the first line, where the cursor is when the file opens.
    std::vector<double> typed, paged;
    for (int i = 1; i <= kStepRounds * kKeysPerRound; ++i) {
        typed.push_back(wall_ms());
        if (!editor.key("q")) return out;
        if (!editor.says_true("String(/^q*/.exec(" + kFirstLine + ")[0].length >= " + std::to_string(i) + ")"))
            return out;
    }
    for (int i = 1; i <= kStepRounds * kScrollsPerRound; ++i) {
        if (!editor.says_true("(window.vyrBenchTop = " + kScrollTop + ", 'true')")) return out;
        paged.push_back(wall_ms());
        if (!editor.key("PageDown")) return out;
        if (!editor.says_true("String(" + kScrollTop + " !== window.vyrBenchTop)")) return out;
    }
    std::optional<std::string> marks = editor.figures(
        "window.vyrBench.text.map((t) => t.toFixed(3)).join(',') + ';' +"
        " window.vyrBench.scroll.map((t) => t.toFixed(3)).join(',')");
    if (!marks) return out;
    const std::size_t split = marks->find(';');
    if (split == std::string::npos) return out;
    out.type = step_latency(typed, numbers(std::string_view(*marks).substr(0, split)), kKeysPerRound);
    out.scroll = step_latency(paged, numbers(std::string_view(*marks).substr(split + 1)), kScrollsPerRound);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return bare_engine(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--floor") == 0) return exchange_floor(argc, argv, argv[2]);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString self = QString::fromLocal8Bit(argv[0]);
    QProcessEnvironment env = child_environment(dir.filePath("prefs"));
    QProcessEnvironment editor_env = env;
    QString editor_exe = VYR_EDITOR_EXE;
    if (qEnvironmentVariableIsSet("VYR_BENCH_EDITOR")) editor_exe = qEnvironmentVariable("VYR_BENCH_EDITOR");
    if (qEnvironmentVariableIsSet("VYR_BENCH_EDITOR_LIBS"))
        editor_env.insert("LD_LIBRARY_PATH", qEnvironmentVariable("VYR_BENCH_EDITOR_LIBS"));

    const QString platform = env.value("QT_QPA_PLATFORM");
    if (platform.startsWith("xcb")) std::printf("display: X11 %s\n", qPrintable(env.value("DISPLAY", "(default)")));
    else std::printf("display: %s\n", qPrintable(platform));

    Marks bare = run_until(self, {"--bare"}, env, "ready", nullptr);
    Marks editor = run_until(editor_exe, {}, editor_env, "workspace ready", nullptr);
    print("bare engine start", bare.first);
    print("editor start", editor.first);

    // Launch until a small file is shown, from settings of its own.
    const QString small = dir.filePath("notes.txt");
    {
        std::ofstream out(small.toStdString(), std::ios::binary);
        for (int i = 1; i <= 40; ++i) out << "Line " << i << ": the tide comes in, the tide goes out.\n";
    }
    QProcessEnvironment shown_env = editor_env;
    shown_env.insert("VYR_PREFS_DIR", dir.filePath("prefs-shown"));
    Marks shown = run_until(editor_exe, {small}, shown_env, "as document 1", nullptr);
    print("editor file shown", shown.first);

    // 32 MiB of text lines.
    std::string text;
    text.reserve(vyr::editor::kDocumentLimit);
    const std::string line = "The tide comes in, the tide goes out; the harbour keeps its count.\n";
    while (text.size() + line.size() <= vyr::editor::kDocumentLimit) text += line;
    text.append(vyr::editor::kDocumentLimit - text.size(), 'x');
    const std::string path = dir.filePath("big.txt").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::vector<double> floors, opens, ratios;
    for (int round = 0; round < kOpenRounds; ++round) {
        // Each open starts from stored settings of its own: nothing an earlier round kept.
        QProcessEnvironment open_env = editor_env;
        open_env.insert("VYR_PREFS_DIR", dir.filePath(QStringLiteral("prefs-open-%1").arg(round)));
        Marks floor = run_until(self, {"--floor", QString::fromStdString(path)}, env, "floor start", "floor end");
        Marks opened =
            run_until(editor_exe, {QString::fromStdString(path)}, open_env, "workspace ready", "as document 1");
        const std::optional<double> floor_ms = span_of(floor), open_ms = span_of(opened);
        if (floor_ms) floors.push_back(*floor_ms);
        if (open_ms) opens.push_back(*open_ms);
        if (floor_ms && open_ms) ratios.push_back(*open_ms / *floor_ms);
    }
    print("open floor", median(floors));
    print("open 32 MiB", median(opens));

    // The host's side of saving it: compare-and-replace against the opened bytes.
    std::string changed = text;
    changed[0] = 't';
    QElapsedTimer clock;
    clock.start();
    auto saved = vyr::editor::save_atomically(path, text, changed);
    double save_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    print("save 32 MiB", saved ? std::optional<double>(save_ms) : std::nullopt);

    // Many small files at once: "workspace ready" until the last is registered,
    // which the page's answer to its "open" follows.
    QStringList many;
    for (int i = 1; i <= kManyFiles; ++i) {
        const QString name = dir.filePath(QStringLiteral("many/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        if (i == 1) QDir().mkpath(dir.filePath("many"));
        std::ofstream out(name.toStdString(), std::ios::binary);
        out << "File " << i << "\nThe tide comes in, the tide goes out.\n";
        many << name;
    }
    const std::string last = "as document " + std::to_string(kManyFiles);
    std::vector<double> batches;
    for (int round = 0; round < kOpenRounds; ++round) {
        QProcessEnvironment many_env = editor_env;
        many_env.insert("VYR_PREFS_DIR", dir.filePath(QStringLiteral("prefs-many-%1").arg(round)));
        Marks opened = run_until(editor_exe, many, many_env, "workspace ready", last.c_str());
        if (auto ms = span_of(opened)) batches.push_back(*ms);
    }
    const std::optional<double> batch = median(batches);
    print("open 256 small files", batch);
    if (batch) std::printf("open 256 small files %.1f ms per file\n", *batch / kManyFiles);
    else std::printf("open 256 small files per file not reached\n");
    // One of them alone, timed the same way.
    std::vector<double> singles;
    for (int round = 0; round < kOpenRounds; ++round) {
        QProcessEnvironment one_env = editor_env;
        one_env.insert("VYR_PREFS_DIR", dir.filePath(QStringLiteral("prefs-one-%1").arg(round)));
        Marks opened = run_until(editor_exe, {many.front()}, one_env, "workspace ready", "as document 1");
        if (auto ms = span_of(opened)) singles.push_back(*ms);
    }
    const std::optional<double> single = median(singles);
    print("open 1 small file", single);
    if (batch && single && *single > 0) std::printf("many files ratio %.2f\n", *batch / kManyFiles / *single);
    else std::printf("many files ratio not measured\n");

    // Typing and scrolling on 20 MB of ordinary lines.
    const QString large = dir.filePath("large.txt");
    {
        std::ofstream out(large.toStdString(), std::ios::binary);
        for (std::size_t written = 0; written < kLargeBytes; written += line.size()) out << line;
    }
    QProcessEnvironment steps_env = editor_env;
    steps_env.insert("VYR_PREFS_DIR", dir.filePath("prefs-steps"));
    const StepFigures steps = type_and_scroll(editor_exe, large, steps_env);
    if (steps.type) std::printf("type on a 20 MB file %.1f ms per key\n", *steps.type);
    else std::printf("type on a 20 MB file not reached\n");
    if (steps.scroll) std::printf("scroll a 20 MB file %.1f ms per step\n", *steps.scroll);
    else std::printf("scroll a 20 MB file not reached\n");

    if (ratios.size() == kOpenRounds) std::printf("open ratio %.3f\n", *median(ratios));
    else std::printf("open ratio not measured\n");
    if (bare.first && editor.first) std::printf("ratio %.3f\n", *bare.first / *editor.first);
    else std::printf("ratio not measured\n");
    return 0;
}
