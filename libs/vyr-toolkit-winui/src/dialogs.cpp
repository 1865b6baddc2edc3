// Dialogs and pickers: the request is flattened into texts for one of the
// native presenters; the answer comes back through the present callback.

#include <variant>

#include "vyr/spec/helpers.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

// Sends a dialog request to the native presenter that fits its alternative. Presenting and
// dismissing share nothing here but the number: the id given to a presenter is what ties a later
// answer or dismissal to its request. The call hands over texts and the main window as owner, and
// no result is returned from it.
void WinuiBackend::dismiss_dialog(std::uint64_t token) { vyr_xaml_dismiss_dialog(token); }

void WinuiBackend::present_dialog(std::uint64_t id, const vyr::core::PresentationRequest& presentation) {
    using vyr::spec::DialogSpec;
    const DialogSpec& request = presentation.spec;
    void* owner = main_window;
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            // Each text lives in a named local because the presenter gets bare pointers, which
            // must stay valid until its call returns.
            CText title = to_c_string(r.title);
            if constexpr (std::is_same_v<R, DialogSpec::Message>) {
                // A message that is not set goes over as an empty text.
                CText message = to_c_string(r.message.value_or(""));
                // Labels and roles come from the whole request, not from the visited alternative.
                CText labels = to_c_string(vyr::spec::spec_dialog_button_labels(request));
                CText roles = to_c_string(vyr::spec::spec_dialog_button_roles(request));
                vyr_xaml_present_dialog(id, title.c_str(), message.c_str(), labels.c_str(), roles.c_str(), owner);
            } else if constexpr (std::is_same_v<R, DialogSpec::Prompt>) {
                CText message = to_c_string(r.message.value_or(""));
                CText placeholder = to_c_string(r.placeholder), initial = to_c_string(r.text),
                      accept = to_c_string(r.accept_label), cancel = to_c_string(r.cancel_label);
                vyr_xaml_present_prompt(id, title.c_str(), message.c_str(), placeholder.c_str(), initial.c_str(),
                                        accept.c_str(), cancel.c_str(), owner);
            } else if constexpr (std::is_same_v<R, DialogSpec::FileOpen>) {
                CText filters = to_c_string(vyr::spec::spec_dialog_filters(request));
                vyr_xaml_present_file_open(id, title.c_str(), filters.c_str(), r.multiple ? 1 : 0, owner);
            } else if constexpr (std::is_same_v<R, DialogSpec::FolderOpen>) {
                vyr_xaml_present_folder_open(id, title.c_str(), owner);
            } else {
                // This last branch takes whatever the tests above left over, so a new alternative
                // with these same fields would be presented as a file save without a compile
                // error.
                CText name = to_c_string(r.file_name);
                CText filters = to_c_string(vyr::spec::spec_dialog_filters(request));
                vyr_xaml_present_file_save(id, title.c_str(), name.c_str(), filters.c_str(), owner);
            }
        },
        request.value);
}

}  // namespace vyr::winui
