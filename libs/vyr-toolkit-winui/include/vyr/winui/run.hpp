#pragma once
// The backend's entry: settles the application id and the single instance,
// derives the accent shades, creates the main window with its chrome, registers
// the global callbacks, mounts the window content and runs the loop.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vyr/core/runtime/app.hpp"
#include "vyr/core/tree/backend_registry.hpp"
#include "vyr/geometry/color.hpp"
#include "vyr/reactive/poster.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/native_text.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

// Returns when the loop has ended (or at once when the window could not be made);
// ends the process with 0 when a running instance took the command line.
void winui_run(std::unique_ptr<WinuiBackend> backend, const vyr::core::AppDescriptor& descriptor,
               const vyr::core::WindowCreated& window_created);

// VYR_APP_ID when set, valid and not empty, else the built-in id.
std::string resolve_app_id();

// The native layer's call for a posted job: runs it and frees it.
void run_posted_job(void* job) noexcept;
// Any thread: runs the job once on the UI thread.
void winui_post_to_ui(vyr::reactive::Job job);
// Any thread: runs the job after the delay; delays of 2^31 ms and more are posted in steps.
void winui_post_delayed(std::uint32_t delay_ms, vyr::reactive::Job job);

// The seven 0xRRGGBB accent shades of a tint pair, in the native layer's order.
std::array<std::uint32_t, 7> accent_shades(const vyr::geometry::LightDark& tint);
// The chrome record of a descriptor (or a secondary window's spec).
VyrXamlChrome chrome_from_descriptor(const vyr::core::AppDescriptor& descriptor);
// Truncated toward zero, clamped to the signed 32-bit range; NaN gives 0.
std::int32_t pixels_from(double value) noexcept;

// The name the backend registers under.
inline constexpr std::string_view backend_name = "winui";

}  // namespace vyr::winui
