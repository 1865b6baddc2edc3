// The window toolbar on QToolBar: the content area at the left, the primary
// commands at the right (the search box last among them), the secondary ones in
// a "More" menu. Items are inserted from toolbar item records and changed, found
// by id, one at a time.

#include "toolbar.hpp"

#include <QCompleter>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <charconv>

#include "elements/elements.hpp"
#include "elements/icons.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// While this is null, send drops its events. Plain buttons do not use it: they report through the
// menu callback.
VyrToolbarFn toolbar_callback = nullptr;
// Set while the native side changes toggle states itself: those changes are not the user's.
bool toolbar_silent_update = false;

// Marks a scope in which toggled signals come from code. The destructor clears the flag instead of
// restoring an earlier value, so these scopes must not be nested: the inner one would end the
// silence of the outer.
struct SilentUpdate {
    SilentUpdate() { toolbar_silent_update = true; }
    ~SilentUpdate() { toolbar_silent_update = false; }
    SilentUpdate(const SilentUpdate&) = delete;
    SilentUpdate& operator=(const SilentUpdate&) = delete;
};

void send(uint64_t action, VyrToolbarEvent kind, uint64_t value, const QString& text = {}) {
    VyrToolbarFn callback = toolbar_callback;
    if (callback == nullptr) return;
    // The callback's text pointer refers to this local buffer and is valid only during the call.
    // Events without text pass an empty string, not null.
    const QByteArray utf8 = text.toUtf8();
    entry_guard([&] { callback(action, kind, value, utf8.constData()); });
}

// Holds one state per window. An entry appears in build_toolbar and goes when the window is
// destroyed or when vyr_xaml_toolbar_sync finds no entries left.
std::map<HostWindow*, std::unique_ptr<ToolbarState>>& toolbar_states() {
    static std::map<HostWindow*, std::unique_ptr<ToolbarState>> table;
    return table;
}

