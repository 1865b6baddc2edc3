// System queries: installed fonts, text scale, reduced motion, opening URLs.

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// Names never carry the list's separators.
std::string clean_name(const QString& name) {
    std::string text = name.toStdString();
    for (char& c : text) {
        if (c == '\x1e' || c == '\x1f') c = ' ';
    }
    return text;
}

int face_weight(int weight) {
    int w = (weight + 50) / 100;
    return w < 1 ? 100 : w > 9 ? 900 : w * 100;
}

char* duplicate(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

std::string font_list() {
    std::string text;
    if (ensure_application() == nullptr) return text;
    for (const QString& family : QFontDatabase::families()) {
        std::string name = clean_name(family);
        if (name.empty()) continue;
        if (!text.empty()) text.push_back('\x1e');
        text += name;
        for (const QString& style : QFontDatabase::styles(family)) {
            text.push_back('\x1f');
            text += clean_name(style);
            text.push_back('\x1f');
            text += std::to_string(face_weight(QFontDatabase::weight(family, style)));
            text.push_back('\x1f');
            text.push_back(QFontDatabase::italic(family, style) ? '1' : '0');
        }
    }
    return text;
}

}  // namespace

// Exposed for tests: the weight a face is listed with.
int listed_face_weight(int weight) { return face_weight(weight); }

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" char* vyr_xaml_font_families(void) {
    char* text = entry_guard([]() -> char* { return duplicate(font_list()); });
    return text != nullptr ? text : duplicate({});
}

// Both settings come from the desktop's settings portal, read at start and
// followed from then on (desktop_settings.cpp).
extern "C" double vyr_xaml_system_text_scale(void) {
    return entry_guard_or(1.0, [] { return system_text_scale(); });
}

extern "C" int32_t vyr_xaml_reduce_motion(void) {
    return entry_guard([] {
        // The environment's "1" wins; otherwise the desktop decides.
        const char* value = std::getenv("VYR_REDUCE_MOTION");
        if (value != nullptr && std::strcmp(value, "1") == 0) return int32_t{1};
        return system_animations() ? int32_t{0} : int32_t{1};
    });
}

// A change posts the watcher's call to the loop; a later call replaces the watcher.
extern "C" void vyr_xaml_watch_text_scale(VyrVoidFn callback) { callbacks().text_scale = callback; }
extern "C" void vyr_xaml_watch_reduce_motion(VyrVoidFn callback) { callbacks().reduce_motion = callback; }

extern "C" void vyr_xaml_open_url(const char* url) {
    entry_guard([&] {
        std::string_view text = text_or_empty(url);
        QUrl parsed(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
        if (!parsed.isValid()) return;
        QString scheme = parsed.scheme().toLower();
        // Web pages and mail only: other schemes could start any local handler.
        if (scheme != "http" && scheme != "https" && scheme != "mailto") return;
        if (scheme != "mailto" && parsed.host().isEmpty()) return;
        QDesktopServices::openUrl(parsed);
    });
}
