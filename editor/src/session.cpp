#include "session.hpp"

#include <cstdio>

#include "catalogs.hpp"
#include "files.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/prefs/store.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::editor {

using vyr::core::Task;

namespace {

constexpr std::string_view kLog = "vyr_editor::session";

std::expected<std::string, std::string> resource_text(std::string_view name) {
    auto mapped = vyr::platform::asset_read_mapped(name);
    if (!mapped) return std::unexpected("packaged editor resource " + std::string(name) + " is missing");
    std::string text(reinterpret_cast<const char*>(mapped->data()), mapped->size());
    if (!vyr::process::utf8_valid(text))
        return std::unexpected("text resource " + std::string(name) + ": invalid UTF-8");
    return text;
}

// Moves a stored text the page cannot use out of the way, keeping it for the
// person (or a later version) under the key with ".broken" added, then
// ".broken.2" and on: a later failure never overwrites the text an earlier one
// kept. The same text kept twice takes one place; when every place is taken
// the stored text stays where it is.
void keep_aside(std::string_view key, const std::string& text, std::string_view why) {
    constexpr int kAsidePlaces = 5;
    for (int n = 1; n <= kAsidePlaces; ++n) {
        const std::string aside = std::string(key) + ".broken" + (n == 1 ? std::string() : "." + std::to_string(n));
        const std::optional<std::string> taken = vyr::prefs::prefs_get(aside);
        if (taken && *taken != text) continue;
        if (!taken && !vyr::prefs::prefs_set(aside, text)) {
            vyr::process::log_warn(kLog, "the stored {} could not be used ({}) nor kept as {}: left in place", key, why,
                                   aside);
            return;
        }
        vyr::prefs::prefs_remove(key);
        vyr::process::log_warn(kLog, "the stored {} could not be used ({}): kept as {}", key, why, aside);
        return;
    }
    vyr::process::log_warn(kLog,
                           "the stored {} could not be used ({}): all {} places to keep it are taken, left in place",
                           key, why, kAsidePlaces);
}

Json recovery_failed_value() { return Json{{"key", "recovery_failed"}}; }

}  // namespace

Json label_table() {
    Json labels = Json::object();
    // Looked up in catalog order with source_files last; the JSON object sorts its keys.
    const auto& messages = editor_messages();
    for (const Message& m : messages)
        if (m.key != "source_files")
            labels[std::string(m.key)] =
                vyr::l10n_ui::l10n_text_resolve(vyr::l10n_ui::l10n_text_new(std::string(m.key)));
    labels["source_files"] = vyr::l10n_ui::l10n_text_resolve(vyr::l10n_ui::l10n_text_new("source_files"));
    return labels;
}

std::expected<std::string, std::string> start_payload() {
    return start_payload_with([] { return vyr::core::system_dark_mode(); });
}

