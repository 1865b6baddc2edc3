#pragma once
// Automation facts Qt keeps no property for, shared by the accessibility entries
// and the element queries. UI thread only.

#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vyr::xaml {

// Kept as a child of the widget, so it lives and dies with it.
class AccessibilityFacts : public QObject {
public:
    explicit AccessibilityFacts(QWidget* owner);
    static const AccessibilityFacts* find(const QWidget* widget);
    static AccessibilityFacts& of(QWidget* widget);

    QString status;             // the item status
    QString automation_id;      // the element id automation clients find it by
    QString control_type;       // the localized control type text of the role
    int32_t heading_level = 0;  // 0 none, else 1 to 9
    bool raw = false;           // hidden from assistive technology
};

// The role code a control type text reads back as, 0 for any other text.
int32_t role_from_control_type(const QString& type);
int32_t clamp_heading_level(int32_t level);
// Installs the accessible interfaces of host windows and of elements with roles
// of ours; once, after the application object, so they are asked first.
void install_accessibility();
// Whether assistive technology listens at start: Qt is told to be accessible
// always, or the session's accessibility status says a screen reader or a
// client is on. The web engine exposes its pages only when told at its start.
bool accessibility_wanted();

}  // namespace vyr::xaml
