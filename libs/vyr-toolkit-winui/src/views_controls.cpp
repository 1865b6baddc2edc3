// Controls: buttons, toggles, sliders, pickers, dividers and progress views.

#include <algorithm>

#include "view_kinds.hpp"
#include "vyr/core/tree/pieces/registries.hpp"
#include "vyr/process/log.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/callbacks.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/icons.hpp"
#include "vyr/winui/run.hpp"

namespace vyr::winui::kinds {

namespace {

// ---- the other kinds ----

// A symbolic icon travels as its glyph; a named icon as its name and its vector
// geometry.
void set_button_content(void* button, const std::string& title, const std::optional<ButtonIcon>& icon, bool icon_only) {
    // Fills either the glyph or the image name with its geometry, and leaves the others empty. All
    // four texts are passed each time, so a button that changes from a named icon to a symbol gets
    // empty image fields along with the glyph.
    std::string glyph, image, geometry;
    if (icon) {
        if (const auto* symbol = std::get_if<std::uint32_t>(&icon->value)) {
            glyph = icon_glyph(*symbol);
        } else {
            image = std::get<std::string>(icon->value);
            geometry = icon_geometry_field(image);
        }
    }
    // Held in named locals so that the raw pointers stay valid until the call below returns.
    CText label = to_c_string(title), glyph_c = to_c_string(glyph), image_c = to_c_string(image),
          vector = to_c_string(geometry);
    vyr_xaml_button_set_content(button, label.c_str(), glyph_c.c_str(), image_c.c_str(), vector.c_str(),
                                icon_only ? 1 : 0);
}

// Style and content are set before focus and the enabled state. A null from the control ends the
// work early, before any setter gets the pointer.
void* button_create(const ButtonProps& p, NativeViewKey key) {
    CText title = to_c_string(p.title);
    void* button = vyr_xaml_button_new(title.c_str(), key, &on_button_click);
    if (button == nullptr) return nullptr;
    // A plain button gets fixed style arguments, and p.style is not read.
    if (p.plain) vyr_xaml_button_set_style(button, 5, 0, 0);
    else set_button_style(button, p.style);
    // Without an icon the title given at creation stands, and icon_only has no effect.
    if (p.icon) set_button_content(button, p.title, p.icon, p.icon_only);
    focus(button, key);
    vyr_xaml_set_enabled(button, p.enabled ? 1 : 0);
    vyr_xaml_button_set_prominent(button, p.prominent ? 1 : 0);
    return button;
}

// Accepts the toolkit's own props or the core's TextFlags, which set only title and enabled and
// leave the rest at the defaults. The ok flag is separate because a default ButtonProps is a valid
// result and could not signal a mismatch.
ButtonProps button_props(const std::any& props, bool& ok) {
    ok = true;
    if (const auto* p = props_of<ButtonProps>(props)) return *p;
    if (const auto* p = props_of<vyr::core::props::TextFlags>(props)) {
        ButtonProps b;
        b.title = p->text;
        b.enabled = p->enabled;
        return b;
    }
    ok = false;
    return {};
}

void* picker_create(const std::any& props, NativeViewKey key) {
    PickerProps p;
    if (const auto* given = props_of<PickerProps>(props)) {
        p = *given;
    } else if (const auto* options = props_of<vyr::core::props::Options>(props)) {
        p.items = options->options;
        // The core index has 64 bits and the control takes 32. Clamping before the cast keeps it
        // from wrapping: -5 becomes -1, and 3000000000 becomes 2147483647.
        p.selected = static_cast<std::int32_t>(std::clamp<std::int64_t>(options->selected, -1, 0x7FFFFFFF));
        p.enabled = options->enabled;
    } else {
        // A mismatch gives a visible placeholder here, where buttons, toggles and sliders return
        // null.
        return placeholder_view("vyr.picker");
    }
    // The options travel as one string with a line break between them, so an option must not
    // contain a line break itself.
    CText items = to_c_string(join(p.items, "\n"));
    void* picker = vyr_picker_xaml_new(p.style, items.c_str(), p.selected, key, &on_picker_selection);
    if (picker == nullptr) return nullptr;
    // Only the disabled state is sent; this relies on a new picker being enabled.
    if (!p.enabled) vyr_picker_xaml_set_enabled(picker, 0);
    return picker;
}

}  // namespace

// Turns the ok flag of button_props into a null view when neither props type matches.
void* create_button(const std::any& props, NativeViewKey key) {
    bool ok = false;
    ButtonProps p = button_props(props, ok);
    return ok ? button_create(p, key) : nullptr;
}

// Checkbox and switch are different controls but share on_toggle_changed, the focus call and the
// enabled state. The choice is made once, here; update_toggle treats both alike.
void* create_toggle(const std::any& props, NativeViewKey key) {
    ToggleProps p;
    if (const auto* given = props_of<ToggleProps>(props)) p = *given;
    else if (const auto* flags = props_of<vyr::core::props::Flags>(props)) p = {flags->checked, false, flags->enabled};
    else return nullptr;
    void* view = p.checkbox ? vyr_xaml_checkbox_new(p.on ? 1 : 0, key, &on_toggle_changed)
                            : vyr_xaml_toggle_new(p.on ? 1 : 0, key, &on_toggle_changed);
    if (view == nullptr) return nullptr;
    focus(view, key);
    vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
    return view;
}

// The core's Value props carry just a value and the enabled flag, so the range and step then come
// from the defaults of SliderProps.
void* create_slider(const std::any& props, NativeViewKey key) {
    SliderProps p;
    if (const auto* given = props_of<SliderProps>(props)) p = *given;
    else if (const auto* v = props_of<vyr::core::props::Value>(props)) p.value = v->value, p.enabled = v->enabled;
    else return nullptr;
    // Without an explicit step the range is split into 1000 parts: 0 to 50 gives steps of 0.05.
    double step = p.step ? *p.step : (p.maximum - p.minimum) / 1000.0;
    // Written as a negated test so that NaN is caught as well as zero and negative steps. An empty
    // range, such as 5 to 5, gives 0 and is raised to 1e-9.
    if (!(step >= 1e-9)) step = 1e-9;
    void* view = vyr_xaml_slider_new(p.value, p.minimum, p.maximum, step, key, &on_slider_changed);
    if (view == nullptr) return nullptr;
    focus(view, key);
    vyr_xaml_set_enabled(view, p.enabled ? 1 : 0);
    return view;
}

void* create_picker(const std::any& props, NativeViewKey key) { return picker_create(props, key); }

// A mismatch is logged but still yields a divider, with orientation 0.
void* create_divider(const std::any& props) {
    const auto* p = props_of<DividerProps>(props);
    if (p == nullptr) vyr::process::log_warn(kLogTarget, "vyr.divider: props are not DividerProps");
    return vyr_xaml_divider_new(p ? p->orientation : 0);
}

// A value gives a bar, no value gives a ring. The loaded flag is written only for the ring, so the
// caller must set it before the call.
void* create_progress(const std::any& props, bool& loaded) {
    ProgressProps p;
    if (const auto* given = props_of<ProgressProps>(props)) p = *given;
    else if (const auto* v = props_of<vyr::core::props::OptionalValue>(props)) p.value = v->value;
    else return nullptr;
    if (!p.value) {
        loaded = false;
        return vyr_progress_ring_xaml_new(p.ring_large ? 1 : 0, p.ring_active ? 1 : 0);
    }
    return vyr_xaml_progress_new(1, progress_milli(*p.value));
}

// Takes patches in the toolkit's own form or in the core's; one that is neither changes nothing.
// The other update functions for controls follow the same pattern.
void update_button(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    // Shared by both patch forms, so a title is converted and set in the same way for each.
    auto title = [&](const std::string& text) {
        CText c = to_c_string(text);
        vyr_xaml_button_set_title(view, c.c_str());
    };
    if (const auto* p = patch_of<patches::Button>(patch)) {
        // The visit needs a handler for each alternative, so adding one to patches::Button stops
        // the build until it is handled here. The if chain for core patches below has no such
        // check and passes over an alternative it does not name.
        std::visit(Overload{
                       [&](const patches::Title& t) { title(t.text); },
                       [&](const patches::ButtonContent& c) { set_button_content(view, c.title, c.icon, c.icon_only); },
                       [&](const patches::Enabled& e) { vyr_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                       [&](const patches::Prominent& pr) { vyr_xaml_button_set_prominent(view, pr.prominent ? 1 : 0); },
                       [&](const ButtonStyle& s) { set_button_style(view, s); },
                   },
                   *p);
    } else if (const auto* core = patch_of<cp::Button>(patch)) {
        // Attributed text is reduced to its plain text, since the button title takes nothing more.
        if (const auto* t = std::get_if<cp::Text>(core)) title(t->text);
        else if (const auto* a = std::get_if<cp::AttributedText>(core)) title(a->text);
        else if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
    }
}

// The state is what remains once Enabled is ruled out. The std::get relies on there being just
// these two alternatives and throws if the variant holds another.
void update_toggle(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    if (const auto* p = patch_of<patches::Toggle>(patch)) {
        if (const auto* e = std::get_if<patches::Enabled>(p)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
        else vyr_xaml_toggle_set_on(view, std::get<patches::On>(*p).on ? 1 : 0);
    } else if (const auto* core = patch_of<cp::Toggle>(patch)) {
        if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
        else vyr_xaml_toggle_set_on(view, std::get<cp::On>(*core).on ? 1 : 0);
    }
}

// Only the value and the enabled flag can change; the range and step stay as set at creation.
void update_slider(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    if (const auto* p = patch_of<patches::Slider>(patch)) {
        if (const auto* e = std::get_if<patches::Enabled>(p)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
        else vyr_xaml_slider_set_value(view, std::get<patches::Value>(*p).value);
    } else if (const auto* core = patch_of<cp::Slider>(patch)) {
        if (const auto* e = std::get_if<cp::Enabled>(core)) vyr_xaml_set_enabled(view, e->enabled ? 1 : 0);
        else vyr_xaml_slider_set_value(view, std::get<cp::NumberValue>(*core).value);
    }
}

void update_picker(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    // Joins the options with the same separator as picker_create, because the control must split
    // both lists alike.
    auto items = [&](const std::vector<std::string>& list) {
        CText c = to_c_string(join(list, "\n"));
        vyr_picker_xaml_set_items(view, c.c_str());
    };
    if (const auto* p = patch_of<patches::Picker>(patch)) {
        std::visit(Overload{
                       [&](const patches::PickerIndex& i) {
                           vyr_picker_xaml_set_selected(view, static_cast<std::int32_t>(i.index));
                       },
                       [&](const patches::Enabled& e) { vyr_picker_xaml_set_enabled(view, e.enabled ? 1 : 0); },
                       [&](const patches::PickerItems& i) { items(i.items); },
                   },
                   *p);
    } else if (const auto* core = patch_of<cp::Picker>(patch)) {
        // Core patches bring a selection, a new option list or the enabled flag. The last is taken
        // with std::get, so a further alternative would need its own branch before it.
        if (const auto* s = std::get_if<cp::SelectedIndex>(core))
            vyr_picker_xaml_set_selected(view, static_cast<std::int32_t>(s->index));
        else if (const auto* o = std::get_if<cp::OptionList>(core)) items(o->options);
        else vyr_picker_xaml_set_enabled(view, std::get<cp::Enabled>(*core).enabled ? 1 : 0);
    }
}

// Whether the view is a bar or a ring was settled by create_progress, and no patch swaps one for
// the other. Value patches address the bar, Ring patches the ring's active state.
void update_progress(void* view, const std::any& patch) {
    namespace cp = vyr::core::patch;
    if (const auto* p = patch_of<patches::Progress>(patch)) {
        if (const auto* v = std::get_if<patches::Value>(p)) vyr_xaml_progress_set_value(view, progress_milli(v->value));
        else vyr_progress_ring_xaml_set_active(view, std::get<patches::Ring>(*p).active ? 1 : 0);
    } else if (const auto* core = patch_of<cp::OptionalValue>(patch)) {
        // Only a number is applied. A core patch that carries no number leaves the view unchanged.
        if (const auto* v = std::get_if<cp::NumberValue>(core))
            vyr_xaml_progress_set_value(view, progress_milli(v->value));
    }
}

}  // namespace vyr::winui::kinds
