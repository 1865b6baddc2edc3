#pragma once
// Ready-made dialogs, each awaited inside a UI task: a choice between buttons,
// a text prompt, open one or several files, and save (the content is staged in
// a private temporary file, then written to the chosen place). What callers do
// with an answer (read the file, name it) is in chosen_files.hpp.
//
//   auto path = co_await vyr::pieces::open_one_dialog(vyr::pieces::dialog_open_options());

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vyr/core/runtime/present.hpp"
#include "vyr/core/runtime/task.hpp"
#include "vyr/pieces/chosen_files.hpp"
#include "vyr/spec/dialog.hpp"

namespace vyr::pieces {

// ---- choice --------------------------------------------------------------------

template <class T>
struct ChoiceButton {
    std::string label;
    std::uint8_t role = 0;
    T value;
};

template <class T>
struct ChoiceInput {
    std::string title;
    std::vector<ChoiceButton<T>> buttons;
    std::optional<std::string> message;
    std::uint8_t kind = 0;
};

// The value of the chosen button; nothing for any other answer.
template <class T>
vyr::core::Task<std::optional<T>> choice_dialog(ChoiceInput<T> input) {
    vyr::spec::DialogSpec::Message spec{std::move(input.title), {}, std::move(input.message), input.kind};
    std::vector<T> values;
    for (ChoiceButton<T>& b : input.buttons) {
        spec.buttons.push_back(vyr::spec::DialogButton{std::move(b.label), b.role});
        values.push_back(std::move(b.value));
    }
    // A named request: g++ 12 can lose a temporary that lives across co_await.
    auto request = vyr::core::present_request_new(vyr::spec::DialogSpec{std::move(spec)});
    vyr::spec::DialogResponse answer = co_await request;
    if (auto* b = std::get_if<vyr::spec::DialogResponse::Button>(&answer.value); b && b->index < values.size())
        co_return std::optional<T>(std::move(values[b->index]));
    co_return std::optional<T>();
}

// ---- prompt --------------------------------------------------------------------

using PromptInput = vyr::spec::DialogSpec::Prompt;
// Empty placeholder and text, the translated "vyr_ok" / "vyr_cancel" labels, no message.
PromptInput prompt_input_new(std::string title);
PromptInput prompt_input_text(PromptInput input, std::string text);
PromptInput prompt_input_message(PromptInput input, std::string message);

vyr::core::Task<std::optional<std::string>> prompt_dialog(PromptInput input);

// ---- open ----------------------------------------------------------------------

struct OpenOptions {
    std::string title;
    std::vector<vyr::spec::FileFilter> filters;
};
// Titled with the translated "vyr_open", no filters.
OpenOptions dialog_open_options();

vyr::core::Task<std::optional<std::string>> open_one_dialog(OpenOptions options);
vyr::core::Task<std::vector<std::string>> open_many_dialog(OpenOptions options);

// ---- save ----------------------------------------------------------------------

struct SaveOptions {
    std::string title;
    std::string file_name;
    std::vector<vyr::spec::FileFilter> filters;
    std::string data;
};
// Titled with the translated "vyr_save", suggesting "untitled.txt", no filters.
SaveOptions save_dialog_options(std::string data);
SaveOptions save_dialog_file_name(SaveOptions options, std::string_view name);

// "vyr-save-<pid>-<name>": letters, digits, "-", "." and "_" stay, anything else
// becomes "_"; an empty name is "untitled". The staged file's name begins with it.
std::string staged_file_name(pid_t pid, std::string_view suggested);

// The chosen place as the picker answered it (a path or a "file://" URL) once the
// content is there; nothing when the user cancelled; an error when the content
// could not be staged or written.
vyr::core::Task<std::expected<std::optional<std::string>, DialogIoError>> save_dialog(SaveOptions options);

}  // namespace vyr::pieces
