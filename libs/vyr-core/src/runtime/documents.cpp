/*
 * Collects documents and URLs that the process is asked to open, from its own command line or from
 * forwarded arguments, and hands documents to one handler. Texts that look like non-file URLs go
 * out through post_url, the rest wait as batches in a queue. Waking and installing a handler both
 * post a drain to the main thread, so either may come first. The queue is shared between threads
 * under a mutex, while the handler slot is per thread, so a drain has effect just on the thread
 * that installed the handler.
 */
#include "vyr/core/runtime/documents.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "vyr/core/runtime/runtime_ports.hpp"
#include "vyr/core/runtime/urls.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"

namespace vyr::core {

namespace {

std::mutex queue_mutex;
std::deque<std::vector<std::string>> pending;
// Makes the process's own arguments a one-time source: the first call of open_requests_from_args
// scans them, later calls get an empty list.
std::atomic<bool> args_read{false};

thread_local std::shared_ptr<OpenDocumentsHandler> handler_slot;

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The toolkit's own options that take the next argument as their value
// ("-platform offscreen", "--style Fusion"): that value is not a document.
bool toolkit_option_with_value(std::string_view arg) {
    // Dropping one dash lets "--style" match "-style" in the table. "--style=Fusion" matches
    // nothing, so the argument after it is not swallowed.
    if (arg.starts_with("--")) arg.remove_prefix(1);
    for (std::string_view option :
         {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger", "-qwindowgeometry",
          "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-style", "-stylesheet"})
        if (arg == option) return true;
    return false;
}

bool scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// "scheme:" with at least two scheme characters, not a file: URL.
bool looks_like_url(std::string_view text) {
    auto colon = text.find(':');
    // A colon at index 0 or 1 does not end a scheme, so "C:/x" counts as a path, while "mailto:a"
    // passes with its colon at 6.
    if (colon == std::string_view::npos || colon < 2) return false;
    for (char c : text.substr(0, colon))
        if (!scheme_char(c)) return false;
    return !text.starts_with("file:");
}

void post_drain() {
    // Without a main poster nothing is posted, and the batches stay queued until a later drain.
    if (vyr::reactive::main_poster_installed()) vyr::reactive::post_to_main([] { documents_drain_pending(); });
}

}  // namespace

std::vector<std::string> open_requests_scan(const std::vector<std::string>& args, bool forwarded) {
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.empty() && a[0] == '-') {
            if (a == "--vyr-open-url" || a == "--vyr-open-file") {
                // The value is taken as it stands, even when it begins with a dash. An option at
                // the end of the list has no value and is ignored.
                if (i + 1 < args.size()) taken.push_back(args[++i]);
            } else if (a == "--vyr-open-files") {
                taken.insert(taken.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
                break;
            } else if (toolkit_option_with_value(a)) {
                ++i;
            }
            continue;
        }
        if (a.empty()) continue;
        // A path that names a folder or nothing is taken too, so that the
        // application can say why it does not open; a "scheme:" text without
        // "://" that is no file stays ignored. A forwarded path was made
        // absolute by the sender; a relative one is not resolved here.
        if (a.find("://") != std::string::npos) {
            taken.push_back(a);
        } else if (forwarded) {
            if (a[0] == '/') taken.push_back(a);
        } else if (is_regular_file(a) || !looks_like_url(a)) {
            // A file on disk wins over its look: an existing "notes:1" is taken, a missing one is
            // dropped because it reads as a scheme without "://".
            taken.push_back(a);
        }
    }
    return taken;
}

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // The last argument may lack its closing NUL, so the end of the data closes it. Empty
        // arguments between two NULs are kept, which keeps options next to their values.
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin());
    return args;
}

std::vector<std::string> open_requests_from_args() {
    if (args_read.exchange(true)) return {};
    return open_requests_scan(process_arguments(), false);
}

void open_requests_parse(const std::vector<std::string>& args) {
    documents_wake(open_requests_scan(args, true));
    if (auto& forward = runtime_ports().window_bring_forward) forward();
}

void documents_wake(std::vector<std::string> requests) {
    std::vector<std::string> kept;
    for (auto& text : requests) {
        if (text.empty()) continue;
        if (looks_like_url(text)) {
            post_url(text);
            continue;
        }
        kept.push_back(std::move(text));
    }
    if (kept.empty()) return;
    {
        std::lock_guard lock(queue_mutex);
        pending.push_back(std::move(kept));
    }
    post_drain();
}

void documents_drain_pending() {
    for (;;) {
        // The handler is fetched again for each batch and held while it runs, since it may replace
        // or clear the slot. It is checked before the pop, so without a handler no batch is lost.
        std::shared_ptr<OpenDocumentsHandler> handler = handler_slot;
        if (!handler) return;
        std::vector<std::string> batch;
        {
            // The lock ends before the handler is called, so a handler may call documents_wake
            // without deadlocking on the queue.
            std::lock_guard lock(queue_mutex);
            if (pending.empty()) return;
            batch = std::move(pending.front());
            pending.pop_front();
        }
        (*handler)(std::move(batch));
    }
}

void documents_install_handler(OpenDocumentsHandler handler) {
    auto installed = std::make_shared<OpenDocumentsHandler>(std::move(handler));
    handler_slot = installed;
    std::weak_ptr<OpenDocumentsHandler> weak = installed;
    // The weak pointer is compared with the slot, so cleaning up an old owner does not remove a
    // handler installed after it.
    vyr::reactive::on_cleanup_webview_a(vyr::reactive::reactive_current_owner(), [weak] {
        if (auto h = weak.lock(); h && handler_slot == h) handler_slot.reset();
    });
    post_drain();
}

std::string app_scheme_url(std::string_view text) {
    // An empty or unreadable (not UTF-8) value gives the default.
    const char* scheme = std::getenv("VYR_APP_SCHEME");
    std::string out = scheme && *scheme && vyr::process::utf8_valid(scheme) ? scheme : "editor";
    out += "://";
    out += text;
    return out;
}

}  // namespace vyr::core
