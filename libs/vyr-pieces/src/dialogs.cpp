/*
 * Presents the prompt, open and save dialogs as tasks that suspend until the user answers. Each
 * dialog builds a DialogSpec, awaits the request and reduces the DialogResponse to the one kind of
 * answer it can use; any other kind counts as no answer. Saving does more: the content is first
 * staged in a private temporary file, whose path goes into the spec, and is written to the chosen
 * place after the answer. The staged file belongs to the task's frame, so it goes away on each
 * path that does not release it.
 */
#include "vyr/pieces/dialogs.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <unicode/uchar.h>

#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/atomic_file.hpp"
#include "vyr/process/utf8.hpp"
#include "os_error.hpp"

namespace vyr::pieces {

namespace fs = std::filesystem;
using vyr::spec::DialogResponse;
using vyr::spec::DialogSpec;

namespace {

// Letters and numbers are judged by Unicode property, so é, 日 and ١ stay, while a slash, a space
// or '?' does not. Dropping the slash keeps a suggested name from turning into a path.
bool keeps_in_name(char32_t c) {
    if (c == '-' || c == '.' || c == '_') return true;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Decodes one code point; invalid bytes come back as U+FFFD one at a time.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    // On success the decoder has moved i past the code point. On failure i must still move by one,
    // or the loop in staged_file_name would not end.
    if (auto c = vyr::process::utf8_decode(text, i)) return *c;
    ++i;
    return U'\uFFFD';
}

// Compares text without asking the file system: "/tmp/./x" equals "/tmp/x", but a link and its
// target count as different.
bool same_file_path(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

}  // namespace

// ---- prompt --------------------------------------------------------------------

PromptInput prompt_input_new(std::string title) {
    return PromptInput{std::move(title), "", "", vyr::l10n_ui::l10n_tr("vyr_ok"), vyr::l10n_ui::l10n_tr("vyr_cancel"),
                       std::nullopt};
}
PromptInput prompt_input_text(PromptInput input, std::string text) {
    input.text = std::move(text);
    return input;
}
PromptInput prompt_input_message(PromptInput input, std::string message) {
    input.message = std::move(message);
    return input;
}

vyr::core::Task<std::optional<std::string>> prompt_dialog(PromptInput input) {
    auto request = vyr::core::present_request_new(DialogSpec{std::move(input)});
    DialogResponse answer = co_await request;
    // Empty text is still an answer; a button or a cancel gives nullopt.
    if (auto* t = std::get_if<DialogResponse::Text>(&answer.value))
        co_return std::optional<std::string>(std::move(t->text));
    co_return std::optional<std::string>();
}

// ---- open ----------------------------------------------------------------------

OpenOptions dialog_open_options() { return OpenOptions{vyr::l10n_ui::l10n_tr("vyr_open"), {}}; }

vyr::core::Task<std::optional<std::string>> open_one_dialog(OpenOptions options) {
    auto request = vyr::core::present_request_new(
        DialogSpec{DialogSpec::FileOpen{std::move(options.title), std::move(options.filters), false}});
    DialogResponse answer = co_await request;
    // An empty path list is treated like a cancel, which also keeps front() from being called on
    // an empty vector.
    if (auto* p = std::get_if<DialogResponse::Paths>(&answer.value); p && !p->paths.empty())
        co_return std::optional<std::string>(std::move(p->paths.front()));
    co_return std::optional<std::string>();
}

vyr::core::Task<std::vector<std::string>> open_many_dialog(OpenOptions options) {
    auto request = vyr::core::present_request_new(
        DialogSpec{DialogSpec::FileOpen{std::move(options.title), std::move(options.filters), true}});
    DialogResponse answer = co_await request;
    // A cancel and an empty choice look the same to the caller: an empty list.
    if (auto* p = std::get_if<DialogResponse::Paths>(&answer.value)) co_return std::move(p->paths);
    co_return std::vector<std::string>();
}

// ---- save ----------------------------------------------------------------------

SaveOptions save_dialog_options(std::string data) {
    return SaveOptions{vyr::l10n_ui::l10n_tr("vyr_save"), "untitled.txt", {}, std::move(data)};
}

SaveOptions save_dialog_file_name(SaveOptions options, std::string_view name) {
    options.file_name = std::string(name);
    return options;
}

// Replaces each unwanted code point or bad byte by one '_': for pid 1, "../../etc/passwd" gives
// "vyr-save-1-.._.._etc_passwd". An empty suggestion becomes "untitled".
std::string staged_file_name(pid_t pid, std::string_view suggested) {
    std::string safe;
    for (std::size_t i = 0; i < suggested.size();) {
        std::size_t start = i;
        char32_t c = next_code_point(suggested, i);
        if (c != 0xFFFD && keeps_in_name(c)) safe.append(suggested.substr(start, i - start));
        else safe += '_';
    }
    if (safe.empty()) safe = "untitled";
    return "vyr-save-" + std::to_string(pid) + "-" + safe;
}

namespace {

// The staged name with room left for the temporary's random part: a long
// suggested name is cut at a character boundary instead of making the save fail.
std::string fit_staged_name(std::string name) {
    // Counted in bytes, as NAME_MAX is: what remains for the name after the dash, the random
    // digits and the suffix.
    constexpr std::size_t kRoom =
        NAME_MAX - 1 - vyr::process::kTempNameDigits - vyr::process::kTempNameSuffix.size();  // 1: the "-"
    if (name.size() > kRoom) {
        // Cutting at kRoom exactly could split a multi-byte character and leave invalid UTF-8.
        name.resize(vyr::process::utf8_floor(name, kRoom));
    }
    return name + "-";
}

}  // namespace

// Gives the chosen text as the dialog sent it (a URL stays a URL), nullopt when nothing was
// chosen, or an error when staging, the answer's form or the final write fails. The options are
// taken by value because the frame needs them after the suspension.
vyr::core::Task<std::expected<std::optional<std::string>, DialogIoError>> save_dialog(SaveOptions options) {
    using Result = std::expected<std::optional<std::string>, DialogIoError>;
    // A private file with a random name: nobody else can read the content or
    // plant a link where it goes.
    auto staged = vyr::process::create_temp_file(vyr::platform::spec_temp_dir(),
                                                 fit_staged_name(staged_file_name(::getpid(), options.file_name)));
    if (!staged) co_return Result(std::unexpect, os_error(staged.error().error, staged.error().message));
    if (auto w = vyr::process::write_all(staged->fd(), options.data); !w)
        co_return Result(std::unexpect, os_error(w.error().error, w.error().message));
    // Closed before the dialog appears, so a late write error is reported while nothing has been
    // shown yet.
    if (auto c = staged->close(); !c) co_return Result(std::unexpect, os_error(c.error().error, c.error().message));
    fs::path staged_path = staged->path();

    // Title, name and filters are moved out here, but options.data has to stay: the final write
    // takes the content from it, not from the staged file.
    auto request = vyr::core::present_request_new(DialogSpec{DialogSpec::FileSave{
        std::move(options.title), std::move(options.file_name), staged_path.string(), std::move(options.filters)}});
    DialogResponse answer = co_await request;

    auto* paths = std::get_if<DialogResponse::Paths>(&answer.value);
    // Returning here destroys staged, which removes its file.
    if (!paths || paths->paths.empty()) co_return Result(std::optional<std::string>());
    std::string chosen = std::move(paths->paths.front());
    // The decoded path is used for writing, while chosen keeps the original text for the result.
    std::optional<std::string> target = file_url_to_paths(chosen);
    if (!target)
        co_return Result(std::unexpect, DialogIoError{DialogIoError::Kind::Unsupported, 0,
                                                      "the chosen place is not a file path: " + chosen});
    // Without the release, the end of this frame would delete the very file the user picked.
    if (same_file_path(*target, staged_path)) {
        // The content is already where the user wants it.
        staged->release();
        co_return Result(std::optional<std::string>(std::move(chosen)));
    }
    // The rules of every save: a link is written through and stays, a file
    // nobody may write is refused, and the file keeps its owner, attributes,
    // ACL and every name it has.
    auto refused = [&](int error, std::string what) {
        // The error names the place the user chose, not the file a link there leads to.
        DialogIoError e = os_error(error, std::move(what));
        e.path = *target;
        return Result(std::unexpect, std::move(e));
    };
    // Resolves the place first, so the replacement below works on the file behind a link and
    // leaves the link alone.
    auto place = vyr::process::save_target(*target);
    if (!place) co_return refused(place.error().error, place.error().message);
    if (auto written = vyr::process::replace_whole(place->path, options.data, vyr::process::document_replace_options());
        !written)
        co_return refused(written.error().error, written.error().message);
    co_return Result(std::optional<std::string>(std::move(chosen)));
}

}  // namespace vyr::pieces
