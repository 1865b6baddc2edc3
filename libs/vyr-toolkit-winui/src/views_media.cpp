// Media views: images (vector icons, asset files, bytes, kept records) and
// canvases.

#include <algorithm>
#include <filesystem>

#include "view_kinds.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/file_read.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"

namespace vyr::winui::kinds {

namespace {

// An unknown asset gives an empty string, which named_image tests before it tries to load a file.
std::string image_asset_path_text(const std::string& name) {
    auto path = vyr::platform::image_asset_path(name);
    return path ? native_text(path->string().c_str()) : std::string();
}

// Like image_asset_path_text, but without the directories, for the loader that works by name.
std::string image_asset_file_name(const std::string& name) {
    auto path = vyr::platform::image_asset_path(name);
    return path ? native_text(path->filename().string().c_str()) : std::string();
}

void* new_vector_icon(const std::string& text, std::int32_t mode, const std::optional<ThemeColor>& tint,
                      std::int32_t kind) {
    CText c = to_c_string(text);
    return vyr_xaml_vector_image_new(c.c_str(), mode, packed_optional_color(tint), kind);
}

// Tries the sources in turn: vector geometry, the asset file with a tint, the asset by file name,
// and finally a plain load. A null view from one of the first three falls through to the next.
void* named_image(const ImageProps& p, const std::string& name) {
    std::int32_t mode = p.rendering;
    // Two flags in one number: a template image adds 2, a tint adds 1. Both give 3, a tint alone
    // gives 1 and an ordinary image 0.
    std::int32_t kind = (p.template_image ? 2 : 0) + (p.tint ? 1 : 0);
    if (auto geometry = icon_geometry_text(name)) {
        if (void* view = new_vector_icon(*geometry, mode, p.tint, kind)) return view;
    }
    // Only for a tint without the template flag. The image is loaded from its full path first and
    // tinted in a second call, since this loader takes no color.
    if (p.tint && !p.template_image) {
        std::string path = image_asset_path_text(name);
        if (!path.empty()) {
            CText c = to_c_string(path);
            if (void* view = vyr_xaml_image_load(c.c_str(), mode)) {
                vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
                return view;
            }
        }
    }
    // Also reached by a tinted image whose load from the path failed, so that case gets a second
    // try by file name.
    if (p.tint || p.template_image) {
        std::string file = image_asset_file_name(name);
        if (!file.empty()) {
            CText c = to_c_string(file);
            if (void* view = vyr_xaml_image_with_name(c.c_str(), mode, packed_optional_color(p.tint), kind))
                return view;
        }
    }
    // The last attempt applies neither tint nor template. For an unknown asset the path is empty,
    // and a null result is left to create_image.
    CText c = to_c_string(image_asset_path_text(name));
    return vyr_xaml_image_load(c.c_str(), mode);
}

// Bytes and kept records are tinted after loading, and only if a view came back. A named image
// gets its tint inside named_image, where it also decides which loader is used.
void* image_create(const ImageProps& p) {
    void* view = nullptr;
    if (auto* bytes = std::get_if<ImageSource::Bytes>(&p.source.value)) {
        // The control takes a 32-bit length, so the size is capped at 2147483647 before the cast;
        // otherwise a larger one could turn negative.
        auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes->data.size(), 0x7FFFFFFF));
        view = vyr_xaml_image_from_bytes(bytes->data.data(), length, p.rendering);
        if (view && p.tint) vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
    } else if (auto* record = std::get_if<ImageSource::Record>(&p.source.value)) {
        view = vyr_xaml_image_from_kept(record->id, p.rendering);
        if (view && p.tint) vyr_xaml_image_set_template(view, packed_color(*p.tint), 1);
    } else {
        view = named_image(p, std::get<ImageSource::Named>(p.source.value).name);
    }
    return view;
}

// Swaps the picture inside the existing view and leaves the tint alone, which has its own patch.
// Names are looked up in the same order as at creation: vector geometry first, then the asset
// file.
void update_image_source(void* view, const ImageSource& source) {
    if (auto* named = std::get_if<ImageSource::Named>(&source.value)) {
        if (auto geometry = icon_geometry_text(named->name)) {
            CText c = to_c_string(*geometry);
            vyr_xaml_image_set_vector(view, c.c_str());
        } else {
            CText c = to_c_string(image_asset_path_text(named->name));
            vyr_xaml_image_set_uri(view, c.c_str());
        }
    } else if (auto* bytes = std::get_if<ImageSource::Bytes>(&source.value)) {
        vyr_xaml_image_set_image_bytes(
            view, bytes->data.data(), static_cast<std::int32_t>(std::min<std::size_t>(bytes->data.size(), 0x7FFFFFFF)));
    } else {
        vyr_xaml_image_set_id(view, std::get<ImageSource::Record>(source.value).id);
    }
}

}  // namespace

// Props of the wrong type give null, while an image that could not be made gives a label with its
// name, so the layout keeps a visible view.
void* create_image(const std::any& props, std::string_view name) {
    const auto* p = props_of<ImageProps>(props);
    if (p == nullptr) return nullptr;
    void* view = image_create(*p);
    if (view == nullptr) return placeholder_label(name);
    return view;
}

// The text input callbacks are passed at creation together with the key. The set canvas_views is
// what later tells a canvas from other views, given only the pointer.
void* create_canvas(NativeViewKey key) {
    void* view = vyr_xaml_canvas_new(key, &key_accepts_query, &text_input_query, &on_canvas_key);
    focus(view, key);
    toolkit_state().canvas_views.borrow()->insert(view);
    return view;
}

void update_image(void* view, const std::any& patch) {
    if (const auto* p = patch_of<patches::Image>(patch)) {
        if (const auto* source = std::get_if<ImageSource>(p)) {
            update_image_source(view, *source);
        } else {
            const auto& tint = std::get<patches::ImageTint>(*p).tint;
            // Removing a tint runs through the same two calls: the flag becomes 0, and
            // track_image_tint gets the empty value as well, so that it does not go on with the
            // old color.
            vyr_xaml_image_set_template(view, packed_optional_color(tint), tint ? 1 : 0);
            track_image_tint(view, tint);
        }
    }
}

}  // namespace vyr::winui::kinds