// Parsing stops at the first non-digit, so "12x" gives 12. Empty text, text without leading digits
// and numbers out of range leave 0, which for an action means none.
uint64_t read_u64(std::string_view text) {
    uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Works like read_u64 but accepts a leading minus, so a group's state of "-1" arrives as -1.
int read_int(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Declared ahead because build_toolbar needs it, while the watcher's class needs fit_to_width,
// which comes later.
QObject* watch_width(QToolBar* bar, HostWindow* window);

// Returns the window's existing toolbar or creates an empty one. The new bar is hidden and holds
// no actions: lay_out fills it and vyr_xaml_toolbar_sync shows it.
ToolbarState& build_toolbar(HostWindow* window) {
    auto& slot = toolbar_states()[window];
    if (slot) return *slot;
    slot = std::make_unique<ToolbarState>();
    ToolbarState& state = *slot;
    auto* bar = new QToolBar(window->root);
    bar->setObjectName("vyr_toolbar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->hide();
    state.bar = bar;
    auto* panel = new QWidget;
    panel->setObjectName("vyr_toolbar_content");
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    state.content_panel = panel;
    // The content panel, the spacer and the "More" button are each wrapped in a QWidgetAction that
    // belongs to the bar and owns its widget. lay_out can therefore take them off the bar and add
    // them again without recreating them.
    auto* content = new QWidgetAction(bar);
    content->setDefaultWidget(panel);
    state.content_holder = content;
    auto* spacer_widget = new QWidget;
    // The expanding policy makes this empty widget take up the spare width, which pushes the
    // primary commands to the right edge.
    spacer_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* spacer = new QWidgetAction(bar);
    spacer->setDefaultWidget(spacer_widget);
    state.spacer = spacer;
    auto* more = new QToolButton;
    more->setObjectName("vyr_toolbar_more");
    more->setText(QStringLiteral("More"));
    more->setToolTip(QStringLiteral("More"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->setAccessibleName(more->text());  // what a screen reader says as it opens
    more->setMenu(menu);
    state.more_menu = menu;
    auto* more_holder = new QWidgetAction(bar);
    more_holder->setDefaultWidget(more);
    state.more_holder = more_holder;
    state.width_watch = watch_width(bar, window);
    // When destroyed is emitted the window is already being torn down, so the pointer serves only
    // as a map key. Erasing a key that is already gone does nothing.
    QObject::connect(window, &QObject::destroyed, [window] { toolbar_states().erase(window); });
    return state;
}

// What a widget asks of the bar's layout, as Qt's layout items reckon it.
int width_hint(const QWidget* widget) {
    // A null widget counts as 0. The hint is held between the minimum and maximum sizes: a box
    // fixed at 240 whose hint is 300 counts as 240.
    if (widget == nullptr) return 0;
    const QSize hint = widget->sizeHint().expandedTo(widget->minimumSizeHint());
    return std::max(0, hint.boundedTo(widget->maximumSize()).expandedTo(widget->minimumSize()).width());
}

// The primary commands in toolbar order.
std::vector<ToolbarItem*> primary_commands(const ToolbarState& state) {
    // Separators are included because they carry an action. Entries without a holder or an action
    // have nothing to show and are left out, so indexes into this list are not indexes into
    // state.entries.
    std::vector<ToolbarItem*> items;
    for (const auto& item : state.entries)
        if (item->area == 1 && (item->holder || item->action)) items.push_back(item.get());
    return items;
}

// The "More" menu: the primary commands that left the bar, in toolbar order,
// then the secondary commands.
void fill_more_menu(ToolbarState& state, const std::vector<ToolbarItem*>& primary) {
    // clear deletes the separators the menu made for itself, but only detaches the commands and
    // the search box's holder, since those have other owners.
    QMenu* menu = state.more_menu;
    menu->clear();
    bool any_overflow = false;
    for (ToolbarItem* item : primary) {
        if (!item->overflowed) continue;
        any_overflow = true;
        if (item->kind == 'F') {
            menu->addAction(item->holder);  // the box itself, inside the menu
        } else if (item->kind == '-') {
            menu->addSeparator();  // the bar's separator action stays hidden there
        } else if (item->kind == 'G' && item->group) {
            menu->addSeparator();
            // The menu has no use for the row of buttons, so the group's checkable actions are
            // listed one by one. They are the same objects, so a choice made in the menu goes
            // through the same toggled handler.
            for (const auto& segment : item->group->segments)
                if (segment) menu->addAction(segment);
            menu->addSeparator();
        } else if (item->action) {
            menu->addAction(item->action);
        }
    }
    // A separator is wanted only between overflowed primary commands and secondary ones. With no
    // overflow this starts as true and the menu opens directly with the secondary commands.
    bool separated = !any_overflow;
    for (const auto& item : state.entries) {
        if (item->area != 2 || !item->action) continue;
        if (!separated) menu->addSeparator();
        separated = true;
        menu->addAction(item->action);
    }
}

// Moves primary commands between the bar and the "More" menu so that the rest
// fits the bar's width: they leave in their overflow order and come back in the
// reverse one. Widths come from the widgets' hints plus what the bar's layout adds
// around them (read from its present hint), so a fit that changes nothing has no
// effect and the layout requests it causes settle.
void fit_to_width(ToolbarState& state, bool force) {
    QToolBar* bar = state.bar;
    if (bar == nullptr) return;
    const std::vector<ToolbarItem*> primary = primary_commands(state);
    std::vector<OverflowSlot> places;
    for (ToolbarItem* item : primary) places.push_back({item->placement, item->kind == '-'});
    // Orders and steps are worked out anew on each call, so inserted or removed items need no
    // bookkeeping elsewhere.
    const std::vector<int> orders = overflow_orders(places);
    for (std::size_t i = 0; i < primary.size(); ++i) primary[i]->overflow_order = orders[i];
    const std::vector<std::vector<std::size_t>> steps = overflow_steps(orders);
    const bool any_secondary = std::any_of(state.entries.begin(), state.entries.end(),
                                           [](const auto& item) { return item->area == 2 && item->action; });

    // An item without a holder, such as a separator, is shown by a widget the bar made for its
    // action. While the bar has none this is null and width_hint counts it as 0.
    auto shown_widget = [&](ToolbarItem* item) -> QWidget* {
        return item->holder ? item->widget.data() : bar->widgetForAction(item->action);
    };
    std::vector<bool> out(primary.size(), false);
    // A hidden bar or one without a width cannot be measured. Everything then counts as fitting,
    // and the Show or Resize event that follows brings the real fit.
    if (bar->isVisible() && bar->width() > 0) {
        const int spacing = std::max(0, bar->layout()->spacing());
        int shown_sum = 0, shown_count = 0;
        for (QAction* action : bar->actions()) {
            if (!action->isVisible()) continue;
            QWidget* widget = bar->widgetForAction(action);
            if (widget == nullptr) continue;
            shown_sum += width_hint(widget);
            ++shown_count;
        }
        // What remains of the bar's hint after its visible widgets and the gaps between them is
        // its margins and other extras. With a hint of 520, widgets adding up to 480, four of them
        // and a spacing of 4, that is 520 - 480 - 12 = 28.
        const int around = bar->sizeHint().width() - shown_sum - spacing * std::max(shown_count - 1, 0);
        std::vector<int> widths;
        for (ToolbarItem* item : primary) widths.push_back(width_hint(shown_widget(item)));
        const int more_width = width_hint(static_cast<QWidgetAction*>(state.more_holder.data())->defaultWidget());
        // Each round sums the layout from scratch with one more step removed. Take a width of 500,
        // extras of 20, no spacing, content of 100, two commands of 200 and a "More" button of 40.
        // The first round needs 520, and the second needs 20 + 100 + 200 + 40 = 360 and fits.
        for (std::size_t taken = 0;; ++taken) {
            // the content area and the spacer always stay
            int sum = width_hint(state.content_panel) + width_hint(bar->widgetForAction(state.spacer));
            int count = 2;
            for (std::size_t i = 0; i < primary.size(); ++i) {
                if (out[i]) continue;
                sum += widths[i];
                ++count;
            }
            // The "More" button takes room only when it will show, so the first round leaves it
            // out unless secondary commands exist.
            if (any_secondary || taken > 0) {
                sum += more_width;
                ++count;
            }
            // After the last step there is nothing left to move, so the loop ends even if the
            // content area alone is too wide.
            if (around + sum + spacing * (count - 1) <= bar->width() || taken == steps.size()) break;
            for (std::size_t i : steps[taken]) out[i] = true;
        }
    }

    bool changed = force;
    for (std::size_t i = 0; i < primary.size(); ++i) changed = changed || primary[i]->overflowed != out[i];
    // Without this return, a fit caused by a LayoutRequest would change the bar again and request
    // another layout. lay_out passes force because it has just emptied the menu.
    if (!changed) return;
    for (std::size_t i = 0; i < primary.size(); ++i) {
        ToolbarItem* item = primary[i];
        // For items with a holder only the holder is hidden below. The command action stays
        // visible, which lets fill_more_menu show it in the menu.
        item->overflowed = out[i];
        if (item->kind == 'F') {
            // A widget lives in one place: the box moves between the bar and the menu.
            const bool in_bar = bar->actions().contains(item->holder.data());
            if (out[i] && in_bar) bar->removeAction(item->holder);
            // The holder leaves the menu before it joins the bar, so the menu gives up the box
            // first. Inserting it in front of the "More" button keeps it last among the primary
            // commands.
            if (!out[i] && !in_bar) {
                state.more_menu->removeAction(item->holder);
                bar->insertAction(state.more_holder, item->holder);
            }
        } else {
            (item->holder ? item->holder.data() : item->action.data())->setVisible(!out[i]);
        }
    }
    fill_more_menu(state, primary);
    const bool any_overflow = std::find(out.begin(), out.end(), true) != out.end();
    // Made visible only when the menu has something to offer: a secondary command or an overflowed
    // primary one.
    state.more_holder->setVisible(any_secondary || any_overflow);
}

// Follows the bar's width, and the widths of its items as their texts change.
class WidthWatch : public QObject {
public:
    // The watcher is a child of the bar and lives as long as it does. The window pointer is only a
    // key for toolbar_state, which gives null once the state has been erased.
    WidthWatch(QToolBar* bar, HostWindow* window) : QObject(bar), window_(window) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Show brings the first real measurement, and LayoutRequest arrives when an item's size
        // hint changes, for instance after a new label.
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest) {
            entry_guard([&] {
                if (ToolbarState* state = toolbar_state(window_)) fit_to_width(*state, false);
            });
        }
        // The event is only observed, so the bar still handles it.
        return false;
    }

private:
    HostWindow* window_;
};

QObject* watch_width(QToolBar* bar, HostWindow* window) { return new WidthWatch(bar, window); }

// Puts every item in its area in toolbar order; the search box stays last of the
// primary commands, and the "More" button after it.
void lay_out(ToolbarState& state) {
    QToolBar* bar = state.bar;
    if (bar == nullptr) return;
    // actions() returns a copy of the list, so removing while looping does not disturb it.
    // removeAction detaches an action without deleting it.
    for (QAction* action : bar->actions()) bar->removeAction(action);
    // The loop below deletes only the layout items. The widgets stay children of the panel and are
    // added again in the present order.
    auto* layout = static_cast<QHBoxLayout*>(state.content_panel->layout());
    while (layout->count() > 0) delete layout->takeAt(0);
    // Emptied before the bar is filled, so a search box that had overflowed is released by the
    // menu before its holder goes back into the bar.
    state.more_menu->clear();
    bar->addAction(state.content_holder);
    bar->addAction(state.spacer);
    std::vector<ToolbarItem*> trailing;
    for (const auto& item : state.entries) {
        if (item->area == 0 && item->widget) {
            layout->addWidget(item->widget);
            // Qt does not show a widget by itself when it is added to a parent that is already
            // visible.
            item->widget->show();
        } else if (item->area == 1) {
            // The holder stands for the item's own widget and is preferred. Only items without
            // one, such as separators, put their bare action in the bar.
            QAction* shown = item->holder ? item->holder.data() : item->action.data();
            if (shown == nullptr) continue;
            if (item->placement == 3) {
                trailing.push_back(item.get());
                continue;
            }
            bar->addAction(shown);
        }
    }
    // Placement 3 is given only by make_search_box, which also creates a holder for that case, so
    // the holder can be used without a check.
    for (ToolbarItem* item : trailing) bar->addAction(item->holder);
    bar->addAction(state.more_holder);
    // Every primary command is now back in the bar, whatever its overflowed flag says. The forced
    // fit sets the flags anew and refills the menu.
    fit_to_width(state, true);
}

// An icon-only button keeps its label as tooltip and accessible name: Qt's
// button takes both from the action's text when the action has no tooltip.
QToolButton* tool_button(QAction* action, bool icon_only, bool menu) {
    auto* button = new QToolButton;
    // The button mirrors the action's text, icon, enabled and checked state. The setters below
    // therefore change the action and need not touch the button.
    button->setDefaultAction(action);
    button->setToolButtonStyle(icon_only ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // With InstantPopup a press opens the menu at once instead of triggering the action.
    if (menu) button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// An index out of range changes nothing, which also covers a group with no segments. Nothing is
// reported either: the segments are wired to triggered, and setChecked does not emit that.
void select_menu_segment(SegmentGroup& group, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= group.segments.size()) return;
    for (std::size_t i = 0; i < group.segments.size(); ++i)
        if (group.segments[i]) group.segments[i]->setChecked(static_cast<int>(i) == index);
    // The command takes over the chosen segment's text and icon. The labels, icons and segments
    // lists run in parallel, so one index serves all three.
    if (group.button) {
        group.button->setText(group.labels[static_cast<std::size_t>(index)]);
        group.button->setIcon(group.icons[static_cast<std::size_t>(index)]);
    }
}

// An inline group keeps exactly one segment checked; only the user's choice is reported.
void wire_inline_segment(const std::shared_ptr<SegmentGroup>& group, std::size_t index, uint64_t action_number) {
    QAction* segment = group->segments[index];
    // The handler holds the group weakly, so the connection does not keep it alive after its item
    // is gone.
    std::weak_ptr<SegmentGroup> weak = group;
    QObject::connect(segment, &QAction::toggled, segment, [weak, index, action_number](bool on) {
        std::shared_ptr<SegmentGroup> group = weak.lock();
        // Unchecking the other segments emits toggled as well. The flag turns those nested calls
        // away, so one click gives one report.
        if (!group || toolbar_silent_update) return;
        if (on) {
            {
                // With segment 0 checked and 1 clicked, 0 is unchecked silently and then 1 is
                // reported. The inner block ends the silence before send, so the callback does not
                // run with the flag set.
                SilentUpdate quiet;
                for (std::size_t i = 0; i < group->segments.size(); ++i)
                    if (i != index && group->segments[i]) group->segments[i]->setChecked(false);
            }
            send(action_number, VYR_TOOLBAR_SEGMENT, index);
            return;
        }
        // Clicking the segment that is already checked turns it off. If no other one is checked it
        // is checked again in silence, so the user sees no change and nothing is reported.
        for (const auto& other : group->segments)
            if (other && other->isChecked()) return;
        SilentUpdate quiet;
        group->segments[index]->setChecked(true);
    });
}

// A toolbar item record's fields, in the order the writer puts them on the
// line. A record cut short reads its missing fields as empty.
enum class ToolbarField : std::size_t {
    Kind,  // one letter: '-', 'F', 'L', 'T', 'G', 'M'; anything else is a button
    Id,
    Action,   // the command's number, 0 none
    Enabled,  // "0" disabled
    State,    // a toggle's 1 or 0, a group's selected segment
    Glyph,    // the icon: a glyph, an image name, a vector geometry
    Image,
    Label,
    Tooltip,
    SearchText,  // a search box's text, placeholder and suggestions
    Placeholder,
    Suggestions,  // cut at U+001F
    Geometry,
    Placement,  // "content", "primary", "secondary", "automatic"
    Display,    // "icon", "title" or empty
};

// A segment's record after its group's: "g", then these.
enum class SegmentField : std::size_t { Tag, Title, Image, Glyph, Count };

// The pieces of a line, each read as empty past the last.
struct Fields {
    // The views point into the caller's record text, so a Fields must not outlive it. Reading past
    // the end gives an empty view.
    std::vector<std::string_view> f;
    std::string_view operator[](std::size_t i) const { return i < f.size() ? f[i] : std::string_view(); }
    std::string_view operator[](ToolbarField field) const { return (*this)[static_cast<std::size_t>(field)]; }
    std::string_view operator[](SegmentField field) const { return (*this)[static_cast<std::size_t>(field)]; }
};

// What every kind of item is made with: its record, the icon and the area it
// goes to, and the item filled in.
struct ItemParts {
    Fields fields;
    // Shared so that the search box's handlers can hold it weakly while state.entries owns it.
    std::shared_ptr<ToolbarItem> item = std::make_shared<ToolbarItem>();
    QObject* owner = nullptr;
    ItemIcon icon;
    QString label;
    bool enabled = true;
    int state_value = 0;
    bool content = false;
    bool secondary = false;
    int area = 1;
    bool collapse_label = false;  // an icon without its label beside it

    ItemParts(ToolbarState& state, std::string_view line) : fields{split_fields(line)}, owner(state.bar) {
        using F = ToolbarField;
        const std::string_view display = fields[F::Display];
        // "title" shows no icon; an icon that cannot be built (an image or vector
        // text that gives nothing) leaves the label shown.
        if (display != "title") icon = icon_builder(fields[F::Glyph], fields[F::Image], fields[F::Geometry]);
        const std::string_view placement = fields[F::Placement];
        content = placement == "content";
        secondary = placement == "secondary";
        // Area 0 is the content area, 1 the primary commands and 2 the secondary ones; insert_item
        // later gives -1 to entries that show nothing. Unknown or empty placement text ends up in
        // area 1.
        area = secondary ? 2 : content ? 0 : 1;
        // The label is hidden only if there is an icon to show in its place, so a button never
        // ends up blank.
        collapse_label = !icon.empty() && (content || display == "icon");
        item->id = std::string(fields[F::Id]);
        item->action_number = read_u64(fields[F::Action]);
        // These numbers drive the overflow: automatic items (1) leave the bar before primary ones
        // (2), and 3 is set later for search boxes. Other text gives 0: "secondary" and "content"
        // items do not take part, and an unmarked item leaves last.
        item->placement = placement == "automatic" ? 1 : placement == "primary" ? 2 : 0;
        // Only "0" disables, so a record without this field makes an enabled item.
        enabled = fields[F::Enabled] != "0";
        state_value = read_int(fields[F::State]);
        label = qt_text_of(fields[F::Label]);
    }

    // An empty or longer tag counts as a button. An unknown single letter is returned as it is and
    // ends in the button branch of insert_item.
    char kind() const {
        const std::string_view letter = fields[ToolbarField::Kind];
        return letter.size() == 1 ? letter[0] : 'B';
    }

    // The item's command: its label, icon, tooltip and enabled state.
    QAction* make_command(bool checkable) {
        // The bar owns the action, so it survives being moved between the bar and the menu.
        auto* action = new QAction(label, owner);
        action->setIcon(icon.qicon());
        action->setEnabled(enabled);
        const QString tooltip = qt_text_of(fields[ToolbarField::Tooltip]);
        if (!tooltip.isEmpty()) action->setToolTip(tooltip);
        if (checkable) {
            action->setCheckable(true);
            // The initial state is set before the caller connects toggled, so building an item
            // reports nothing.
            action->setChecked(state_value == 1);
        }
        item->action = action;
        return action;
    }

    // The widget the bar shows; among the primary commands it has a place of its own.
    void place_widget(QWidget* widget) {
        // item->area must be set before this is called, because it decides whether a holder is
        // made. In the content area the widget goes straight into the panel's layout.
        item->widget = widget;
        if (item->area == 1) {
            auto* holder = new QWidgetAction(owner);
            holder->setDefaultWidget(widget);
            item->holder = holder;
        }
    }
};

// The lines after an item's record that belong to it, up to the closing "X"
// line, which is consumed; `at` moves past them.
std::vector<std::string_view> take_sub_records(const std::vector<std::string_view>& lines, std::size_t& at) {
    std::vector<std::string_view> taken;
    // Given the lines G, g, g, X, T with `at` on the first g, this returns the two g lines and
    // leaves `at` on T. Without a closing "X" it takes the remaining lines.
    for (; at < lines.size(); ++at) {
        if (split_fields(lines[at]).front() == "X") {
            ++at;
            break;
        }
        taken.push_back(lines[at]);
    }
    return taken;
}

void make_separator(ItemParts& parts) {
    ToolbarItem& item = *parts.item;
    item.kind = '-';
    // Bars and menus know how to draw a separator action, so primary and secondary separators need
    // no widget.
    if (!parts.content) {
        auto* separator = new QAction(parts.owner);
        separator->setSeparator(true);
        item.area = parts.area;
        item.action = separator;
        return;
    }
    auto* divider = new QWidget;
    auto* around = new QHBoxLayout(divider);
    around->setContentsMargins(6, 0, 6, 0);
    auto* line = new QFrame;
    line->setFixedSize(1, 20);
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 51);"));
    around->addWidget(line);
    item.area = 0;
    item.placement = 0;
    item.widget = divider;
}

// Reports the user's edits; Enter and the query icon submit alike, the text
// first when it changed since the last report.
void wire_search_box(const std::shared_ptr<ToolbarItem>& item, QLineEdit* box, QAction* query) {
    std::weak_ptr<ToolbarItem> weak = item;
    // textEdited fires for the user's typing and not for setText, so text set by the program is
    // not reported at once.
    QObject::connect(box, &QLineEdit::textEdited, box, [weak](const QString& text) {
        if (auto self = weak.lock()) {
            self->last_text = text;
            send(self->action_number, VYR_TOOLBAR_TEXT_CHANGED, 0, text);
        }
    });
    auto submit = [weak, box] {
        auto self = weak.lock();
        if (!self) return;
        const QString text = box->text();
        // last_text is what was last reported. If "ab" was reported and the program then set
        // "abc", Enter sends the change to "abc" first and the submission after it.
        if (text != self->last_text) {
            self->last_text = text;
            send(self->action_number, VYR_TOOLBAR_TEXT_CHANGED, 0, text);
        }
        send(self->action_number, VYR_TOOLBAR_TEXT_SUBMITTED, 0, text);
    };
    QObject::connect(box, &QLineEdit::returnPressed, box, submit);
    QObject::connect(query, &QAction::triggered, box, submit);
}

void make_search_box(ItemParts& parts) {
    using F = ToolbarField;
    ToolbarItem& item = *parts.item;
    const QString placeholder = qt_text_of(parts.fields[F::Placeholder]);
    auto* box = new QLineEdit;
    box->setObjectName("vyr_toolbar_search");
    box->setFixedWidth(240);
    box->setText(qt_text_of(parts.fields[F::SearchText]));
    box->setPlaceholderText(placeholder);
    box->setEnabled(parts.enabled);
    // A screen reader needs a name even when the record has none: the label goes first, then the
    // placeholder, then a fixed word.
    box->setAccessibleName(!parts.label.isEmpty()   ? parts.label
                           : !placeholder.isEmpty() ? placeholder
                                                    : QStringLiteral("Search"));
    auto* completer = new QCompleter(new QStringListModel(box), box);
    box->setCompleter(completer);
    QAction* query = box->addAction(magnifier_icon(), QLineEdit::TrailingPosition);
    query->setObjectName("vyr_toolbar_query");
    query->setToolTip(box->accessibleName());
    item.kind = 'F';
    // A search box cannot be a secondary command. Unless it belongs to the content area it joins
    // the primary ones.
    item.area = parts.content ? 0 : 1;
    // Placement 3 does two things: lay_out puts the box after the other primary commands, and
    // overflow_orders makes it leave after the automatic and primary ones.
    item.placement = parts.content ? 0 : 3;
    parts.place_widget(box);
    // Has to follow place_widget and the kind above, since set_toolbar_suggestions returns early
    // unless the item is an 'F' with its box in place.
    set_toolbar_suggestions(item, parts.fields[F::Suggestions]);
    // Without an action number there is nobody to report to, so the box is left unwired and the
    // query icon does nothing.
    if (item.action_number != 0) wire_search_box(parts.item, box, query);
}

void make_label(ItemParts& parts) {
    auto* text = new QLabel(parts.label);
    text->setContentsMargins(8, 0, 8, 0);
    text->setAlignment(Qt::AlignVCenter);
    ToolbarItem& item = *parts.item;
    item.kind = 'L';
    // Labels go to the content area whatever placement the record asks for.
    item.area = 0;
    item.placement = 0;
    item.widget = text;
}

void make_toggle(ItemParts& parts) {
    ToolbarItem& item = *parts.item;
    QAction* toggle = parts.make_command(true);
    item.kind = 'T';
    item.area = parts.area;
    if (item.action_number != 0) {
        const uint64_t number = item.action_number;
        // toggled also fires when vyr_xaml_toolbar_set_checked changes the state, and the flag
        // keeps that from being reported as the user's doing.
        QObject::connect(toggle, &QAction::toggled, toggle, [number](bool on) {
            if (!toolbar_silent_update) send(number, VYR_TOOLBAR_TOGGLED, on ? 1 : 0);
        });
    }
    // Secondary commands are shown by the menu from the action alone, so they get no button.
    if (parts.area != 2) parts.place_widget(tool_button(toggle, parts.collapse_label, false));
}

// A secondary group: a drop-down command whose menu holds the segments as
// checkable items; the command shows the chosen one.
void make_menu_group(ItemParts& parts, const std::shared_ptr<SegmentGroup>& group) {
    const uint64_t number = parts.item->action_number;
    group->as_menu = true;
    QAction* button = parts.make_command(false);
    // QAction::setMenu does not take ownership and the menu has no parent, so its deletion is tied
    // to the command's destroyed signal.
    auto* menu = new QMenu;
    menu->setAccessibleName(parts.label);
    QObject::connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
    for (std::size_t i = 0; i < group->labels.size(); ++i) {
        QAction* choice = menu->addAction(group->labels[i]);
        choice->setCheckable(true);
        choice->setIcon(group->icons[i]);
        group->segments.emplace_back(choice);
        std::weak_ptr<SegmentGroup> weak = group;
        // Clicking a checkable entry flips it before this runs, even the one already chosen.
        // select_menu_segment puts the single check mark back, and the choice is sent even if it
        // was chosen before.
        QObject::connect(choice, &QAction::triggered, choice, [weak, i, number] {
            if (auto g = weak.lock()) {
                select_menu_segment(*g, static_cast<int>(i));
                send(number, VYR_TOOLBAR_SEGMENT, i);
            }
        });
    }
    button->setMenu(menu);
    group->button = button;
    // A negative state selects the first segment. A state past the last one is ignored, so the
    // command keeps its own label and no segment is checked.
    select_menu_segment(*group, std::max(parts.state_value, 0));
}

// A group in the bar: a row of toggle buttons, one per segment.
void make_inline_group(ItemParts& parts, const std::shared_ptr<SegmentGroup>& group) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < group->labels.size(); ++i) {
        // The segments are children of the row, so they are deleted together with the widget that
        // shows them.
        auto* segment = new QAction(group->labels[i], row);
        segment->setCheckable(true);
        segment->setEnabled(parts.enabled);
        segment->setToolTip(group->labels[i]);
        const bool with_icon = !group->icons[i].isNull();
        segment->setIcon(group->icons[i]);
        // Checked before the segment is wired, so the first selection is not reported. A state
        // outside the range leaves all segments unchecked until the user picks one.
        segment->setChecked(static_cast<int>(i) == parts.state_value);
        group->segments.emplace_back(segment);
        // A segment with an icon shows only the icon and keeps its title as the tooltip set above.
        layout->addWidget(tool_button(segment, with_icon, false));
        wire_inline_segment(group, i, parts.item->action_number);
    }
    parts.place_widget(row);
}

// The segments are the "g" records after the group's.
void make_group(ItemParts& parts, const std::vector<std::string_view>& segment_records) {
    auto group = std::make_shared<SegmentGroup>();
    for (std::string_view line : segment_records) {
        Fields segment{split_fields(line)};
        using S = SegmentField;
        // Records with another tag or fewer than four fields are skipped. The segment numbers in
        // reports and in the state field count accepted records only.
        if (segment[S::Tag] != "g" || segment.f.size() < static_cast<std::size_t>(S::Count)) continue;
        group->labels.push_back(qt_text_of(segment[S::Title]));
        group->icons.push_back(icon_builder(segment[S::Glyph], segment[S::Image], {}).qicon());
    }
    ToolbarItem& item = *parts.item;
    item.kind = 'G';
    item.area = parts.area;
    item.group = group;
    if (parts.secondary) make_menu_group(parts, group);
    else make_inline_group(parts, group);
}

// The menu is the menu records after the item's.
void make_menu_button(ItemParts& parts, const std::vector<std::string_view>& menu_records) {
    std::string menu_text;
    // The lines were split earlier, so they are joined again with line breaks into the single text
    // that build_menu_items takes.
    for (std::string_view line : menu_records) menu_text.append(line).push_back('\n');
    QAction* button = parts.make_command(false);
    auto* menu = new QMenu;
    menu->setAccessibleName(parts.label);
    QObject::connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
    build_menu_items(menu, menu_text, false);
    button->setMenu(menu);
    parts.item->kind = 'M';
    parts.item->area = parts.area;
    // The last argument makes a press open the menu at once. As a secondary command the action
    // appears as a submenu instead.
    if (parts.area != 2) parts.place_widget(tool_button(button, parts.collapse_label, true));
}

void make_button(ItemParts& parts) {
    ToolbarItem& item = *parts.item;
    QAction* button = parts.make_command(false);
    item.kind = 'B';
    item.area = parts.area;
    if (item.action_number != 0) {
        const uint64_t number = item.action_number;
        QObject::connect(button, &QAction::triggered, button, [number] {
            // Unlike the other kinds, a plain button reports through the menu callback. It is
            // looked up at each click, so a callback set later is still used.
            if (VyrMenuFn callback = callbacks().menu) callback(number);
        });
    }
    if (parts.area != 2) parts.place_widget(tool_button(button, parts.collapse_label, false));
}

// Reads the item whose record is lines[at] (with the records that belong to it)
// and inserts it at index; `at` moves past what was read.
void insert_item(ToolbarState& state, std::size_t index, const std::vector<std::string_view>& lines, std::size_t& at) {
    ItemParts parts(state, lines[at]);
    // Moved on before the item is built, so groups and menus find their sub-records at `at`. It
    // also guarantees that the caller's loop advances on each call.
    ++at;
    const std::shared_ptr<ToolbarItem>& item = parts.item;
    const char kind = parts.kind();
    if (kind == '-') {
        make_separator(parts);
    } else if (kind == 'F') {
        make_search_box(parts);
    } else if (item->id == "vyr::sidebar_toggle") {
        // The sidebar toggle shows nothing in this bar: the entry only keeps its place.
        item->kind = 0;
        item->area = -1;
        item->placement = 0;
    } else if (kind == 'L') {
        make_label(parts);
    } else if (kind == 'T') {
        make_toggle(parts);
    } else if (kind == 'G') {
        make_group(parts, take_sub_records(lines, at));
    } else if (kind == 'M') {
        make_menu_button(parts, take_sub_records(lines, at));
    } else {
        make_button(parts);
    }
    // Keeps an entry with nothing to show out of each area, while it still counts as a position in
    // the order.
    if (!item->action && !item->widget) item->area = -1;
    // An index past the end appends the item.
    const std::size_t k = std::min(index, state.entries.size());
    state.entries.insert(state.entries.begin() + static_cast<std::ptrdiff_t>(k), item);
    // Entries that show nothing or have no id cannot be found through toolbar_item. A second item
    // with the same id takes over the lookup.
    if ((item->action || item->widget) && !item->id.empty()) state.by_id[item->id] = item;
}

void remove_item(ToolbarState& state, const std::string& id) {
    // Searches the entries and not by_id, so the sidebar toggle's placeholder can be removed too.
    // Only the first entry with the id goes.
    auto it = std::find_if(state.entries.begin(), state.entries.end(),
                           [&](const std::shared_ptr<ToolbarItem>& item) { return item->id == id; });
    if (it != state.entries.end()) {
        // This copy keeps the item alive after the erase, since its pointers are still needed
        // below.
        std::shared_ptr<ToolbarItem> item = *it;
        state.entries.erase(it);
        if (item->holder) state.bar->removeAction(item->holder);
        if (item->action) {
            state.bar->removeAction(item->action);
            state.more_menu->removeAction(item->action);
        }
        if (item->widget) {
            item->widget->hide();
            // Deletion waits for the event loop, because the removal may have been asked for by a
            // callback running inside one of this widget's own signals. Hiding takes it off the
            // screen in the meantime.
            item->widget->deleteLater();
        }
        if (item->holder) item->holder->deleteLater();
        if (item->action) item->action->deleteLater();
    }
    state.by_id.erase(id);
    lay_out(state);
}

}  // namespace

