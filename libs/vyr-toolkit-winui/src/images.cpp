// Images and canvases: the image table of ImageInfo records beside the native
// registry, the bytes of a registered image and of one view's capture,
// off-screen canvas rendering, and the commands of canvas views. Every
// asynchronous outcome is reported as an event to the application key.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "vyr/platform/assets.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/spec/helpers.hpp"
#include "vyr/spec/paint.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/queries.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui {

namespace {

using vyr::core::ImageInfo;

// Format code of images drawn from paint commands, which have no encoded file behind them.
// register_image stores the same number when it does not recognise the format.
constexpr std::uint8_t kRenderedFormat = 255;

// Each thread has its own table, so an image entered on one thread is not found from another.
vyr::process::BorrowCell<std::map<std::uint64_t, ImageInfo>>& image_table() {
    thread_local vyr::process::BorrowCell<std::map<std::uint64_t, ImageInfo>> table("image table");
    return table;
}

// The native calls take 32-bit signed lengths. A larger size is cut to 2147483647 instead of
// wrapping to a negative number.
std::int32_t length_of(std::size_t size) {
    return static_cast<std::int32_t>(std::min<std::size_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// The negated comparison also catches NaN, which gives 0 like zero and negative values. The upper
// bound is tested before the cast because converting an out-of-range double is undefined
// behaviour. 12.9 gives 12.
std::int32_t saturate_i32(double value) {
    if (!(value > 0)) return 0;
    if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Bytes the native layer allocated: copied, then given back to the C allocator.
std::optional<std::vector<std::uint8_t>> take_native_bytes(std::uint8_t* data, std::int32_t length) {
    // A null pointer means there is no result. A pointer with a length of zero or less still
    // counts as a result, an empty one.
    if (data == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes(data, data + std::max(length, 0));
    std::free(data);
    return bytes;
}

// Paint commands in the form the native calls take: the binary records, and their strings joined
// into one text with 1F between them.
struct EncodedCommands {
    vyr::spec::PaintBuffer buffer;
    std::string strings;
};

// Text commands name their font by its source: a packaged font file beside the
// program is drawn from that file.
EncodedCommands encode(const vyr::core::PaintCommands& given) {
    // Font families are rewritten below, so this works on a copy; the caller's commands are const
    // and may be shared.
    vyr::core::PaintCommands commands = given;
    for (vyr::spec::PaintCommand& command : commands)
        if (auto* text = std::get_if<vyr::spec::PaintCommand::Text>(&command.value); text && text->family)
            text->family = resolve_font_family(*text->family);
    EncodedCommands out{vyr::spec::paint_encode(commands), {}};
    for (std::size_t i = 0; i < out.buffer.strings.size(); ++i) {
        if (i > 0) out.strings.push_back('\x1f');
        out.strings += out.buffer.strings[i];
    }
    return out;
}

}  // namespace

void WinuiBackend::register_image(std::uint64_t key, std::vector<std::uint8_t> bytes) {
    // The native registry gets the bytes before the header is read, so an image without a readable
    // size has to be released again below.
    const bool kept = vyr_xaml_image_keep(key, bytes.data(), length_of(bytes.size())) != 0;
    auto format = vyr::platform::image_format_sniff(bytes);
    auto size = vyr::platform::image_size_from_header(bytes);
    std::optional<ImageInfo> info;
    if (kept && size) {
        const auto code = format ? static_cast<std::uint8_t>(*format) : std::uint8_t{255};
        // JPEG and BMP images are recorded as opaque. Any other format, an unrecognised one
        // included, is recorded as possibly transparent.
        const bool opaque = format == vyr::platform::ImageFormat::Jpeg || format == vyr::platform::ImageFormat::Bmp;
        info = ImageInfo{double(size->width), double(size->height), 1.0, code, !opaque};
        image_table().with([&](auto& table) { table.insert_or_assign(key, *info); });
    } else {
        vyr_xaml_image_release(key);
    }
    // Sent on both paths: an event without info tells the application that the image was not
    // registered. The table access has ended by now, so a handler can ask for image_info.
    dispatch_native_event(kMainWindowKey, NativeEvent{vyr::core::ev::ImageRegistered{key, info}});
}

void WinuiBackend::unregister_image(std::uint64_t key) {
    image_table().with([&](auto& table) { table.erase(key); });
    vyr_xaml_image_release(key);
}

std::optional<ImageInfo> WinuiBackend::image_info(std::uint64_t key) {
    // Hands out a copy, which stays valid when the entry is replaced or erased later.
    return image_table().with([&](auto& table) -> std::optional<ImageInfo> {
        auto it = table.find(key);
        if (it == table.end()) return std::nullopt;
        return it->second;
    });
}

void WinuiBackend::capture_view(std::uint64_t request, vyr::core::NativeView view,
                                std::optional<vyr::core::Size> size) {
    std::int32_t length = 0;
    // Without a requested size both dimensions are passed as 0. A null result still leads to an
    // event, one without bytes, so the request does not stay unanswered.
    std::uint8_t* png = vyr_xaml_capture_element(native_handle(view), size ? saturate_i32(size->width) : 0,
                                                 size ? saturate_i32(size->height) : 0, &length);
    dispatch_native_event(kMainWindowKey,
                          NativeEvent{vyr::core::ev::ViewCaptured{request, take_native_bytes(png, length)}});
}

void WinuiBackend::image_bytes(std::uint64_t request, std::uint64_t key, const vyr::core::ImageBytesOptions& options) {
    std::optional<std::vector<std::uint8_t>> bytes;
    // A request marked to fail skips the native export but gets its event all the same, without
    // bytes.
    if (!options.fail) {
        std::int32_t length = 0;
        std::uint8_t* png = vyr_xaml_export_canvas(key, options.size ? saturate_i32(options.size->width) : 0,
                                                   options.size ? saturate_i32(options.size->height) : 0, &length);
        bytes = take_native_bytes(png, length);
    }
    dispatch_native_event(kMainWindowKey, NativeEvent{vyr::core::ev::ViewCaptured{request, std::move(bytes)}});
}

void WinuiBackend::render_canvas_image(std::uint64_t key, std::shared_ptr<const vyr::core::PaintCommands> commands,
                                       vyr::core::Size size, double scale) {
    // Drawing happens in physical pixels, and those pixels, not the size passed in, are recorded
    // with the scale.
    const auto [width, height] = vyr::spec::physical_size_px(size.width, size.height, scale);
    EncodedCommands encoded = encode(commands ? *commands : vyr::core::PaintCommands{});
    CText strings = to_c_string(encoded.strings);
    const std::int32_t code =
        vyr_xaml_canvas_image(key, encoded.buffer.records.data(), length_of(encoded.buffer.records.size()),
                              strings.c_str(), saturate_i32(width), saturate_i32(height), scale);
    vyr::core::ev::CanvasImageRendered outcome{key, std::nullopt, {}};
    // Code 0 enters the image in the table. Any other code leaves the table as it was and is
    // reported in the failure text.
    if (code == 0) {
        outcome.info = ImageInfo{double(width), double(height), scale, kRenderedFormat, true};
        image_table().with([&](auto& table) { table.insert_or_assign(key, *outcome.info); });
    } else {
        outcome.failure = fmt::format("Win2D bitmap rendering failed ({})", code);
    }
    dispatch_native_event(kMainWindowKey, NativeEvent{std::move(outcome)});
}

void WinuiBackend::paint_canvas(vyr::core::NativeView view,
                                const std::shared_ptr<const vyr::core::PaintCommands>& commands, double, double) {
    // A null command list is sent as an empty one. Unlike render_canvas_image, this sends no
    // event.
    EncodedCommands encoded = encode(commands ? *commands : vyr::core::PaintCommands{});
    CText strings = to_c_string(encoded.strings);
    vyr_xaml_canvas_update(native_handle(view), encoded.buffer.records.data(), length_of(encoded.buffer.records.size()),
                           strings.c_str());
}

}  // namespace vyr::winui
