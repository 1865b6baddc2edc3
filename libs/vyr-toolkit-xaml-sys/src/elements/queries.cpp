// Reading back what an element really shows: its placement and looks
// (vyr_xaml_query_element) and its automation facts (vyr_xaml_query_texts).
// Each part of a query is contained on its own: a failing part leaves its fields
// as they were and the next part still runs.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "elements/accessibility.hpp"
#include "elements/controls.hpp"
#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// True for the content widget of a host window, the origin of the coordinates that both queries
// report.
bool is_window_root(const QWidget* widget) {
    HostWindow* host = host_of(const_cast<QWidget*>(widget));
    return host != nullptr && widget == host->content;
}

// The window root above the element (the element itself counts), or null.
QWidget* window_root_of(QWidget* widget) {
    for (QWidget* at = widget; at != nullptr; at = at->parentWidget())
        if (is_window_root(at)) return at;
    return nullptr;
}

// A new malloc'ed NUL-terminated copy. A value text exists whenever its source
// does, even when it is empty.
char* value_out(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The extra byte is the terminator, which QByteArray keeps after its data: a two-byte text
    // takes three bytes. The memory comes from malloc and must be released with free; a failed
    // allocation gives null.
    auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(utf8.size()) + 1));
    if (out != nullptr) std::memcpy(out, utf8.constData(), static_cast<std::size_t>(utf8.size()) + 1);
    return out;
}

// Null for an empty text.
char* text_out(const QString& text) { return text.isEmpty() ? nullptr : value_out(text); }

template <class Part>
void contained(Part&& part) {
    // An exception ends this part alone. Fields it had already written keep their new values.
    try {
        part();
    } catch (...) {}
}

// No value means the widget has no text of its own, which differs from an empty text: the first
// leaves value_text null, the second gives an empty string.
std::optional<QString> shown_text(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        const bool rich =
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        // Markup is reduced to what the user reads: "<b>Hi</b>" is returned as "Hi".
        return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }
    auto field_text = [](QString text) {
        // Carriage returns (13) and vertical tabs (11) become line feeds (10), one for one, so the
        // text keeps its length.
        text.replace(QChar(13), QChar(10)).replace(QChar(11), QChar(10));
        return text;
    };
    if (const auto* text_block = dynamic_cast<const LabelWidget*>(widget)) return text_block->text();
    // A password is read as the bullets it shows, never as its text.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return field_text(line->echoMode() == QLineEdit::Normal ? line->text() : line->displayText());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return field_text(plain->toPlainText());
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) return field_text(rich->toPlainText());
    // A push button's content; check boxes, switches and options show none of their own.
    if (qobject_cast<QPushButton*>(widget) != nullptr || qobject_cast<QToolButton*>(widget) != nullptr)
        return static_cast<QAbstractButton*>(widget)->text();
    return std::nullopt;
}

}  // namespace

}  // namespace vyr::xaml

using namespace vyr::xaml;

// The result says which groups of fields are valid: 1 opacity, 2 translation, 4 placement, 8
// colour, so 15 means all of them. Fields of a missing group keep what the caller had there; 0
// means no element or no record.
extern "C" int32_t vyr_xaml_query_element(void* element, VyrElementFacts* out) {
    return entry_guard([&]() -> int32_t {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || out == nullptr) return 0;
        const ElementState& state = ElementState::of(widget);
        int32_t bits = 0;
        out->opacity = state.opacity;
        bits |= 1;
        out->translate_x = state.translate_x;
        out->translate_y = state.translate_y;
        bits |= 2;
        QWidget* root = window_root_of(widget);
        QWidget* parent = widget->parentWidget();
        // Placement is reported only for an element inside a window, since it is relative to the
        // window root.
        if (root != nullptr && parent != nullptr) {
            // NaN marks a coordinate that was not set and counts as 0. The position is relative to
            // the parent: with the parent at 20, 30 in the root, a left of 5 and no top give 25,
            // 30.
            const double left = std::isnan(state.left) ? 0 : state.left;
            const double top = std::isnan(state.top) ? 0 : state.top;
            // The root takes its stored position directly, because mapTo needs the target to be an
            // ancestor and the root's parent lies above it.
            const QPointF at = widget == root ? QPointF(left, top) : parent->mapTo(root, QPointF(left, top));
            out->x = at.x();
            out->y = at.y();
            // The size given by the layout wins; the widget's real size stands in while none was
            // set.
            out->width = std::isnan(state.width) ? widget->width() : state.width;
            out->height = std::isnan(state.height) ? widget->height() : state.height;
            bits |= 4;
        }
        if (ContainerWidget* container = container_of(element)) {
            const Looks& looks = container->looks;
            // A solid surface colour comes first. Otherwise the background colour counts only if
            // the container has its background child; with neither, bit 8 stays off.
            const bool surface = looks.has_surface && looks.fill == Looks::Fill::Solid;
            if (surface || container->child_named("vyr_bg") != nullptr) {
                const QColor colour = surface ? looks.surface_color : looks.bg_color;
                out->red = colour.redF();
                out->green = colour.greenF();
                out->blue = colour.blueF();
                out->alpha = colour.alphaF();
                bits |= 8;
            }
        }
        return bits;
    });
}

