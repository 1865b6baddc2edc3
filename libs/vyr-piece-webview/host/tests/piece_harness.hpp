#pragma once
// The piece's side of an engine test: its UI tasks on the Qt loop, one view's
// event context, and host reports handed to its dispatcher.

#include <QApplication>
#include <QTimer>

#include <memory>
#include <optional>
#include <string_view>

#include "engine_harness.hpp"
#include "vyr/core/task.hpp"
#include "vyr/reactive/owner.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/webview/dispatch.hpp"

namespace host_test {

// The UI thread's posters on the Qt loop, as the native layer's post queue runs them.
inline void run_tasks_on_qt() {
    vyr::reactive::install_main_poster([](vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(qApp, [shared] { (*shared)(); }, Qt::QueuedConnection);
    });
    vyr::reactive::install_delayed_poster([](std::uint32_t ms, vyr::reactive::Job job) {
        auto shared = std::make_shared<vyr::reactive::Job>(std::move(job));
        QMetaObject::invokeMethod(
            qApp, [ms, shared] { QTimer::singleShot(ms, qApp, [shared] { (*shared)(); }); }, Qt::QueuedConnection);
    });
}

// One piece: its owner and the context its host events are dispatched with.
struct PieceUnderTest {
    vyr::reactive::OwnerKey owner = vyr::reactive::reactive_create_root_owner();
    vyr::webview::WebViewEventContext context;
    void dispatch(double code, std::string_view payload) {
        vyr::webview::host_event_dispatch(owner, context, code, payload);
    }
};

inline PieceUnderTest*& current_piece() {
    static PieceUnderTest* piece = nullptr;
    return piece;
}
inline void dispatch(double code, std::string_view payload) { current_piece()->dispatch(code, payload); }

template <class T>
vyr::core::Task<void> store(vyr::core::Task<T> task, std::optional<T>* out) {
    *out = co_await std::move(task);
}

}  // namespace host_test
