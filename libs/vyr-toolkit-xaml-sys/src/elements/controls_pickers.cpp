// Pickers: a drop-down menu (style 0), a row of segments (style 1) or a column
// of radio buttons (any other style), reporting the chosen index.

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <map>

#include "elements/controls.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// What a picker must remember after creation, keyed by its native handle. Refilling a segment or
// radio picker builds new buttons, so the token and callback have to be on hand to connect them
// again. An entry is written by vyr_picker_xaml_new and erased by forget_picker.
struct PickerState {
    int32_t style = 0;
    uint64_t token = 0;
    VyrIndexFn callback = nullptr;
    // Kept here because freshly built buttons start out enabled: vyr_picker_xaml_set_items reads
    // it to disable them again after a refill.
    bool enabled = true;
};

// Having an entry is what marks a handle as a picker for picker_facts and
// vyr_picker_xaml_set_items; both give up on a handle that is not in the map.
std::map<void*, PickerState>& picker_states() {
    static std::map<void*, PickerState> states;
    return states;
}

void forget_picker(void* handle) { picker_states().erase(handle); }
// The comma expression registers the hook while this constant is initialised, so no picker
// function has to do it.
const bool picker_hook_registered = (add_forget_hook(&forget_picker), true);

class MenuPicker : public QComboBox {
public:
    MenuPicker() { setMinimumSize(0, 0); }
    // Set while the items are replaced: the intermediate selections are not the user's.
    bool refilling = false;
};

// Segments or radio buttons, one exclusive group per fill.
class ButtonPicker : public QWidget {
public:
    explicit ButtonPicker(bool segmented) : segmented_(segmented) {
        // The two layout classes are different pointer types, so both branches are cast to their
        // common base. Passing this installs the layout on the widget, which is how fill reaches
        // it through layout().
        auto* layout = segmented ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(segmented ? 0 : 4);
        setProperty("vyr_picker", true);
    }

    // Buttons come back in the order fill added them, so a position in this vector is also the
    // item index. Before the first fill there is no group and the result is empty.
    std::vector<QAbstractButton*> buttons() const {
        std::vector<QAbstractButton*> out;
        if (group_ != nullptr)
            for (QAbstractButton* b : group_->buttons()) out.push_back(b);
        return out;
    }

    // The checked button's position (the last when several are), 0 when none is.
    int checked_position() const {
        int position = 0;
        const std::vector<QAbstractButton*> all = buttons();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i]->isChecked()) position = static_cast<int>(i);
        return position;
    }

    // Replaces every button and connects the new ones to the callback. A selected index that
    // matches no item, such as -1 or 3 with three items, leaves all of them unchecked.
    void fill(const std::vector<QString>& items, int selected, uint64_t token, VyrIndexFn callback) {
        // Deleting a button group does not delete its buttons; those go in the loop below, through
        // the layout. On the first fill the pointer is null and the delete does nothing.
        delete group_;
        group_ = new QButtonGroup(this);
        group_->setExclusive(true);
        // takeAt passes ownership of the layout item to the caller, and an item does not own its
        // widget, so both need a delete.
        while (QLayoutItem* item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            QAbstractButton* button = nullptr;
            if (segmented_) {
                auto* segment = new QPushButton(items[i]);
                segment->setCheckable(true);
                button = segment;
            } else {
                button = new QRadioButton(items[i]);
            }
            // Checked before the handler exists: a fill never reports.
            button->setChecked(static_cast<int>(i) == selected);
            group_->addButton(button, static_cast<int>(i));
            layout()->addWidget(button);
            if (callback != nullptr) {
                // In an exclusive group a change toggles two buttons, the old one off and the new
                // one on. Passing on only the "on" signal gives one report per change: going from
                // 0 to 2 calls the callback once, with 2.
                QObject::connect(button, &QAbstractButton::toggled, [token, callback, i](bool on) {
                    if (on) callback(token, static_cast<int32_t>(i));
                });
            }
        }
        // A segment stays checked when clicked again; so does a radio button.
        updateGeometry();
    }

private:
    bool segmented_;
    QButtonGroup* group_ = nullptr;
};

// Clearing drops the current index to -1, and the first item added to an empty combo box becomes
// current. Callers therefore either connect their handler afterwards or raise refilling, and set
// the wanted index themselves.
void fill_menu(MenuPicker* menu, const std::vector<QString>& items) {
    menu->clear();
    for (const QString& item : items) menu->addItem(item);
}

}  // namespace

