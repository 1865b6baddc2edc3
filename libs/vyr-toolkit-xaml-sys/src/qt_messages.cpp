// Qt's and the web engine's own messages, written through the program's logger
// under "qt" so that standard error carries one format only.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <utility>

#include "shell.hpp"
#include "vyr/process/log.hpp"

namespace vyr::xaml {
namespace {

using vyr::process::Level;

// Messages that on a headless platform report what it lacks, not a fault:
// window size hints, and GL (the engine then draws in software, as told).
constexpr std::array<std::string_view, 2> kHeadlessNotes = {
    "This plugin does not support propagateSizeHints()",
    "No suitable graphics backend found",
};

std::string_view trimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool headless_platform() {
    // Fixed once the application object exists; messages before it are none of the notes.
    static std::atomic<int> known{-1};
    int value = known.load(std::memory_order_relaxed);
    if (value >= 0) return value == 1;
    if (QCoreApplication::instance() == nullptr) return false;
    const QString name = QGuiApplication::platformName();
    value = (name == QLatin1String("offscreen") || name == QLatin1String("minimal")) ? 1 : 0;
    known.store(value, std::memory_order_relaxed);
    return value == 1;
}

QtMessageHandler previous_handler = nullptr;

void route_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Without the program's logger (a test of this layer alone) Qt writes as it would;
    // so does the reason for a fatal end that the level would hide.
    if (vyr::process::current_logger() == nullptr || (type == QtFatalMsg && !vyr::process::log_enabled(Level::Error))) {
        if (previous_handler != nullptr) previous_handler(type, context, message);
        return;
    }
    try {
        const QByteArray text = message.toUtf8();
        const std::string_view category = context.category != nullptr ? context.category : "";
        for (const QtLogLine& line :
             qt_log_lines(type, category, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                          headless_platform()))
            vyr::process::log_text(line.level, kQtLogTarget, line.message);
        if (type == QtFatalMsg)
            if (vyr::process::Logger* logger = vyr::process::current_logger()) logger->flush();
    } catch (...) {
        // Out of memory while logging: the message is lost, Qt goes on.
    }
}

}  // namespace

Level qt_log_level(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return Level::Debug;
        case QtInfoMsg: return Level::Info;
        case QtWarningMsg: return Level::Warn;
        case QtCriticalMsg:
        case QtFatalMsg: return Level::Error;
    }
    return Level::Warn;
}

std::vector<QtLogLine> qt_log_lines(QtMsgType type, std::string_view category, std::string_view text, bool headless) {
    Level level = qt_log_level(type);
    if (headless)
        for (std::string_view note : kHeadlessNotes)
            if (trimmed(text) == note) level = Level::Debug;
    // Below warnings Qt and the engine only chatter (the engine's start dump is
    // an info message): those lines wait for VYR_LOG=debug or finer.
    if (level > Level::Warn && !vyr::process::log_enabled(Level::Debug)) return {};
    if (!vyr::process::log_enabled(level)) return {};
    std::string prefix;
    if (!category.empty() && category != "default") prefix = std::string(category) + ": ";
    std::vector<QtLogLine> lines;
    // One record per line: the logger's lines never break.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (piece.find_first_not_of(" \t") != std::string_view::npos)
            lines.push_back({level, prefix + std::string(piece)});
        start = end + 1;
    }
    return lines;
}

void install_qt_message_route() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    previous_handler = qInstallMessageHandler(route_qt_message);
}

}  // namespace vyr::xaml