// Lower orders leave first: placement 1, then 2, then 3, each from right to left. Placements 1, 2,
// 1, 3 give the orders 2, 3, 1, 4. An item with any other placement keeps 0, which overflow_steps
// puts at the end.
std::vector<int> overflow_orders(const std::vector<OverflowSlot>& primary) {
    std::vector<int> orders(primary.size(), 0);
    int next = 1;
    for (int placement : {1, 2, 3})
        for (std::size_t i = primary.size(); i-- > 0;)
            if (primary[i].placement == placement) orders[i] = next++;
    // A separator leaves together with the item to its left. For an automatic command, separator
    // and command the orders go from 3, 2, 1 to 3, 3, 1. The gap does no harm, since only the
    // sequence counts. A separator in first place keeps its own order.
    for (std::size_t i = 1; i < primary.size(); ++i)
        if (primary[i].separator) orders[i] = orders[i - 1];
    return orders;
}

// Turns the orders into groups of indexes that leave together. Orders 3, 3, 1, 0, 0 give the steps
// {2}, {0, 1}, {4}, {3}: numbered groups in ascending order, then the items with 0 one at a time
// from the right.
std::vector<std::vector<std::size_t>> overflow_steps(const std::vector<int>& orders) {
    std::map<int, std::vector<std::size_t>> by_order;
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (orders[i] != 0) by_order[orders[i]].push_back(i);
    std::vector<std::vector<std::size_t>> steps;
    for (auto& [order, items] : by_order) steps.push_back(std::move(items));
    for (std::size_t i = orders.size(); i-- > 0;)
        if (orders[i] == 0) steps.push_back({i});
    return steps;
}

