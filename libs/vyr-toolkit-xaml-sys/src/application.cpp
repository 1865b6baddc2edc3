// The application object: one QApplication per process, made after the web
// scheme is registered, with the last-chance lines for failures nobody handled,
// and the message loop it runs.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>
#include <QWebEngineUrlScheme>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>

#include "elements/accessibility.hpp"
#include "shell.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// An exception that escapes an event handler would cross Qt: write the line and
// end the process, as a failure that nothing handled ends it.
class VyrApp final : public QApplication {
public:
    VyrApp(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            std::string text = current_failure_text();
            std::fprintf(stderr, "VYRDBG xaml unhandled: hr=0x%08X msg=%s\n", kGenericFailure, text.c_str());
            std::fflush(stderr);
            std::terminate();
        }
    }
};

void register_web_scheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QWebEngineUrlScheme scheme(kResourceScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Async-signal-safe hexadecimal writer for the fatal-signal line.
std::size_t put_hex(char* out, unsigned long long value, int min_digits) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < min_digits);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return static_cast<std::size_t>(n);
}

void fatal_signal(int signal_number, siginfo_t* info, void*) {
    char line[96];
    std::size_t at = 0;
    auto put = [&](const char* text) {
        while (*text != '\0' && at < sizeof line) line[at++] = *text++;
    };
    put("VYRDBG seh: code=0x");
    at += put_hex(line + at, static_cast<unsigned>(signal_number), 8);
    put(" addr=0x");
    at += put_hex(line + at, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 1);
    put("\n");
    ssize_t ignored = ::write(2, line, at);
    (void)ignored;
    // Let the default handling end the process.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Read by the engine when it first starts, after the application object.
void prepare_engine_flags() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    const bool gl_missing = shared == nullptr || !shared->isValid();
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags =
        engine_flags(std::string_view(given.constData(), static_cast<std::size_t>(given.size())), gl_missing,
                     vyr::process::log_enabled(vyr::process::Level::Debug), accessibility_wanted());
    if (flags != std::string_view(given.constData(), static_cast<std::size_t>(given.size())))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray(flags.data(), static_cast<qsizetype>(flags.size())));
}

// The renderer of the GL context the web views share; nothing when there is no usable GL.
std::optional<std::string> shared_gl_renderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (shared == nullptr || !shared->isValid()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    if (!surface.isValid() || !shared->makeCurrent(&surface)) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER));
    std::string renderer = name != nullptr ? name : "";
    shared->doneCurrent();
    return renderer;
}

// Before the first web view: a GL rasterised on the CPU composites the whole
// window for every frame the page sends (each caret blink), where Qt Quick's
// software renderer copies only the page's own picture.
void choose_scene_graph() {
    const bool user_chose =
        qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    if (user_chose) return;
    const std::optional<std::string> renderer = shared_gl_renderer();
    if (!software_scene_graph_wanted(renderer)) return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    vyr::process::log_debug("vyr_toolkit_xaml_sys", "Qt Quick draws in software (GL renderer: {})",
                            renderer ? *renderer : std::string("none"));
}

bool quit_requested = false;

std::string user_name() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    return std::to_string(::geteuid());
}

}  // namespace

bool software_scene_graph_wanted(const std::optional<std::string>& gl_renderer) {
    if (!gl_renderer) return true;
    std::string name = *gl_renderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view rasteriser : {"llvmpipe", "softpipe", "swr", "software rasterizer"})
        if (name.find(rasteriser) != std::string::npos) return true;
    return false;
}

