#pragma once
// Page prompts and notices: the prompt report the native host raises (code -11)
// and the answer that goes back as cmd::Answer; the application's handler of each
// prompt kind, else a built-in default on the framework's dialogs; the notices
// of load errors and renderer loss (code -12). UI thread only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "vyr/core/runtime/task.hpp"
#include "vyr/pieces/dialogs.hpp"
#include "vyr/webview/reports.hpp"

namespace vyr::webview {

struct WebCommandTarget;

enum class DialogKind : std::uint8_t { Alert, Confirm, Prompt };

namespace prompt {
struct Dialog {
    std::uint64_t id = 0;
    DialogKind dialog = DialogKind::Alert;
    std::string message;
    std::string default_text;
    std::string url;
    friend bool operator==(const Dialog&, const Dialog&) = default;
};
struct Auth {
    std::uint64_t id = 0;
    std::string host;
    std::string realm;
    bool proxy = false;
    std::uint32_t failures = 0;
    friend bool operator==(const Auth&, const Auth&) = default;
};
struct Files {
    std::uint64_t id = 0;
    std::vector<std::string> accept;
    bool multiple = false;
    friend bool operator==(const Files&, const Files&) = default;
};
struct Download {
    std::uint64_t id = 0;
    std::string url;
    std::string name;
    std::string mime;
    std::int64_t size = -1;  // negative: unknown
    friend bool operator==(const Download&, const Download&) = default;
};
}  // namespace prompt
using PromptReport = std::variant<prompt::Dialog, prompt::Auth, prompt::Files, prompt::Download>;

std::string prompt_report_write(const PromptReport& report);
ReadResult<PromptReport> prompt_report_read(std::string_view text);

// The decision on a prompt. The password is wiped when the answer goes.
struct Answer {
    bool ok = false;
    std::optional<std::string> text;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::vector<std::string> paths;
    // A download: the file name (kept inside the folder) and the folder it is saved into.
    std::optional<std::string> name;
    std::optional<std::string> folder;

    Answer() = default;
    Answer(const Answer&) = default;
    Answer(Answer&&) noexcept = default;
    Answer& operator=(const Answer&) = default;
    Answer& operator=(Answer&&) noexcept = default;
    ~Answer();
};
std::string answer_write(const Answer& answer);
ReadResult<Answer> answer_read(std::string_view text);
// What the native host takes for a file chooser: the chosen paths joined by
// U+001F, or "" (cancel) when the answer is not ok or does not read.
std::string answer_paths_text(std::string_view answer_json);
// Overwrites the text's bytes before it is released (for texts that held a secret).
void secret_wipe(std::string& text) noexcept;

// Answers one prompt, once; dropped unanswered it answers cancel.
class PromptResponder {
public:
    using Sink = std::function<void(std::uint64_t id, const Answer&)>;
    PromptResponder(std::uint64_t id, Sink sink);
    PromptResponder(PromptResponder&&) noexcept = default;
    PromptResponder& operator=(PromptResponder&&) noexcept;
    PromptResponder(const PromptResponder&) = delete;
    PromptResponder& operator=(const PromptResponder&) = delete;
    ~PromptResponder();

    std::uint64_t id() const { return id_; }
    void ok();
    void cancel();
    void text(std::string text);
    // ok when at least one path is given.
    void paths(std::vector<std::string> paths);
    // Saves a download as `name` in `folder` (an absolute path to an existing folder).
    void save(std::string folder, std::string name);
    // Any other answer (credentials, for one).
    void answer(Answer answer);

private:
    void send(const Answer& answer);
    std::uint64_t id_ = 0;
    std::shared_ptr<Sink> sink_;  // empty once answered
};

// The sink that sends answers to a view as cmd::Answer; none for an unavailable view.
PromptResponder::Sink prompt_answer_sink(const WebCommandTarget& target);

// A download as its handler sees it: a name that stays inside the folder it is
// saved into, and the size when it is known.
struct DownloadRequest {
    std::uint64_t id = 0;
    std::string url;
    std::string name;
    std::string mime;
    std::optional<std::uint64_t> size;
};

// The application's prompt and notice handlers; each is optional.
struct PromptHandlers {
    std::function<void(const prompt::Dialog&, PromptResponder)> dialog;
    std::function<void(const prompt::Auth&, PromptResponder)> auth;
    std::function<void(const prompt::Files&, PromptResponder)> files;
    std::function<void(const DownloadRequest&, PromptResponder)> download;
    std::function<void(const notice::LoadError&)> load_error;
    std::function<void(bool crashed)> renderer_gone;
    bool any_prompt() const { return dialog || auth || files || download; }
};

// Decides one prompt payload; an undecodable one is dropped (and said once).
void prompt_dispatch(const PromptHandlers& handlers, std::string_view payload, const WebCommandTarget& target);
void notice_dispatch(const PromptHandlers& handlers, std::string_view payload);

// The file types a chooser's accept entries name; empty (no filter) as soon as
// one entry is neither a known extension nor a listed MIME type.
std::vector<std::string> accept_to_extensions(const std::vector<std::string>& accept);
// The suggested name as a plain file name: no folders, no leading dots, no
// reserved device name, no characters file systems refuse, at most
// kDownloadNameMax bytes (cut on a character boundary, the extension kept);
// "download" when nothing is left.
inline constexpr std::size_t kDownloadNameMax = 255;
std::string download_name(std::string_view suggested);
// Takes a file for a download in `folder`: `name` when nothing there has it,
// else the first free "name (n)", the number before the last extension
// ("report.v2 (1).txt"), each kept within kDownloadNameMax bytes. The file is
// made empty and exclusively (O_EXCL), so downloads that start together each
// get their own; the name taken, or the error (file_exists when 9999 are
// taken). A download never replaces a file.
std::expected<std::string, std::error_code> download_claim_name(const std::filesystem::path& folder,
                                                                std::string_view name);
// The host name of the page that asks, or nothing.
std::optional<std::string> dialog_title(std::string_view url);

// A page's confirm and prompt as the framework's dialogs: the message, and the
// buttons labelled with the translated "vyr_ok" and "vyr_cancel"; the prompt's
// field starts empty.
vyr::pieces::ChoiceInput<bool> page_confirm_dialog(std::string message);
vyr::pieces::PromptInput page_prompt_dialog(std::string message);

// The built-in defaults, on the framework's dialogs.
vyr::core::Task<void> browsing_prompt_task(prompt::Dialog report, PromptResponder responder);
vyr::core::Task<void> file_prompt_task(std::vector<std::string> accept, std::vector<std::string> extensions,
                                       bool multiple, PromptResponder responder);

}  // namespace vyr::webview
