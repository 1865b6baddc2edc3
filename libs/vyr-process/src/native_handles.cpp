#include "vyr/process/native_handles.hpp"

#include <atomic>

#include "vyr/process/panic.hpp"

namespace vyr::process {

namespace {
std::atomic<const NativeHandleRecord*> registered{nullptr};
}  // namespace

void native_handle_record_register(const NativeHandleRecord& record) {
    if (record.made == nullptr || record.live == nullptr || record.destroy == nullptr)
        panic("a native handle record needs all three entries");
    // Kept for the process: a reader may still hold the record this one replaces.
    registered.store(new NativeHandleRecord(record), std::memory_order_release);
}

const NativeHandleRecord& native_handle_record() {
    const NativeHandleRecord* record = registered.load(std::memory_order_acquire);
    if (record == nullptr) panic("no native handle record is registered: the native layer is not loaded");
    return *record;
}

}  // namespace vyr::process