// Looks up without creating, so a null result means that the window has no toolbar now.
ToolbarState* toolbar_state(HostWindow* window) {
    auto it = toolbar_states().find(window);
    return it == toolbar_states().end() ? nullptr : it->second.get();
}

ToolbarItem* toolbar_item(HostWindow* window, const std::string& id) {
    ToolbarState* state = toolbar_state(window);
    if (state == nullptr) return nullptr;
    auto it = state->by_id.find(id);
    return it == state->by_id.end() ? nullptr : it->second.get();
}

// Replaces the whole list. Items that are not search boxes are ignored, including those whose box
// has already been deleted.
void set_toolbar_suggestions(ToolbarItem& item, std::string_view list) {
    auto* box = qobject_cast<QLineEdit*>(item.widget.data());
    if (item.kind != 'F' || box == nullptr) return;
    QStringList suggestions;
    // Empty text is kept apart so that it clears the suggestions instead of leaving a single empty
    // one.
    if (!list.empty())
        for (std::string_view piece : split_text(list, '\x1f')) suggestions << qt_text_of(piece);
    // U+001F is one byte in UTF-8, so cutting the bytes cuts the characters.
    if (auto* model = qobject_cast<QStringListModel*>(box->completer()->model())) model->setStringList(suggestions);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

namespace {

// Gives null for an unknown window, a window without a toolbar and an id that is not registered,
// so callers need only one check.
ToolbarItem* item_named(void* window, const char* id) {
    HostWindow* host = window_from_handle(window);
    return host == nullptr ? nullptr : toolbar_item(host, std::string(text_or_empty(id)));
}

}  // namespace

extern "C" void vyr_xaml_toolbar_insert(void* window, int32_t, int32_t index, const char* records) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->root == nullptr || records == nullptr) return;
        // The toolbar comes into being with the first insertion but stays hidden until
        // vyr_xaml_toolbar_sync shows it.
        ToolbarState& state = build_toolbar(host);
        // The views point into records, which must stay valid for the whole call. Empty lines are
        // dropped, so the final line break adds no item.
        std::vector<std::string_view> lines;
        for (std::string_view line : split_lines(records))
            if (!line.empty()) lines.push_back(line);
        const std::size_t at_index = static_cast<std::size_t>(std::max(index, 0));
        std::size_t offset = 0;
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t before = state.entries.size();
            insert_item(state, at_index + offset, lines, at);
            // Counts entries, not lines, since a group or menu uses several lines for one entry.
            // Three items inserted at index 2 therefore land at 2, 3 and 4 in the order of their
            // records.
            offset += state.entries.size() - before;
        }
        // One layout at the end serves the whole batch.
        lay_out(state);
    });
}