// Gives facts only for segment and radio pickers: a menu picker fails the cast and yields nullopt,
// as an unknown handle does. The value is the text of the first checked button.
std::optional<PickerFacts> picker_facts(void* handle) {
    if (!picker_states().contains(handle)) return std::nullopt;
    auto* panel = dynamic_cast<ButtonPicker*>(handle_widget(handle));
    if (panel == nullptr) return std::nullopt;
    PickerFacts facts;
    const std::vector<QAbstractButton*> options = panel->buttons();
    for (QAbstractButton* option : options) {
        if (option->isChecked()) {
            facts.value = option->text();
            break;
        }
    }
    // With no buttons all_of would be true whatever the state, so an empty picker keeps the
    // default of PickerFacts instead.
    if (!options.empty())
        facts.enabled = std::ranges::all_of(options, [](QAbstractButton* option) { return option->isEnabled(); });
    return facts;
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void* vyr_picker_xaml_new(int32_t style, const char* items, int32_t selected, uint64_t token,
                                     VyrIndexFn callback) {
    return entry_guard([&]() -> void* {
        if (ensure_application() == nullptr) return nullptr;
        // split_lines drops empty lines, so indices count the remaining items: "A\n\nB" gives A as
        // 0 and B as 1.
        const std::vector<QString> list = split_lines(items);
        QWidget* widget = nullptr;
        if (style == 0) {
            auto* menu = new MenuPicker;
            fill_menu(menu, list);
            // fill_menu leaves the first item current, so the index is set even when the request
            // is out of range: 3 with three items becomes -1, no selection. This comes before the
            // connection, so the initial choice is not reported.
            menu->setCurrentIndex(selected >= 0 && selected < static_cast<int>(list.size()) ? selected : -1);
            if (callback != nullptr) {
                QObject::connect(menu, &QComboBox::currentIndexChanged, [menu, token, callback](int index) {
                    if (!menu->refilling) callback(token, index);
                });
            }
            widget = menu;
        } else {
            auto* panel = new ButtonPicker(style == 1);
            panel->fill(list, selected, token, callback);
            widget = panel;
        }
        adopt_element(widget);
        void* handle = make_native_handle(widget);
        picker_states()[handle] = PickerState{style == 0 ? 0 : style, token, callback, true};
        return handle;
    });
}

extern "C" void vyr_picker_xaml_set_enabled(void* picker, int32_t enabled) {
    entry_guard([&] {
        // The flag is stored as well as applied, so that a later refill can apply it to the new
        // buttons.
        if (auto it = picker_states().find(picker); it != picker_states().end()) it->second.enabled = enabled != 0;
        QWidget* widget = handle_widget(picker);
        if (auto* menu = dynamic_cast<MenuPicker*>(widget)) menu->setEnabled(enabled != 0);
        else if (auto* panel = dynamic_cast<ButtonPicker*>(widget))
            for (QAbstractButton* button : panel->buttons()) button->setEnabled(enabled != 0);
    });
}

extern "C" void vyr_picker_xaml_set_items(void* picker, const char* items) {
    entry_guard([&] {
        auto it = picker_states().find(picker);
        if (it == picker_states().end()) return;
        const PickerState state = it->second;
        const std::vector<QString> list = split_lines(items);
        const int n = static_cast<int>(list.size());
        QWidget* widget = handle_widget(picker);
        if (auto* menu = dynamic_cast<MenuPicker*>(widget)) {
            const int before = menu->currentIndex();
            // Keeps the selection where it can. Index 4 cut down to three items becomes 2 and is
            // reported; index 1 stays 1 and is not. A menu without a selection moves to 0 once it
            // has items, and an empty list gives -1.
            const int after = n == 0 ? -1 : before < 0 ? 0 : std::min(before, n - 1);
            menu->refilling = true;
            try {
                fill_menu(menu, list);
                menu->setCurrentIndex(after);
            } catch (...) {
                // Without this reset an exception would leave the flag raised, and the menu would
                // drop the user's later choices.
                menu->refilling = false;
                throw;
            }
            menu->refilling = false;
            // Only the outcome is reported, never the -1 of the emptied list in between.
            if (after != before && after >= 0 && state.callback != nullptr) state.callback(state.token, after);
        } else if (auto* panel = dynamic_cast<ButtonPicker*>(widget)) {
            // checked_position gives 0 when nothing is checked, so a refill then checks the first
            // item. Since fill checks before it connects, an index lowered here is not reported,
            // unlike in the menu branch.
            const int selected = n == 0 ? 0 : std::min(panel->checked_position(), n - 1);
            panel->fill(list, selected, state.token, state.callback);
            if (!state.enabled)
                for (QAbstractButton* button : panel->buttons()) button->setEnabled(false);
        }
    });
}

// An index outside the items is ignored. A real change goes through the same signals as a user's
// choice and so reaches the callback; choosing the current item again emits nothing.
extern "C" void vyr_picker_xaml_set_selected(void* picker, int32_t index) {
    entry_guard([&] {
        QWidget* widget = handle_widget(picker);
        if (auto* menu = dynamic_cast<MenuPicker*>(widget)) {
            // The control reports a real change as it does for the user.
            if (index >= 0 && index < menu->count() && menu->currentIndex() != index) menu->setCurrentIndex(index);
        } else if (auto* panel = dynamic_cast<ButtonPicker*>(widget)) {
            const std::vector<QAbstractButton*> buttons = panel->buttons();
            if (index >= 0 && index < static_cast<int>(buttons.size()))
                buttons[static_cast<std::size_t>(index)]->setChecked(true);
        }
    });
}
