#pragma once
// The thread's event sink: every native report becomes a (key, NativeEvent)
// pair handed to it. Start-up installs one that feeds the view tree's queue.

#include <functional>

#include "vyr/core/tree/native_event.hpp"

namespace vyr::winui {

using vyr::core::NativeEvent;
using vyr::core::NativeViewKey;

// The key of the application and its main window.
inline constexpr NativeViewKey kMainWindowKey = ~NativeViewKey{0};

using EventSink = std::function<void(NativeViewKey, NativeEvent)>;

// Makes the sink the thread's one; the previous sink is dropped.
void install_event_sink(EventSink sink);
// Hands the pair to the thread's sink; without one the event is dropped.
void dispatch_native_event(NativeViewKey key, NativeEvent event);

}  // namespace vyr::winui