extern "C" void vyr_xaml_toolbar_sync(void* window, int32_t) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr || host->root == nullptr) return;
        ToolbarState* state = toolbar_state(host);
        QWidget* attached = nullptr;
        if (state != nullptr) {
            // Entries such as the sidebar toggle's placeholder have neither action nor widget, so
            // a toolbar made of them alone is not shown.
            const bool has_items = std::any_of(state->entries.begin(), state->entries.end(),
                                               [](const auto& item) { return item->action || item->widget; });
            if (has_items) {
                lay_out(*state);
                state->bar->show();
                attached = state->bar;
            } else {
                state->bar->hide();
                // The bar is dropped only when no entry is left. Placeholders keep the hidden
                // state alive, since later insertions count them as positions.
                if (state->entries.empty()) {
                    state->bar->deleteLater();
                    // With the state gone, the next insertion builds a new bar, while the old one
                    // is deleted once the event loop runs.
                    toolbar_states().erase(host);
                }
            }
        }
        // Set before relayout, so the window arranges itself around the present bar, or around
        // none when this is null.
        host->toolbar = attached;
        host->relayout();
    });
}

extern "C" void vyr_xaml_set_toolbar_callback(VyrToolbarFn callback) { toolbar_callback = callback; }

extern "C" void vyr_xaml_toolbar_focus_item(void* window, const char* id) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        // Secondary commands have no widget of their own and cannot be focused this way.
        if (item == nullptr || !item->widget || item->kind == 'L' || item->kind == '-') return;
        QWidget* target = item->widget;
        // A widget with NoFocus does not accept setFocus, so it is opened to the tab key first and
        // stays that way.
        if (target->focusPolicy() == Qt::NoFocus) target->setFocusPolicy(Qt::TabFocus);
        target->setFocus(Qt::OtherFocusReason);
    });
}

