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
    char kind = 'B';    // '-', 'F', 'L', 'T', 'G', 'M', 'B'; 0 for the placeholder
    int area = -1;      // 0 content, 1 primary, 2 overflow menu, -1 none
    int placement = 0;  // 1 automatic, 2 primary, 3 the search box, 0 other
    uint64_t action_number = 0;
    QPointer<QAction> action;  // the item's command (buttons, toggles, menus, separators)
    QPointer<QWidget> widget;  // what the bar shows for it in areas 0 and 1
    QPointer<QAction> holder;  // the widget's place among the primary commands
    std::shared_ptr<SegmentGroup> group;
    QString last_text;        // the search text last reported
    int overflow_order = 0;   // primary commands: when it leaves the bar for the "More" menu; 0 unset
    bool overflowed = false;  // a primary command shown in the "More" menu for want of room
};

struct ToolbarState {
    QPointer<QToolBar> bar;
    QPointer<QWidget> content_panel;
    QPointer<QAction> content_holder;
    QPointer<QAction> spacer;
    QPointer<QAction> more_holder;
    QPointer<QMenu> more_menu;
    QPointer<QObject> width_watch;  // fits the primary commands to the bar's width
    std::vector<std::shared_ptr<ToolbarItem>> entries;
    std::map<std::string, std::shared_ptr<ToolbarItem>> by_id;
};

// A primary command as the overflow order sees it.
struct OverflowSlot {
    int placement = 0;  // 1 automatic, 2 primary, 3 the search box, 0 other
    bool separator = false;
};
// The overflow orders of the primary commands given in toolbar order: for
// placement 1, then 2, then 3, from the last command to the first, counting up
// from 1; placement 0 stays unset (0); a separator after the first command shares
// the order of the command before it.
std::vector<int> overflow_orders(const std::vector<OverflowSlot>& primary);
// The indexes of the commands in the order they leave a narrowing bar, one step
// at a time: the lowest order first (commands sharing an order leave together),
// then the unset ones from the last to the first.
std::vector<std::vector<std::size_t>> overflow_steps(const std::vector<int>& orders);

// The window's toolbar state, or null before its first insert.
ToolbarState* toolbar_state(HostWindow* window);
// The item an id names in the window's toolbar, or null.
ToolbarItem* toolbar_item(HostWindow* window, const std::string& id);
// Replaces a search item's suggestions with the pieces of list cut at U+001F.
void set_toolbar_suggestions(ToolbarItem& item, std::string_view list);

}  // namespace vyr::xaml
