// The CPU an idle editor costs: the editor with a small file open, its window
// focused and the caret blinking, beside a bare Qt text editor window (a
// QPlainTextEdit with the same file, focused, its caret blinking), on the display
// the bench is started on. Each side is measured over 10 s as the CPU time of its
// whole process tree (the web engine's processes included), in three rounds taken
// in turns; printed are the medians, in percent of one core.
//
// Last, "ratio": the bare window's share over the editor's, each floored at 0.01 %.
//
// On X11 it names the window manager (without one a window has the focus only
// because it asked for it) and says whether each window had the focus while it
// was measured. VYR_BENCH_EDITOR (and VYR_BENCH_EDITOR_LIBS, its library folder)
// measure another build of the editor.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kSettleMs = 4000;  // after the file is shown, so the page's start-up work is over
constexpr int kMeasureMs = 10000;

// The child of the bare run: the file in a plain text editor, focused, "ready" once shown.
int bare_editor(int argc, char** argv, const char* path) {
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromUtf8(file.readAll()));
    edit.resize(1136, 756);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QTimer::singleShot(0, &app, [] {
        std::fputs("ready\n", stderr);
        std::fflush(stderr);
    });
    return app.exec();
}

// CPU time in clock ticks of a process and all its descendants (the children of each of its threads).
long long tree_ticks(int pid) {
    long long ticks = 0;
    std::vector<int> pending{pid};
    while (!pending.empty()) {
        const std::string base = "/proc/" + std::to_string(pending.back());
        pending.pop_back();
        std::ifstream stat(base + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // After the command's closing parenthesis; utime and stime are the 12th and 13th fields there.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 > line.size()) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12) ticks += std::atoll(field.c_str());
        const QStringList tasks =
            QDir(QString::fromStdString(base + "/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            std::ifstream children(base + "/task/" + task.toStdString() + "/children");
            int child = 0;
            while (children >> child) pending.push_back(child);
        }
    }
    return ticks;
}

// The X server the bench runs on, when it runs on one.
class X11 {
public:
    X11() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~X11() {
        if (connection_ != nullptr) xcb_disconnect(connection_);
    }
    X11(const X11&) = delete;
    X11& operator=(const X11&) = delete;

    bool up() const { return connection_ != nullptr; }

    // The name the running window manager gives itself; nothing without one.
    std::optional<std::string> window_manager() {
        const std::optional<xcb_window_t> check = window_property(root_, "_NET_SUPPORTING_WM_CHECK");
        if (!check) return std::nullopt;
        std::string name = text_property(*check, "_NET_WM_NAME");
        return name.empty() ? std::string("unnamed") : name;
    }

    // Whether the window with the input focus (or a window it lies in) belongs to the process.
    bool focused(int pid) {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        if (reply == nullptr) return false;
        xcb_window_t window = reply->focus;
        std::free(reply);
        while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root_) {
            if (std::optional<std::uint32_t> owner = cardinal_property(window, "_NET_WM_PID"))
                if (static_cast<int>(*owner) == pid) return true;
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            if (tree == nullptr) return false;
            window = tree->parent;
            std::free(tree);
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(xcb_window_t window, const char* name) {
        xcb_get_property_reply_t* reply = nullptr;
        if (const xcb_atom_t named = atom(name); named != XCB_ATOM_NONE)
            reply = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, named, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                nullptr);
        return {reply, &std::free};
    }
    std::optional<std::uint32_t> cardinal_property(xcb_window_t window, const char* name) {
        auto reply = property(window, name);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }
    std::optional<xcb_window_t> window_property(xcb_window_t window, const char* name) {
        std::optional<std::uint32_t> value = cardinal_property(window, name);
        if (!value || *value == XCB_NONE) return std::nullopt;
        return static_cast<xcb_window_t>(*value);
    }
    std::string text_property(xcb_window_t window, const char* name) {
        auto reply = property(window, name);
        if (!reply || reply->format != 8) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
};

struct Share {
    std::optional<double> percent;
    bool focused = false;
};

// Starts a program, waits for `mark` on its stderr, lets it settle, then measures
// its tree's CPU share; the program is ended after.
Share measure(const QString& program, const QStringList& args, const QProcessEnvironment& env, const char* mark,
              X11* x11) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(program, args);
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    bool marked = false;
    while (!marked && clock.elapsed() < 120000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        marked = seen.contains(mark);
    }
    Share share;
    if (marked) {
        QThread::msleep(kSettleMs);
        process.readAllStandardError();
        const int pid = static_cast<int>(process.processId());
        share.focused = x11 != nullptr && x11->focused(pid);
        const long long before = tree_ticks(pid);
        QElapsedTimer span;
        span.start();
        // Drained meanwhile, so a chatty child never blocks on a full pipe.
        while (span.elapsed() < kMeasureMs) {
            process.waitForReadyRead(200);
            process.readAllStandardError();
            process.readAllStandardOutput();
        }
        const long long after = tree_ticks(pid);
        const double seconds = static_cast<double>(span.nsecsElapsed()) / 1e9;
        if (process.state() == QProcess::Running)
            share.percent =
                100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
        share.focused = share.focused && x11->focused(pid);
    }
    process.kill();
    process.waitForFinished(5000);
    return share;
}

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Where the children draw: the platform Qt will pick for them.
QString display_line(const QProcessEnvironment& env, X11* x11) {
    const QString platform = env.value("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return QStringLiteral("display: %1 (nothing is shown; the figures are no display's)").arg(platform);
    if (platform.startsWith("wayland") || (platform.isEmpty() && env.contains("WAYLAND_DISPLAY")))
        return QStringLiteral("display: Wayland %1").arg(env.value("WAYLAND_DISPLAY", "wayland-0"));
    QString line = QStringLiteral("display: X11 %1").arg(env.value("DISPLAY"));
    if (x11 == nullptr) return line + " (not reached)";
    const std::optional<std::string> manager = x11->window_manager();
    return line + (manager ? QStringLiteral(", window manager %1").arg(QString::fromStdString(*manager))
                           : QStringLiteral(", no window manager (each window has the focus it asked for)"));
}

void print_share(const char* what, const std::vector<double>& shares, int focused, int measured, bool x11) {
    if (const std::optional<double> value = median(shares)) std::printf("%s %.2f %%", what, *value);
    else std::printf("%s not measured", what);
    if (x11) std::printf(" (focused in %d of %d rounds)", focused, measured);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--bare") == 0) return bare_editor(argc, argv, argv[2]);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY") && !env.contains("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "no display: set DISPLAY or WAYLAND_DISPLAY (or QT_QPA_PLATFORM)\n");
        return 2;
    }
    const bool on_x11 = !env.value("QT_QPA_PLATFORM").isEmpty() ? env.value("QT_QPA_PLATFORM").startsWith("xcb")
                                                                : !env.contains("WAYLAND_DISPLAY");
    std::unique_ptr<X11> x11 = on_x11 ? std::make_unique<X11>() : nullptr;
    if (x11 && !x11->up()) x11.reset();
    std::printf("%s\n", qPrintable(display_line(env, x11.get())));

    const QString path = dir.filePath("notes.txt");
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        for (int i = 1; i <= 40; ++i)
            out << "Line " << i << ": the tide comes in, the tide goes out; the harbour keeps its count.\n";
    }
    QProcessEnvironment editor_env = env;
    editor_env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    editor_env.insert("VYR_LOG", "debug");
    // An id of this run's own, so an editor already running does not take the file.
    editor_env.insert("VYR_APP_ID", QStringLiteral("org.vyr.editor-idle-bench-%1").arg(::getpid()));
    QString editor_exe = VYR_EDITOR_EXE;
    if (env.contains("VYR_BENCH_EDITOR")) editor_exe = env.value("VYR_BENCH_EDITOR");
    if (env.contains("VYR_BENCH_EDITOR_LIBS")) editor_env.insert("LD_LIBRARY_PATH", env.value("VYR_BENCH_EDITOR_LIBS"));

    const QString self = QString::fromLocal8Bit(argv[0]);
    std::vector<double> bare, editor;
    int bare_focused = 0, editor_focused = 0;
    for (int round = 0; round < kRounds; ++round) {
        Share plain = measure(self, {"--bare", path}, env, "ready", x11.get());
        // Each start from stored settings of its own: nothing an earlier round kept.
        editor_env.insert("VYR_PREFS_DIR", dir.filePath(QStringLiteral("prefs-%1").arg(round)));
        Share ours = measure(editor_exe, {path}, editor_env, "as document 1", x11.get());
        if (plain.percent) bare.push_back(*plain.percent);
        if (ours.percent) editor.push_back(*ours.percent);
        bare_focused += plain.focused ? 1 : 0;
        editor_focused += ours.focused ? 1 : 0;
        std::fflush(stdout);
    }
    print_share("bare text editor idle", bare, bare_focused, kRounds, x11 != nullptr);
    print_share("editor idle", editor, editor_focused, kRounds, x11 != nullptr);
    const std::optional<double> bare_share = median(bare), editor_share = median(editor);
    if (bare_share && editor_share)
        std::printf("ratio %.3f\n", std::max(*bare_share, 0.01) / std::max(*editor_share, 0.01));
    else std::printf("ratio not measured\n");
    return 0;
}