std::string engine_flags(std::string_view given, bool gl_missing, bool verbose, bool accessible) {
    bool has_gpu_flag = false, has_log_level = false, has_accessibility = false;
    std::size_t at = 0;
    while (at < given.size()) {
        std::size_t start = given.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        std::size_t end = given.find_first_of(" \t", start);
        std::string_view flag =
            given.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        has_gpu_flag = has_gpu_flag || flag == "--disable-gpu";
        has_log_level = has_log_level || flag.starts_with("--log-level");
        has_accessibility = has_accessibility || flag.ends_with("-renderer-accessibility");
        at = end == std::string_view::npos ? given.size() : end;
    }
    std::string flags(given);
    auto add = [&](std::string_view flag) {
        if (!flags.empty() && flags.back() != ' ') flags.push_back(' ');
        flags.append(flag);
    };
    // Without a usable shared GL context the engine draws in software anyway;
    // saying so up front keeps it from warning that it found none.
    if (gl_missing && !has_gpu_flag) add("--disable-gpu");
    // The engine writes its own log straight to stderr in its own format; below
    // fatal it is internal detail, shown when VYR_LOG asks for debug or finer.
    if (!verbose && !has_log_level) add("--log-level=3");
    // Without it the engine shows assistive technology the document but none of its content.
    if (accessible && !has_accessibility) add("--force-renderer-accessibility");
    return flags;
}

std::optional<std::string> ensure_runtime_folder() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set != nullptr && *set != '\0') return std::string(set);
    // The folder Qt itself would fall back to, so the single-instance socket stays where it was.
    const char* temp = std::getenv("TMPDIR");
    std::string folder = (temp != nullptr && *temp == '/') ? std::string(temp) : std::string("/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/runtime-" + user_name();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        vyr::process::log_warn("vyr_toolkit_xaml_sys", "the runtime folder {} could not be made: {}", folder,
                               std::strerror(errno));
        return std::nullopt;
    }
    // Checked and closed through one descriptor, so a link put in its place is never followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool ours = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    const bool private_now = ours && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0) ::close(fd);
    if (!ours) {
        vyr::process::log_warn("vyr_toolkit_xaml_sys", "the runtime folder {} is not a folder of this user: not used",
                               folder);
        return std::nullopt;
    }
    if (!private_now) {
        vyr::process::log_warn("vyr_toolkit_xaml_sys", "the runtime folder {} could not be made private: not used",
                               folder);
        return std::nullopt;
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

void install_last_chance_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction previous {};
        sigaction(signal_number, nullptr, &previous);
        // Keep a handler someone else installed (a sanitizer, the web engine).
        if (previous.sa_handler == SIG_DFL) sigaction(signal_number, &action, nullptr);
    }
}

// Qt's own texts (its dialogs' buttons, columns and titles) in the program's
// locale, which is VYR_LOCALE, else English, as for the program's catalogs.
void install_qt_translations(QApplication& app) {
    QString locale = qEnvironmentVariable("VYR_LOCALE");
    if (locale.isEmpty()) return;
    locale.replace('_', '-');
    // Qt's texts are English already.
    if (QLocale(locale).language() == QLocale::English || QLocale(locale) == QLocale::c()) return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // "qt" names the catalog of every Qt module installed for the locale.
    if (translator->load(QLocale(locale), "qt", "_", folder)) {
        QApplication::installTranslator(translator);
        return;
    }
    delete translator;
    vyr::process::log_info("vyr_toolkit_xaml_sys", "no Qt translations for {} in {}", locale.toStdString(),
                           folder.toStdString());
}

QApplication* ensure_application() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return qobject_cast<QApplication*>(existing);
    }
    install_qt_message_route();
    ensure_runtime_folder();
    register_web_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    prepare_wayland_input();
    static int argc = 1;
    static char program[] = "vyr";
    static char* argv[] = {program_invocation_name ? program_invocation_name : program, nullptr};
    auto* app = new VyrApp(argc, argv);
    install_qt_translations(*app);
    install_accessibility();
    // Only vyr_xaml_quit ends the loop; closing windows does not.
    app->setQuitOnLastWindowClosed(false);
    choose_scene_graph();
    prepare_engine_flags();
    create_post_receiver();
    install_accelerator_filter();
    install_border_resize_filter();
    watch_desktop_theme();
    watch_system_settings();
    return app;
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_run(void*) {
    entry_guard([] {
        QApplication* app = ensure_application();
        if (app == nullptr) return;
        if (quit_requested) {
            quit_requested = false;
            return;
        }
        QApplication::exec();
        quit_requested = false;
    });
}

extern "C" void vyr_xaml_quit(void) {
    entry_guard([] {
        quit_requested = true;
        if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(0);
    });
}
