#include "vyr/winui/events.hpp"

#include <memory>
#include <utility>

#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui {

void install_event_sink(EventSink sink) {
    auto shared = std::make_shared<const EventSink>(std::move(sink));
    std::shared_ptr<const EventSink> old;
    {
        auto cell = toolkit_state().sink.borrow();
        old = std::exchange(*cell, std::move(shared));
    }
    // The old sink goes after the cell is free: dropping it may run anything.
}

void dispatch_native_event(NativeViewKey key, NativeEvent event) {
    std::shared_ptr<const EventSink> sink;
    {
        auto cell = toolkit_state().sink.borrow();
        sink = *cell;
    }
    if (!sink || !*sink) return;
    // The cell is free during the call: a sink may dispatch or install a new sink.
    (*sink)(key, std::move(event));
}

}  // namespace vyr::winui