// Fills the record part by part, and the order matters: the picker part near the end builds on
// value_text and enabled from earlier parts. The record is overwritten whole, so texts from an
// earlier answer must be freed before it is reused.
extern "C" void vyr_xaml_query_texts(void* element, VyrAccessibilityFacts* out) {
    entry_guard([&] {
        if (out == nullptr) return;
        *out = VyrAccessibilityFacts{};
        // -1 means the question does not apply or has no answer, as distinct from 0 for no.
        out->toggled = out->enabled = out->shown = -1;
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;

        contained([&] {
            const AccessibilityFacts* facts = AccessibilityFacts::find(widget);
            QAccessibleInterface* peer = QAccessible::queryAccessibleInterface(widget);
            // The accessibility interface's name is preferred; the widget's own accessible name is
            // used when there is no interface.
            out->name = text_out(peer != nullptr ? peer->text(QAccessible::Name) : widget->accessibleName());
            out->status = text_out(facts != nullptr ? facts->status : QString());
            out->automation_id = text_out(facts != nullptr ? facts->automation_id : QString());
            // A heading level above 0 takes precedence over the control type. An element without
            // recorded facts keeps role 0.
            if (facts != nullptr && facts->heading_level > 0) {
                out->role = 5;
                out->heading_level = facts->heading_level;
            } else if (facts != nullptr) {
                out->role = role_from_control_type(facts->control_type);
            }
            // Set last, so it tells the caller that the whole part ran through.
            out->filled = 1;
        });
        contained([&] {
            if (std::optional<QString> text = shown_text(widget)) out->value_text = value_out(*text);
        });
        // A slider reports its raw value. A progress bar reports a fraction, and only with the
        // range 0 to 1000: 250 gives 0.25. Other ranges, such as the 0 to 0 of a busy bar, give no
        // number.
        contained([&] {
            if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
                out->number = slider->value();
                out->has_number = 1;
            } else if (auto* bar = qobject_cast<QProgressBar*>(widget);
                       bar != nullptr && bar->minimum() == 0 && bar->maximum() == 1000) {
                out->number = bar->value() / 1000.0;
                out->has_number = 1;
            }
        });
        // A checkable button reports its checked state; for other widgets the prominence is
        // reported if there is one, else the field stays -1.
        contained([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button->isCheckable())
                out->toggled = button->isChecked() ? 1 : 0;
            else if (std::optional<bool> prominent = button_prominence(widget)) out->toggled = *prominent ? 1 : 0;
        });
        // Qt counts a widget as disabled when an ancestor is, so this covers a disabled container
        // too. Elements outside these kinds stay at -1.
        contained([&] {
            // Progress bars and rings are controls that take no focus.
            if (is_control(widget) || qobject_cast<QComboBox*>(widget) != nullptr ||
                qobject_cast<QProgressBar*>(widget) != nullptr || progress_is_ring(widget))
                out->enabled = widget->isEnabled() ? 1 : 0;
        });
        contained([&] {
            if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->currentIndex() >= 0) {
                // The current option replaces a text found earlier, which must be freed first or
                // it would leak; free accepts null.
                std::free(out->value_text);
                out->value_text = value_out(combo->currentText());
                return;
            }
            // A row of segments or a column of radio buttons: the chosen option's
            // text, and enabled only while every option is.
            const std::optional<PickerFacts> picker = picker_facts(element);
            if (!picker) return;
            // The chosen option fills value_text only if nothing has yet, whereas the picker's
            // enabled state below replaces the earlier answer.
            if (picker->value && out->value_text == nullptr) out->value_text = value_out(*picker->value);
            if (picker->enabled) out->enabled = *picker->enabled ? 1 : 0;
        });
        // Shown is 0 if the element or an ancestor up to the root was explicitly hidden, -1 if it
        // is in no window, and 1 otherwise. The walk stops at the root, so the state of the window
        // around it does not count.
        contained([&] {
            QWidget* root = nullptr;
            bool all_visible = true;
            for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
                // Only an explicit hide counts: a loose element was simply never shown.
                if (at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide)) all_visible = false;
                if (is_window_root(at)) {
                    root = at;
                    break;
                }
            }
            if (!all_visible) {
                out->shown = 0;
                return;
            }
            if (root == nullptr) return;
            out->shown = 1;
            // These bounds come from the widget's real geometry, unlike vyr_xaml_query_element,
            // which prefers the stored layout values.
            const QPoint at = widget == root ? QPoint(0, 0) : widget->mapTo(root, QPoint(0, 0));
            out->x = at.x();
            out->y = at.y();
            out->width = widget->width();
            out->height = widget->height();
            // Set after the four numbers, so a caller that sees it can use them all.
            out->has_bounds = 1;
        });
    });
}
