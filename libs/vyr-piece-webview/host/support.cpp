// Small pieces of the host that need no engine: the zoom script, the private
// profile folder and the check that the engine's files are present.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "vyr/platform/app_dirs.hpp"
#include "vyr/webview/host.hpp"

namespace vyr::webview::host {

namespace {

// Percent of a factor, halves away from zero; none for a factor without one.
std::optional<long long> zoom_percent(double factor) {
    // Halves go away from zero: 1.125 gives 112.5 and so 113. NaN and infinity survive std::round
    // and are caught by the next line.
    double scaled = std::round(factor * 100.0);
    // The bound must come before the cast, because converting a double that long long cannot hold
    // is undefined. It also caps the text at 16 digits and a sign, which zoom_text relies on for
    // its buffer.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15) return std::nullopt;
    return static_cast<long long>(scaled);
}

}  // namespace

std::string zoom_text(double factor) {
    auto percent = zoom_percent(factor);
    // The test is on the rounded percent, so 1.004 counts as 100 and gives an empty text, while
    // 1.25 gives "125%". In zoom_script the empty text clears the inline zoom instead of setting
    // one.
    if (!percent || *percent == 100) return {};
    char buffer[32];
    // The result's error code is not looked at: 32 bytes hold the longest number zoom_percent lets
    // through.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, *percent).ptr;
    return std::string(buffer, end) + "%";
}

std::string zoom_script(double factor) {
    // The zoom is applied at once and, while the document is still loading, again at
    // DOMContentLoaded, since the root element may not exist on the first run. The text holds only
    // digits, a minus and a percent sign, so it needs no quoting inside the string.
    return "(()=>{const a=()=>{const e=document.documentElement;if(e)e.style.zoom='" + zoom_text(factor) +
           "';};a();if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',a);})()";
}

std::string with_webrtc_switches(std::string_view given) {
    std::string flags(given);
    // Each switch is looked for in the given text and appended to the copy, so the caller's own
    // flags stay in front and in order.
    for (std::string_view flag : {"--webrtc-ip-handling-policy=disable_non_proxied_udp",
                                  "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"}) {
        bool present = false;
        for (std::size_t at = 0; at < given.size();) {
            const std::size_t start = given.find_first_not_of(" \t", at);
            if (start == std::string_view::npos) break;
            // For the last word find_first_of returns npos, which min cuts down to the size. That
            // makes the loop end after it.
            const std::size_t end = std::min(given.find_first_of(" \t", start), given.size());
            // Only a whole word counts as present. The same switch with another value does not
            // match, so this one is still appended after it.
            present = present || given.substr(start, end - start) == flag;
            at = end;
        }
        if (present) continue;
        if (!flags.empty() && flags.back() != ' ') flags.push_back(' ');
        flags.append(flag);
    }
    return flags;
}

std::string_view webrtc_removal_script() {
    // The RTC constructors are not enumerable, so a plain for-in over window would miss them. The
    // catch lets the loop go on to the next name when a delete throws.
    return "(function(){for(var n of Object.getOwnPropertyNames(window))"
           "if(/^(webkit)?RTC/.test(n)){try{delete window[n];}catch(e){}}})();";
}

// Returns an empty string on success and otherwise the reason as text. Only the last folder of the
// path is checked and made private; its parents are just created when absent.
std::string ensure_private_folder(const std::string& path) {
    if (path.empty()) return "no folder given";
    std::error_code ec;
    std::filesystem::path folder(path);
    // The error code is ignored on purpose: if a parent could not be made, the mkdir below fails
    // and reports it.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    // An existing entry is no error here, but it may be anything, so the checks below decide
    // whether it can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create " + path + ": " + std::strerror(errno);
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a symbolic link and describe its target.
    if (::lstat(path.c_str(), &info) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) return path + " is not a folder";
    if (info.st_uid != ::geteuid()) return path + " belongs to another user";
    // The mask picks the group and other bits: 0755 leaves 055 and triggers the chmod, 0700 leaves
    // 0 and skips it.
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return "cannot make " + path + " private: " + std::strerror(errno);
    return {};
}

// One of the two fields is filled: the path on success, the error text on failure.
ProfileFolder default_user_data_folder() {
    auto base = vyr::platform::app_dir(vyr::platform::AppDirKind::Cache, vyr::platform::app_id());
    if (!base) return {{}, "no cache folder is known for this user"};
    std::error_code ec;
    std::filesystem::create_directories(*base, ec);
    std::string path = (*base / "vyr-webview2").string();
    std::string error = ensure_private_folder(path);
    if (!error.empty()) return {{}, error};
    return {path, {}};
}

std::string engine_missing_part() {
    const QString helper_name = QStringLiteral("QtWebEngineProcess");
    // A non-empty variable is final: if that file is not executable the check fails without trying
    // the usual places.
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!helper.isEmpty()) {
        if (!QFileInfo(helper).isExecutable())
            return "the web engine helper process " + helper.toStdString() + " is missing";
    } else {
        QStringList places;
        // applicationDirPath needs an application object, so this place is left out when the check
        // runs before one exists.
        if (QCoreApplication::instance() != nullptr) places << QCoreApplication::applicationDirPath();
        places << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) << QStringLiteral("/usr/lib/qt6/libexec");
        bool found = false;
        for (const QString& place : places) {
            if (QFileInfo(place + "/" + helper_name).isExecutable()) {
                found = true;
                break;
            }
        }
        if (!found)
            return "the web engine helper process QtWebEngineProcess is missing from " +
                   QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath).toStdString() +
                   " (Debian package libqt6webenginecore6-bin)";
    }
    QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (resources.isEmpty()) resources = QLibraryInfo::path(QLibraryInfo::DataPath) + "/resources";
    if (!QFileInfo::exists(resources + "/qtwebengine_resources.pak"))
        return "the web engine resources are missing from " + resources.toStdString();
    return {};
}

}  // namespace vyr::webview::host