std::expected<std::string, std::string> start_payload_with(const std::function<bool()>& dark) {
    Json config = Json::object();
    config["labels"] = label_table();
    auto css = resource_text("workspace.css");
    if (!css) return std::unexpected(css.error());
    config["css"] = std::move(*css);
    auto icons = resource_text("icons.json");
    if (!icons) return std::unexpected(icons.error());
    Json parsed = Json::parse(*icons, nullptr, false);
    if (parsed.is_discarded()) return std::unexpected(std::string("icon paths: icons.json is not JSON"));
    config["icons"] = std::move(parsed);
    Json examples = Json::array();
    const std::pair<const char*, const char*> files[] = {
        {"Blue Hour.md", "field_notes.md"}, {"tide.rs", "tide.rs"}, {"shots.json", "shots.json"}};
    for (const auto& [shown, file] : files) {
        auto text = resource_text(file);
        if (!text) return std::unexpected(text.error());
        examples.push_back(Json{{"name", shown}, {"text", std::move(*text)}});
    }
    config["examples"] = std::move(examples);
    config["dark"] = dark();
    config["web"] = true;
    auto script = resource_text("workspace.js");
    if (!script) return std::unexpected(script.error());
    // nlohmann's objects keep their keys sorted, at every depth.
    return "((config) => {\n" + *script + "\n})(" + config.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

std::uint8_t color_scheme_of_settings(const Json& settings) {
    if (!settings.is_object()) return 2;
    auto it = settings.find("appearance");
    if (it == settings.end() || !it->is_string()) return 2;
    const auto& name = it->get_ref<const std::string&>();
    if (name == "midnight" || name == "forest") return 1;
    if (name == "daylight" || name == "sepia") return 0;
    return 2;
}

void apply_color_scheme(std::uint8_t scheme) {
    static std::uint8_t last = 2;
    if (scheme == last) return;
    const bool back_to_system = scheme == 2;
    last = scheme;
    vyr::core::try_with_tree([&](vyr::core::TreeOps& tree) { tree.tree_set_color_scheme(scheme); });
    // The system's own mode is read again: the page's "system" appearance follows it.
    if (back_to_system) vyr::core::theme_refresh();
}

Task<void> workspace_session(SharedPage page, SharedFlags flags, SharedWorkspace workspace, SessionHooks hooks) {
    const std::optional<std::uint64_t> epoch = page->epoch();
    Json settings = nullptr;
    bool settings_broken = false;
    if (auto stored = vyr::prefs::prefs_get(kSettingsKey)) {
        Json parsed = Json::parse(*stored, nullptr, false);
        if (!parsed.is_discarded()) {
            settings = std::move(parsed);
        } else {
            keep_aside(kSettingsKey, *stored, "not JSON");
            settings_broken = true;
        }
    }
    auto script = hooks.payload();
    if (!script) {
        // The program's own files are broken: say so where the person looks, not only in the log.
        vyr::process::log_error(kLog, "the workspace cannot start: {}", script.error());
        std::fprintf(stderr, "vyr-editor: the workspace cannot start: %s\n", script.error().c_str());
        if (hooks.alert) co_await hooks.alert(vyr::l10n_ui::l10n_tr("unavailable") + "\n\n" + script.error());
        co_return;
    }
    auto evaluated = co_await page->eval(std::move(*script));
    const std::optional<std::uint64_t> now = page->epoch();
    if (now != epoch) co_return;  // superseded: the new connection runs its own session
    bool started = evaluated && *evaluated == "true";
    if (started) {
        if (hooks.color_scheme) hooks.color_scheme(color_scheme_of_settings(settings));
        PageReply reply = co_await page->call("start", std::move(settings), kPageCallMs);
        if (!reply && page->epoch() != epoch) co_return;
        started = reply.has_value();
    }
    if (!started) {
        vyr::process::log_debug(kLog, "the workspace did not start: {}", evaluated ? *evaluated : evaluated.error());
        if (hooks.alert)
            co_await hooks.alert(vyr::l10n_ui::l10n_text_resolve(vyr::l10n_ui::l10n_text_new("unavailable")));
        co_return;
    }
    bool recovery_broken = false;
    auto recovery = vyr::prefs::prefs_get(kRecoveryKey);
    // A run that starts with nothing to recover has no use for the files the last one kept.
    if (!flags->ever_ready && (!recovery || recovery->empty()))
        prune_kept_files([](std::string_view) { return false; });
    if (recovery && !recovery->empty()) {
        auto text = std::make_shared<const std::string>(std::move(*recovery));
        auto streamed = co_await page->send_bytes("recovery", text);
        // The page refuses a recovery text it cannot read; one that did not arrive stays for the next start.
        if (!streamed && streamed.error() == kRecoveryRefused) {
            keep_aside(kRecoveryKey, *text, "the page could not read it");
            recovery_broken = true;
        }
    }
    if (settings_broken || recovery_broken) {
        Json told = recovery_failed_value();
        PageReply ignored = co_await page->call("error", std::move(told), kPageCallMs);
        (void)ignored;
    }
    flags->session_ready = true;
    flags->ever_ready = true;
    vyr::process::log_debug(kLog, "workspace ready");
    std::vector<std::string> files = std::exchange(flags->pending_files, {});
    vyr::core::spawn_on_ui(open_files_task(std::move(files), page, workspace));
}

Task<void> follow_system_theme(SharedPage page, bool dark) {
    PageReply ignored = co_await page->call("theme", Json(dark), kPageCallMs);
    (void)ignored;
}

namespace {

// The page lost its connection while it may hold unsaved work: bring it back,
// and when it does not come back, let the person decide.
Task<void> close_after_lost_page(SharedPage page, SharedFlags flags, QuitHooks hooks) {
    if (!page->epoch()) page->reconnect();
    for (std::uint32_t waited = 0; !flags->session_ready && waited < hooks.reconnect_ms; waited += 100) {
        vyr::core::UiTimer tick(100);
        co_await tick;
    }
    if (flags->session_ready) {
        PageReply reply = co_await page->call("quit", Json(nullptr), kQuitCallMs);
        if (reply) {
            if (reply->is_boolean() && reply->get<bool>() && hooks.close) hooks.close();
            co_return;
        }
        if (reply.error() != "Disconnected") co_return;
    }
    bool close = false;
    if (hooks.ask) close = co_await hooks.ask();
    if (close && hooks.close) hooks.close();
}

}  // namespace

Task<void> confirm_quit(SharedPage page, SharedFlags flags, bool session_ready, QuitHooks hooks) {
    if (!session_ready) {
        if (flags->ever_ready) {
            co_await close_after_lost_page(page, flags, std::move(hooks));
            co_return;
        }
        // The page never started: there is nothing of the person's in it.
        if (hooks.close) hooks.close();
        co_return;
    }
    PageReply reply = co_await page->call("quit", Json(nullptr), kQuitCallMs);
    if (reply) {
        if (reply->is_boolean() && reply->get<bool>() && hooks.close) hooks.close();
        co_return;
    }
    if (reply.error() == "Disconnected") co_await close_after_lost_page(page, flags, std::move(hooks));
    // False, another reply, a timeout or a busy channel: the window stays open.
}

}  // namespace vyr::editor