extern "C" void vyr_xaml_toolbar_set_text(void* window, const char* id, const char* text) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        auto* box = item != nullptr && item->kind == 'F' ? qobject_cast<QLineEdit*>(item->widget.data()) : nullptr;
        if (box == nullptr) return;
        const QString value = qt_text_of(text_or_empty(text));
        // Equal text is left alone because setText would move the cursor to the end. last_text is
        // not touched, so the next Enter reports the new text as a change before it submits.
        if (box->text() != value) box->setText(value);  // setText is not the user's edit: nothing is reported
    });
}

extern "C" void vyr_xaml_toolbar_set_checked(void* window, const char* id, int32_t on) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        if (item == nullptr || item->kind != 'T' || !item->action) return;
        // The action holds the state, so the button in the bar and the entry in the menu both
        // follow it.
        if (item->action->isChecked() == (on != 0)) return;
        SilentUpdate quiet;
        item->action->setChecked(on != 0);
    });
}

extern "C" void vyr_xaml_toolbar_set_selected(void* window, const char* id, int32_t index) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        if (item == nullptr || !item->group) return;
        SegmentGroup& group = *item->group;
        if (group.as_menu) {
            // Needs no SilentUpdate, because menu segments listen to triggered, which setChecked
            // does not emit.
            select_menu_segment(group, index);
            return;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= group.segments.size()) return;
        // Inline segments listen to toggled. Without the silence their handlers would report the
        // selection as the user's while this loop is still changing it.
        SilentUpdate quiet;
        for (std::size_t i = 0; i < group.segments.size(); ++i)
            if (group.segments[i]) group.segments[i]->setChecked(static_cast<int>(i) == index);
    });
}

