/*
 * Fills an EditorDialogs with the stock dialogs for opening, saving and alerting, wrapped as
 * callables so that the calling code need not name them.
 */
#include "page.hpp"

namespace vyr::editor {

EditorDialogs editor_dialogs_default() {
    EditorDialogs d;
    d.open_many = [] { return vyr::pieces::open_many_dialog(vyr::pieces::dialog_open_options()); };
    d.save = [](vyr::pieces::SaveOptions options) { return vyr::pieces::save_dialog(std::move(options)); };
    d.alert = [](std::string text) -> vyr::core::Task<void> {
        vyr::pieces::ChoiceInput<int> input;
        input.title = std::move(text);
        // Awaited so that the alert's task ends after the dialog does.
        auto ignored = co_await vyr::pieces::choice_dialog(std::move(input));
        (void)ignored;
    };
    return d;
}

}  // namespace vyr::editor
