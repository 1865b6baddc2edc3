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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "exchange_floor.hpp"
#include "files.hpp"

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
        if (second && !marks.second && seen.contains(second)) marks.second = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (marks.first && (!second || marks.second)) break;
    }
    process.kill();
    process.waitForFinished(5000);
    return marks;
}

void print(const char* what, const std::optional<double>& ms) {
    if (ms)
        std::printf("%s %.1f ms\n", what, *ms);
    else
        std::printf("%s not reached\n", what);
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
    if (platform.startsWith("xcb"))
        std::printf("display: X11 %s\n", qPrintable(env.value("DISPLAY", "(default)")));
    else
        std::printf("display: %s\n", qPrintable(platform));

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
        Marks opened = run_until(editor_exe, {QString::fromStdString(path)}, open_env, "workspace ready", "as document 1");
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
    if (batch)
        std::printf("open 256 small files %.1f ms per file\n", *batch / kManyFiles);
    else
        std::printf("open 256 small files per file not reached\n");

    if (ratios.size() == kOpenRounds)
        std::printf("open ratio %.3f\n", *median(ratios));
    else
        std::printf("open ratio not measured\n");
    if (bare.first && editor.first)
        std::printf("ratio %.3f\n", *bare.first / *editor.first);
    else
        std::printf("ratio not measured\n");
    return 0;
}