extern "C" void vyr_xaml_toolbar_set_item_enabled(void* window, const char* id, int32_t on) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        if (item == nullptr || item->kind == 'L' || item->kind == '-') return;
        // An inline group has no action of its own. Its row is disabled through the widget, which
        // covers the buttons inside.
        if (item->action) item->action->setEnabled(on != 0);
        if (item->widget) item->widget->setEnabled(on != 0);
    });
}

extern "C" void vyr_xaml_toolbar_set_suggestions(void* window, const char* id, const char* list) {
    entry_guard([&] {
        // The new list replaces the old one, and an empty list removes the suggestions.
        if (ToolbarItem* item = item_named(window, id)) set_toolbar_suggestions(*item, text_or_empty(list));
    });
}

extern "C" void vyr_xaml_toolbar_set_label(void* window, const char* id, const char* label, const char* tooltip) {
    entry_guard([&] {
        ToolbarItem* item = item_named(window, id);
        if (item == nullptr) return;
        const QString text = qt_text_of(text_or_empty(label));
        if (item->kind == 'L') {
            auto* shown = qobject_cast<QLabel*>(item->widget.data());
            if (shown != nullptr && shown->text() != text) shown->setText(text);
            return;
        }
        // Search boxes and inline groups have no single label to change. For a menu group the new
        // text lasts until the next selection, when select_menu_segment puts the segment's title
        // there.
        if (item->kind != 'T' && item->kind != 'B' && item->kind != 'M' && !(item->kind == 'G' && item->group->as_menu))
            return;
        if (!item->action) return;
        item->action->setText(text);
        // A null tooltip keeps the present one, while an empty string is passed on to the action.
        if (tooltip != nullptr) item->action->setToolTip(qt_text_of(tooltip));
    });
}

extern "C" int32_t vyr_xaml_toggle_sidebar(void) {
    return entry_guard([] { return static_cast<int32_t>(toggle_first_navigation_pane()); });
}

extern "C" void vyr_xaml_toolbar_remove(void* window, const char* id) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        ToolbarState* state = host != nullptr ? toolbar_state(host) : nullptr;
        if (state == nullptr || id == nullptr) return;
        // The bar stays as it is even when its last item goes. vyr_xaml_toolbar_sync then hides it
        // and drops the empty toolbar.
        remove_item(*state, id);
    });
}
