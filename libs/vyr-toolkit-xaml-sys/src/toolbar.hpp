#pragma once
// The window toolbar: one QToolBar per host window, its items read from the
// toolbar item records and found again by id. UI thread only.

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QToolBar;
class QHBoxLayout;
class QMenu;

namespace vyr::xaml {

class HostWindow;

// A segmented group's segments: toggle buttons in the bar, or checkable items of
// a drop-down menu.
struct SegmentGroup {
    bool as_menu = false;
    std::vector<QPointer<QAction>> segments;
    std::vector<QString> labels;
    std::vector<QIcon> icons;
    QPointer<QAction> button;  // the drop-down button of the menu form
};

struct ToolbarItem {
    std::string id;
    char kind = 'B';      // '-', 'F', 'L', 'T', 'G', 'M', 'B'; 0 for the placeholder
    int area = -1;        // 0 content, 1 primary, 2 overflow menu, -1 none
    int placement = 0;    // 1 automatic, 2 primary, 3 the search box, 0 other
    uint64_t action_number = 0;
    QPointer<QAction> action;   // the item's command (buttons, toggles, menus, separators)
    QPointer<QWidget> widget;   // what the bar shows for it in areas 0 and 1
    QPointer<QAction> holder;   // the widget's place among the primary commands
    std::shared_ptr<SegmentGroup> group;
    QString last_text;          // the search text last reported
};

struct ToolbarState {
    QPointer<QToolBar> bar;
    QPointer<QWidget> content_panel;
    QPointer<QAction> content_holder;
    QPointer<QAction> spacer;
    QPointer<QAction> more_holder;
    QPointer<QMenu> more_menu;
    std::vector<std::shared_ptr<ToolbarItem>> entries;
    std::map<std::string, std::shared_ptr<ToolbarItem>> by_id;
};

// The window's toolbar state, or null before its first insert.
ToolbarState* toolbar_state(HostWindow* window);
// The item an id names in the window's toolbar, or null.
ToolbarItem* toolbar_item(HostWindow* window, const std::string& id);
// Replaces a search item's suggestions with the pieces of list cut at U+001F.
void set_toolbar_suggestions(ToolbarItem& item, std::string_view list);

}  // namespace vyr::xaml
