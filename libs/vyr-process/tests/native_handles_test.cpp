/*
 * Walks the native handle record from unregistered to registered in one test, then follows a
 * single handle through its made, live and destroy callbacks.
 */
#include <gtest/gtest.h>

#include <set>

#include "vyr/process/native_handles.hpp"
#include "vyr/process/panic.hpp"

namespace {

// The callbacks capture nothing, so they reach their shared state through this function's static
// set.
std::set<const void*>& live() {
    static std::set<const void*> handles;
    return handles;
}

// The only test in this program that registers: before it, nothing is registered.
TEST(NativeHandleRecordTest, AskingBeforeARegistrationPanicsAndTheRegisteredRecordAnswers) {
    EXPECT_THROW(vyr::process::native_handle_record(), vyr::Panic);
    EXPECT_THROW(vyr::process::native_handle_record_register({}), vyr::Panic);
    // The refused empty record must leave nothing behind, so asking still panics.
    EXPECT_THROW(vyr::process::native_handle_record(), vyr::Panic);

    vyr::process::native_handle_record_register({[](void* h) noexcept { live().insert(h); },
                                                 [](const void* h) noexcept { return live().contains(h); },
                                                 [](void* h) { live().erase(h); }});
    const vyr::process::NativeHandleRecord& record = vyr::process::native_handle_record();
    // Only the address serves as the handle; the value is not read.
    int handle = 0;
    EXPECT_FALSE(record.live(&handle));
    record.made(&handle);
    EXPECT_TRUE(record.live(&handle));
    record.destroy(&handle);
    EXPECT_FALSE(record.live(&handle));
}

}  // namespace
