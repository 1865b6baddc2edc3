#pragma once
// Gesture recognition on elements: the per-element record every recogniser and
// the hit slop share, and the pointer input the recognisers read, made from
// Qt's mouse, wheel, touch and hover events. UI thread only.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "vyr_xaml.h"

class QPointingDevice;

namespace vyr::xaml {

inline constexpr int32_t kDeviceTouch = VYR_POINTER_TOUCH, kDeviceMouse = VYR_POINTER_MOUSE,
                         kDevicePen = VYR_POINTER_PEN;

struct TraceRecord {
    double x = 0, y = 0, pressure = 0;
    int32_t device = kDeviceMouse;
    int32_t phase = 0;  // 0 down, 1 moved, 2 unchanged, 3 up, 4 cancelled
};

// What the recognisers of one element share; handlers hold it, so it outlives its table entry.
struct VyrGestures {
    bool tap_enabled = false;
    bool double_tap_enabled = false;
    bool long_press_hooked = false;
    bool press_hooked = false;
    bool trace_hooked = false;
    uint32_t tap_generation = 0;
    uint32_t long_press_generation = 0;
    bool mouse_long_press_armed = false;
    bool suppress_next_tap = false;
    float long_press_x = 0, long_press_y = 0;
    bool press_active = false;
    uint32_t press_pointer = 0;
    float press_x = 0, press_y = 0;
    std::map<uint32_t, TraceRecord> trace_pointers;
    uint64_t trace_token = 0;
    int32_t drag_mode = 0;
    int32_t manipulation_mode = kManipulationSystem;
    double slop_left = 0, slop_top = 0, slop_right = 0, slop_bottom = 0;

    static constexpr int32_t kManipulationSystem = 0x10000;
};

// The element's record, made on first use; vyr_xaml_destroy erases the entry.
std::shared_ptr<VyrGestures> gesture_state_of(void* handle);
// The record of a widget named by some handle, or null.
std::shared_ptr<VyrGestures> gesture_state_of_widget(const QWidget* widget);
void add_manipulation_mode(VyrGestures& gestures, int32_t bits);

// One pointer input as the recognisers see it, in the element's coordinates.
struct PointerInput {
    enum class Kind : uint8_t { Down, Move, Up, Cancel, Wheel, Enter, Hover, Leave, Unloaded } kind = Kind::Move;
    uint32_t id = 0;  // 0 for the mouse, the platform's id for touch and pen
    int32_t device = kDeviceMouse;
    QPointF pos;
    bool primary = false;  // left mouse button, or a touch or pen in contact
    bool shift = false, ctrl = false;
    double pressure = 1.0;
    QPoint wheel;  // angle delta, eighths of a degree
    bool double_click = false;
    // Several contacts move in one touch event: only its last input closes the frame.
    bool frame_end = true;
};

// The band around a panel's bounds that still takes its input (top, bottom, left,
// right, each as x, y, width, height in the panel's coordinates).
std::array<QRectF, 4> slop_bands(QWidget* element, const VyrGestures& gestures);
// The element's bounds widened by its slop.
QRectF slop_bounds(QWidget* element, const VyrGestures& gestures);

// Whether the pointer input is a primary press (left mouse button, or a contact).
bool is_primary_press(const PointerInput& input);
// 0 touch screen, 2 pen, 1 anything else (mice, touch pads, none).
int32_t device_kind(const QPointingDevice* device);

}  // namespace vyr::xaml
