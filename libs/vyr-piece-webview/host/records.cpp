// The host's state and its view records: finding a view's record by its
// engine or its handle, and disposing of it.

#include "host_internal.hpp"
#include "native_handle.hpp"

namespace vyr::webview::host {

namespace {

void release_handle(void* handle) { vyr::xaml::destroy_native_handle(handle); }

}  // namespace

HostState& state() {
    static HostState value;
    return value;
}

ViewRecord* record_of_engine(void* engine) {
    auto& records = state().records;
    auto it = records.find(engine);
    return it == records.end() ? nullptr : it->second.get();
}

ViewRecord* record_of_handle(void* handle) {
    if (handle == nullptr) return nullptr;
    auto it = state().handles.find(handle);
    return it == state().handles.end() ? nullptr : record_of_engine(it->second);
}

void dispose_view(void* engine) {
    auto& records = state().records;
    auto it = records.find(engine);
    if (it == records.end()) return;
    std::unique_ptr<ViewRecord> record = std::move(it->second);
    records.erase(it);
    state().handles.erase(engine);
    // Deleting the host deletes the view, which deletes its page.
    if (record->host) record->host->deleteLater();
    release_handle(engine);
}

void nested_loop_left(void* engine) {
    if (ViewRecord* still = record_of_engine(engine)) {
        --still->open_choosers;
        if (still->dispose_pending && still->open_choosers == 0) dispose_view(engine);
    }
}

std::string error_reply(std::string_view name, std::string_view message) {
    std::string out = "0";
    out.push_back(kUnit);
    out.append(name);
    out.push_back(kUnit);
    out.append(message);
    return out;
}

}  // namespace vyr::webview::host
