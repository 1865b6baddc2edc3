#pragma once
// Internal interface of the element half: handle bookkeeping, per-element state,
// container looks, animations and key reporting, shared by the element sources
// and their tests. UI thread only.

#include <QBrush>
#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "native_handle.hpp"
#include "vyr_xaml.h"

namespace vyr::xaml {

// ---------------------------------------------------------------- handles

bool handle_is_live(const void* handle);
// Marks a widget as made by an element constructor: destroying its last handle
// deletes it once it has no parent.
void adopt_element(QWidget* widget);
// Widgets that take children through vyr_xaml_add_child.
bool is_panel(QWidget* widget);
// A widget with its own keyboard handling (buttons, fields): what the element
// tree treats as a control.
bool is_control(QWidget* widget);
void ensure_hit_testable(void* handle);
// Moves keyboard focus to the main window's focus holder.
bool park_focus();

// Tables of the control layer register their erasure here; vyr_xaml_destroy runs
// each hook for the handle it destroys.
using ForgetHook = void (*)(void* handle);
void add_forget_hook(ForgetHook hook);
void remove_forget_hook(ForgetHook hook);
// Tables that keep state on the widget itself register its erasure here;
// vyr_xaml_destroy runs each hook when the last handle naming the widget goes.
using ReleaseHook = void (*)(QWidget* widget);
void add_release_hook(ReleaseHook hook);
// Filled by the containers: raises what must stay above the children a panel
// takes later (a container's border). The setter answers the hook it replaces.
using AttachHook = void (*)(QWidget* parent);
AttachHook set_attach_hook(AttachHook hook);
// Filled by the disclosure control: answers true when parent takes one child as its
// content, after setting it (add) or clearing it when it is that child (remove).
using ContentHostHook = bool (*)(QWidget* parent, QWidget* child, bool add);
// The setters answer the hook they replace.
ContentHostHook set_content_host_hook(ContentHostHook hook);
// Filled by the text-field table: -1 for a handle that is no text field, else the
// field's live flag (0 while its element is being replaced).
using FieldQuery = int (*)(void* handle);
FieldQuery set_field_query(FieldQuery query);
int field_state(void* handle);
// The panel that last received a text field through the element tree, or null.
QWidget* field_parent(void* handle);

// Side-pane navigation views made in the normal mode, in creation order; a
// view's entry goes when its handle is destroyed. The sidebar toggle calls
// toggle_first_navigation_pane: it prunes entries no longer in a window and
// switches the first view between the open and the minimal pane (1), or answers
// 0 when there is none.
std::vector<QPointer<QWidget>>& nav_toggle_views();
int toggle_first_navigation_pane();

// ---------------------------------------------------------------- per-element state

class ElementEffect;

// Placement and render state of one widget, shared by every handle naming it.
class ElementState : public QObject {
public:
    explicit ElementState(QWidget* owner);
    static ElementState& of(QWidget* widget);

    double left = 0, top = 0;
    double width = qQNaN(), height = qQNaN();  // NaN until set: automatic
    double translate_x = 0, translate_y = 0, scale_x = 1, scale_y = 1, rotation = 0;
    double opacity = 1;
    bool collapsed = false;

    void apply_position();
    void apply_size();
    // Installs, updates or removes the render effect.
    void apply_render();

private:
    QWidget* owner_;
};

// Opacity, scale and rotation about the centre, and the container's drop shadow,
// drawn around the rendered subtree. Input is not transformed.
class ElementEffect : public QGraphicsEffect {
public:
    explicit ElementEffect(QWidget* owner) : owner_(owner) {}
    QTransform render_transform() const;
    void refresh() {
        updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    // The shadow of shape blurred over radius, and the rectangle it covers; kept
    // until the shape, radius or colour change.
    QImage shadow_image(const QPainterPath& shape, double radius, QColor colour, QRectF& target);

    QWidget* owner_;
    QImage shadow_cache_;
    QPainterPath cached_shape_;
    double cached_radius_ = 0;
    QColor cached_colour_;
    QRectF cached_target_;
};

// ---------------------------------------------------------------- containers

struct GradientStop {
    double offset;
    uint32_t color;
};

struct Looks {
    // "vyr_bg"
    QColor bg_color = QColor(0, 0, 0, 0);
    double bg_radius = 0;
    // A theme brush keeps bg_color in step with the theme; a set colour ends it.
    enum class ThemeBrush { None, Card, Page } bg_brush = ThemeBrush::None;
    // surface
    bool has_surface = false;
    double radius = 0;
    int corner_mask = 0;
    bool clip = false;
    enum class Fill { Solid, Linear, Radial, Conic } fill = Fill::Solid;
    QColor surface_color = QColor(0, 0, 0, 0);
    QBrush gradient;
    std::vector<GradientStop> conic_stops;
    double conic_cx = 0.5, conic_cy = 0.5, conic_angle = 0;
    QColor border_color;
    double border_width = 0;
    bool has_shadow = false;
    QColor shadow_color;
    double shadow_blur = 0, shadow_dx = 0, shadow_dy = 0;
    bool corner_clip = false;  // vyr_xaml_container_set_corner without a surface
};

class ContainerWidget : public QWidget {
public:
    ContainerWidget();
    Looks looks;
    QWidget* child_named(const char* name) const;
    QWidget* ensure_bg_rect();
    void relayout_looks();
    void refresh();
    // Corner radius of the surface at each corner: top-left, top-right, bottom-right, bottom-left.
    std::array<double, 4> surface_corners() const;
    std::array<double, 4> edge_corners() const;
    QPainterPath surface_path() const;
    // Sets bg_color from the theme brush, if any, for the current theme.
    void apply_theme_brush();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

ContainerWidget* container_of(void* handle);
QPainterPath corner_path(QRectF rect, const std::array<double, 4>& radii);
QColor color_from_packed(uint32_t packed);

// ---------------------------------------------------------------- animation

using Setter = std::function<void(double)>;
void animate_double(void* handle, const std::string& key, double start, double end, const VyrAnim& anim, Setter setter);
void animate_color(void* handle, QColor start, QColor end, const VyrAnim& anim, std::function<void(QColor)> setter);
void stop_property_animation(void* handle, const std::string& key);
void call_after_delay(uint32_t delay_ms, std::function<void()> callable);
// Whether an animation of the key runs for the handle.
bool animation_running(void* handle, const std::string& key);
// Key values of the running animation (fraction, value), for tests and queries.
std::vector<std::pair<double, double>> animation_key_values(void* handle, const std::string& key);
// Passes and total time of the running animation (-1 forever).
int animation_loop_count(void* handle, const std::string& key);
void forget_animations(void* handle);

// ---------------------------------------------------------------- keys

std::string key_name_for_vk(int32_t vk);
std::string key_chord_text(int32_t vk, int32_t modifiers);
// The virtual-key code of a Qt key event's key, -1 when it has none.
int32_t vk_from_qt(int key, Qt::KeyboardModifiers modifiers);
// Attaches key reporting to a widget for the handle (also used by the canvas).
void vyr_attach_keys(QWidget* element, void* handle, uint64_t token, VyrPredicateFn enabled,
                     VyrPredicateFn full_keyboard, VyrKeyFn key);

}  // namespace vyr::xaml
