// The standard edit actions on the focused element of a view's page.

#include <QWebEnginePage>

#include <array>
#include <cstdint>

#include "host_internal.hpp"
#include "vyr/xaml/entry_guard.hpp"

using namespace vyr::webview::host;

extern "C" void vyr_webview_xaml_edit_action(void* view, uint8_t action) {
    vyr::xaml::entry_guard([&] {
        // In the order of the header's numbering.
        static constexpr std::array<QWebEnginePage::WebAction, 4> actions = {
            QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
        if (action >= actions.size()) return;
        ViewRecord* record = record_of_handle(view);
        if (record != nullptr && record->page) record->page->triggerAction(actions[action]);
    });
}
