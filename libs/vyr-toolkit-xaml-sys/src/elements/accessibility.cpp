// Automation properties of elements: name, help text, item status, control type
// or heading level, the automation id, tooltips and announcements. Qt has
// properties for the name, the help text (description) and the id (object name);
// the rest is kept per widget and shown to assistive technology through an
// accessible interface of our own for elements that are no controls.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLabel>

#include <algorithm>
#include <array>
#include <string_view>

#include "elements/accessibility.hpp"
#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

constexpr std::array<std::string_view, 13> kControlTypes = {
    "",      "button", "toggle switch", "slider", "text box", "", "image", "progress bar",
    "group", "tree",   "tree item",     "tab",    "tab list"};

QAccessible::Role role_for(const AccessibilityFacts& facts, QAccessible::Role fallback) {
    if (facts.heading_level > 0) return QAccessible::Heading;
    static constexpr std::array<QAccessible::Role, 13> roles = {
        QAccessible::NoRole,       QAccessible::Button,  QAccessible::CheckBox, QAccessible::Slider,
        QAccessible::EditableText, QAccessible::Heading, QAccessible::Graphic,  QAccessible::ProgressBar,
        QAccessible::Grouping,     QAccessible::Tree,    QAccessible::TreeItem, QAccessible::PageTab,
        QAccessible::PageTabList};
    for (std::size_t code = 1; code < kControlTypes.size(); ++code)
        if (code != VYR_ROLE_HEADING && facts.control_type == QLatin1String(kControlTypes[code].data()))
            return roles[code];
    return fallback;
}

// The interface of an element that carries a role of ours or is hidden from
// assistive technology; reads the facts on every call, so later changes show.
class ElementAccessible : public QAccessibleWidget {
public:
    explicit ElementAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override {
        const AccessibilityFacts* facts = AccessibilityFacts::find(widget());
        return facts != nullptr ? role_for(*facts, QAccessibleWidget::role()) : QAccessibleWidget::role();
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const AccessibilityFacts* facts = AccessibilityFacts::find(widget());
        if (facts != nullptr && facts->raw) state.invisible = true;
        return state;
    }
};

bool wants_own_interface(QWidget* widget, const AccessibilityFacts& facts) {
    return facts.raw || (!is_control(widget) && (!facts.control_type.isEmpty() || facts.heading_level > 0));
}

QAccessibleInterface* element_factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    // A host window is a plain widget to Qt; to assistive technology it is the window.
    if (dynamic_cast<HostWindow*>(widget) != nullptr) return new QAccessibleWidget(widget, QAccessible::Window);
    const AccessibilityFacts* facts = AccessibilityFacts::find(widget);
    if (facts == nullptr || !wants_own_interface(widget, *facts)) return nullptr;
    return new ElementAccessible(widget);
}

// A cached interface made before the facts asked for ours is dropped, so the
// next query makes the right one.
void refresh_interface(QWidget* widget, const AccessibilityFacts& facts) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface == nullptr) return;
    const bool ours = dynamic_cast<ElementAccessible*>(iface) != nullptr;
    if (ours != wants_own_interface(widget, facts))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// Shown so assistive technology reads it, but draws nothing and takes no input.
class Announcer : public QLabel {
public:
    explicit Announcer(QWidget* parent) : QLabel(parent) {
        setObjectName("vyr-announce");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(&element_factory);
    installed = true;
}

bool accessibility_wanted() {
    if (!qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface status("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", bus);
    status.setTimeout(250);
    for (const char* property : {"ScreenReaderEnabled", "IsEnabled"}) {
        QDBusReply<QVariant> reply = status.call("Get", "org.a11y.Status", property);
        if (!reply.isValid()) return false;
        if (reply.value().toBool()) return true;
    }
    return false;
}

AccessibilityFacts::AccessibilityFacts(QWidget* owner) : QObject(owner) { setObjectName("vyr_accessibility"); }

const AccessibilityFacts* AccessibilityFacts::find(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    for (QObject* child : widget->children())
        if (auto* facts = dynamic_cast<AccessibilityFacts*>(child)) return facts;
    return nullptr;
}

AccessibilityFacts& AccessibilityFacts::of(QWidget* widget) {
    if (const AccessibilityFacts* facts = find(widget)) return *const_cast<AccessibilityFacts*>(facts);
    return *new AccessibilityFacts(widget);
}

int32_t role_from_control_type(const QString& type) {
    // "tab" and "tab list" are written but not read back.
    for (std::size_t code = 1; code <= 10; ++code)
        if (code != 5 && type == QLatin1String(kControlTypes[code].data())) return static_cast<int32_t>(code);
    return 0;
}

int32_t clamp_heading_level(int32_t level) { return std::clamp(level, 1, 9); }

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_accessibility(void* element, const char* name, const char* description, const char* status,
                                           uint32_t role, int32_t heading_level, int32_t hidden) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        install_accessibility();
        const bool named = name != nullptr && *name != '\0';
        if (named) widget->setAccessibleName(QString::fromUtf8(name));
        static_cast<NativeHandle*>(element)->named = named;
        if (description != nullptr && *description != '\0')
            widget->setAccessibleDescription(QString::fromUtf8(description));
        AccessibilityFacts& facts = AccessibilityFacts::of(widget);
        if (status != nullptr && *status != '\0') facts.status = QString::fromUtf8(status);
        if (role == VYR_ROLE_HEADING) {
            facts.heading_level = clamp_heading_level(heading_level);
        } else if (role > VYR_ROLE_NONE && role <= VYR_ROLE_TAB_LIST) {
            facts.control_type = QLatin1String(kControlTypes[role].data());
        }
        // The flag is sent as it now stands: an element shown again is read again.
        const bool raw = hidden != 0;
        const bool changed = facts.raw != raw;
        facts.raw = raw;
        refresh_interface(widget, facts);
        if (changed) {
            QAccessible::State invisible;
            invisible.invisible = true;
            QAccessibleStateChangeEvent event(widget, invisible);
            QAccessible::updateAccessibility(&event);
        }
    });
}

extern "C" void vyr_xaml_set_automation_id(void* element, const char* id) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        // Kept apart from the object name, which names the native layer's own parts.
        AccessibilityFacts::of(widget).automation_id = id != nullptr ? QString::fromUtf8(id) : QString();
    });
}

extern "C" void vyr_xaml_set_tooltip(void* element, const char* text) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        widget->setToolTip(text != nullptr ? QString::fromUtf8(text) : QString());
    });
}

// Qt 6.4 has no announcement event: the text becomes the name of a label that
// draws nothing, and the name change is what assistive technology hears.
extern "C" void vyr_xaml_announce(const char* text, int32_t) {
    entry_guard([&] {
        if (text == nullptr || *text == '\0') return;
        HostWindow* window = main_window();
        if (window == nullptr || window->root == nullptr) return;
        auto* announcer = window->root->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
        if (announcer == nullptr) announcer = new Announcer(window->root);
        const QString said = QString::fromUtf8(text);
        announcer->setText(said);
        // The same text twice is still said twice.
        if (announcer->accessibleName() == said) {
            QAccessibleEvent event(announcer, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        } else {
            announcer->setAccessibleName(said);
        }
    });
}
