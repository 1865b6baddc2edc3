// The list adapter: the list records, the reconcile pass (always posted, never
// run inside the tree operation that asked for it), selection, row actions,
// reordering and reveal requests of the native lists.

#include "lists.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "vyr/process/borrow.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/process/ffi_guard.hpp"
#include "vyr/winui/events.hpp"
#include "vyr/winui/hooks.hpp"
#include "vyr/winui/icons.hpp"
#include "vyr/winui/run.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr_xaml.h"

namespace vyr::winui {

namespace {

namespace ev = vyr::core::ev;
using vyr::core::ListNativeCallbacks;
using vyr::core::NativeViewKey;
using vyr::process::ffi_guard;
using Clock = std::chrono::steady_clock;

// Rows go to the native list as 32-bit signed numbers, so row counts and row numbers are capped at
// the largest of them.
constexpr std::uint64_t kRowLimit = 2147483647;
// A width change up to this size does not lay a row out again: from 300.0 to 300.2 is ignored,
// from 300.0 to 300.5 is not.
constexpr double kWidthSlack = 0.25;
// A waiting pass whose request is older than this no longer counts in lists_settled_now, so a pass
// that does not get to run cannot keep the lists unsettled for good.
constexpr auto kReconcileWindow = std::chrono::seconds(1);

// What a native container was last bound to. The next pass compares the row, the binding stamp and
// the row key with the container's present state to decide whether its cell can stay, and the
// width to decide whether it must be resized.
struct Remembered {
    std::int64_t row = -1;
    std::uint64_t stamp = 0;
    std::uint64_t key = 0;
    double width = 0;
};

// The section header measured last. While the same row and key come up again, the next pass can
// skip creating its cell.
struct HeaderSlot {
    std::int64_t row = -1;
    std::uint64_t key = 0;
    double width = 0, height = 0;
};

// State of one native list, found by the list's pointer. The key tells this list from a later one
// at the same address, so posted work compares it before acting.
struct ListRecord {
    NativeViewKey key = 0;
    std::optional<double> fixed_height;  // none: rows are measured
    std::string delete_label;
    bool activatable = false, selectable = false, multiple = false;
    // Ordered, so rows go to the native list in ascending order.
    std::set<std::int32_t> selection;
    // The fixed end of a range selection. Adding, toggling or plainly selecting a row moves it; a
    // range leaves it alone, so the next range starts from the same row.
    std::optional<std::int32_t> anchor;
    // Keyed by container, not by row: the native list can reuse one container for different rows.
    std::map<std::uint64_t, Remembered> realized;
    std::optional<HeaderSlot> header_slot;
    // True from the posting of a pass until it starts. Requests made in between join that pass.
    bool scheduled = false;
    // Time of the first request not yet settled. A pass that ends with another one scheduled
    // leaves it alone, so a chain of passes is timed from its start.
    std::optional<Clock::time_point> requested_at;
    // Asks the next pass to renew the row count, the headers and all bound cells.
    bool content_changed = false;
    std::set<std::uint64_t> changed_rows;  // rows whose content changed in place
    // Reveals posted but not yet run. The lists do not count as settled while there are some.
    std::int32_t pending_reveals = 0;
    // No real size matches -1, so the first size reported gets through list_resized.
    double width = -1, height = -1;
    // Shared, so a callback can go on using it while the list is given other content or forgotten.
    std::shared_ptr<ListNativeCallbacks> content;
};

using Registry = std::unordered_map<void*, ListRecord>;

// Each thread has its own registry. A list has to be used on the thread that created it, since its
// record is not found from another.
vyr::process::BorrowCell<Registry>& registry() {
    thread_local vyr::process::BorrowCell<Registry> lists{"list registry"};
    return lists;
}

// A short look at one record; false when the list has none.
template <class F>
bool with_record(void* list, F&& body) {
    // The registry stays borrowed while body runs, so body must not come back to it, for example
    // through with_record or an event handler. Callers copy out what they need and act on it
    // afterwards.
    auto table = registry().borrow();
    auto it = table->find(list);
    if (it == table->end()) return false;
    body(it->second);
    return true;
}

std::int32_t clamp_row(std::uint64_t row) { return static_cast<std::int32_t>(std::min(row, kRowLimit)); }

// Content without this callback counts as an empty list.
std::uint64_t row_count(const ListNativeCallbacks& content) {
    return content.row_count ? std::min(content.row_count(), kRowLimit) : 0;
}

// The sign is tested before the cast, which would turn -1 into a huge row number.
bool is_header(const ListNativeCallbacks& content, std::int64_t row) {
    return row >= 0 && content.is_section_header && content.is_section_header(static_cast<std::uint64_t>(row));
}
bool is_accessory(const ListNativeCallbacks& content, std::int64_t row) {
    return row >= 0 && content.is_decoration && content.is_decoration(static_cast<std::uint64_t>(row));
}

void reconcile(void* list, NativeViewKey key);

// Notes what changed and posts one pass. The notes are taken even when a pass is already waiting,
// so three requests in a row lead to one pass that covers the rows of all three. A list without a
// record gets no pass.
void request_reconcile(void* list, bool changed, const std::vector<std::uint64_t>& changed_rows = {}) {
    NativeViewKey key = 0;
    bool post = false;
    with_record(list, [&](ListRecord& record) {
        if (changed) record.content_changed = true;
        record.changed_rows.insert(changed_rows.begin(), changed_rows.end());
        if (record.scheduled) return;
        record.scheduled = true;
        if (!record.requested_at) record.requested_at = Clock::now();
        key = record.key;
        post = true;
    });
    // Posted once the borrow has ended. The key goes along because the list may be gone, and its
    // address taken by another, when the pass runs.
    if (post) winui_post_to_ui([list, key] { reconcile(list, key); });
}

// Returns a share of the content, so callers can run its callbacks outside the borrow. Null stands
// for an unknown list or one without content.
std::shared_ptr<ListNativeCallbacks> content_of(void* list) {
    std::shared_ptr<ListNativeCallbacks> content;
    with_record(list, [&](ListRecord& record) { content = record.content; });
    return content;
}

// Sends a row's swipe and delete actions to the native list, between a begin and an end call.
// reconcile uses it for newly bound rows, with the container as context; on_row_actions passes the
// context it was given. Headers, decorations and rows out of range return before the begin call.
void build_row_actions(void* list, const ListNativeCallbacks& content, std::uint64_t context, std::int32_t row) {
    const std::uint64_t count = row_count(content);
    if (row < 0 || static_cast<std::uint64_t>(row) >= count || is_header(content, row) || is_accessory(content, row))
        return;
    std::string delete_label;
    with_record(list, [&](ListRecord& record) { delete_label = record.delete_label; });
    const std::uint64_t key = content.row_key ? content.row_key(static_cast<std::uint64_t>(row)) : 0;
    vyr_winui_list_actions_begin(list, context);
    if (content.swipe_actions) {
        for (std::uint8_t edge = 0; edge < 2; ++edge) {
            std::vector<vyr::core::ListSwipeAction> actions =
                content.swipe_actions(static_cast<std::uint64_t>(row), edge);
            for (std::size_t i = 0; i < actions.size(); ++i) {
                const vyr::core::ListSwipeAction& action = actions[i];
                std::string glyph;
                if (action.symbol) glyph = icon_glyph(*action.symbol);
                double colour[4] = {};
                if (action.colour) {
                    colour[0] = action.colour->r, colour[1] = action.colour->g;
                    colour[2] = action.colour->b, colour[3] = action.colour->a;
                }
                // The position i is what perform_swipe later receives as its index. An action
                // without a colour passes null, which differs from a colour of four zeros.
                vyr_winui_list_action_add(list, context, key, edge, static_cast<std::int32_t>(i), action.label.c_str(),
                                          glyph.c_str(), action.style, action.colour ? colour : nullptr);
            }
        }
    }
    // Delete follows the content's own actions on edge 1. Its index of -1 keeps it apart from
    // swipe actions, which count from 0.
    if (content.can_delete && content.delete_row && content.can_delete(static_cast<std::uint64_t>(row)))
        vyr_winui_list_action_add(list, context, key, 1, -1, delete_label.c_str(), "E74D", 1, nullptr);
    vyr_winui_list_actions_end(list, context);
}

// Brings the native list in line with its content. The pass copies the record's state, sends the
// new counts if rows changed, asks which containers are in use, gives back or invalidates old
// cells, binds and measures the current ones, and finally reports the visible range. Content
// callbacks run here without the borrow and may change the registry, so later writes to the record
// check the key again.
void reconcile(void* list, NativeViewKey key) {
    std::shared_ptr<ListNativeCallbacks> content;
    bool changed = false;
    std::set<std::uint64_t> changed_rows;
    std::map<std::uint64_t, Remembered> old;
    std::optional<double> fixed;
    std::optional<HeaderSlot> slot;
    std::vector<std::int32_t> selection;
    bool stop = true;
    with_record(list, [&](ListRecord& record) {
        // Another list has taken this address. Its record, with any request of its own, is left
        // alone.
        if (record.key != key) return;
        // Cleared before the work starts, so a request made during the pass posts a new one
        // instead of being lost.
        record.scheduled = false;
        // The change marks stay set here, ready for the pass that list_set_content asks for.
        if (!record.content) {
            record.requested_at.reset();
            return;
        }
        content = record.content;
        changed = std::exchange(record.content_changed, false);
        changed_rows = std::exchange(record.changed_rows, {});
        old = record.realized;
        fixed = record.fixed_height;
        slot = record.header_slot;
        selection.assign(record.selection.begin(), record.selection.end());
        stop = false;
    });
    if (stop) return;
    const ListNativeCallbacks& c = *content;
    const std::uint64_t count = row_count(c);
    if (changed) {
        // Asks about every row of the list, not just the visible ones, which is why it is done
        // only after a change that can move rows.
        auto rows_where = [&](const std::function<bool(std::uint64_t)>& test) {
            std::vector<std::int32_t> rows;
            for (std::uint64_t row = 0; row < count; ++row)
                if (test(row)) rows.push_back(static_cast<std::int32_t>(row));
            return rows;
        };
        if (c.is_section_header) {
            std::vector<std::int32_t> rows = rows_where(c.is_section_header);
            vyr_winui_list_headers(list, rows.data(), static_cast<std::int32_t>(rows.size()));
        }
        if (c.is_decoration) {
            std::vector<std::int32_t> rows = rows_where(c.is_decoration);
            vyr_winui_list_set_plain_rows(list, rows.data(), static_cast<std::int32_t>(rows.size()));
        }
        vyr_winui_list_set_count(list, static_cast<std::int32_t>(count));
    }
    vyr_winui_list_invalidate(list);

    // The first call has no buffer and just learns the number of rows; a negative answer counts as
    // none.
    const std::int32_t n = std::max(vyr_winui_list_fetch_visible(list, nullptr, 0), 0);
    std::vector<WinuiListVisibleRow> fetched(static_cast<std::size_t>(n));
    // An entry that the second call leaves unfilled keeps row -1 and is skipped when the rows are
    // bound.
    for (WinuiListVisibleRow& record : fetched) record.row = -1;
    if (n > 0) vyr_winui_list_fetch_visible(list, fetched.data(), n);

    // A container the list recycled for another row keeps its cell for the
    // rebind; one it no longer shows gives its row back.
    for (const auto& [container, memory] : old) {
        auto still = std::find_if(fetched.begin(), fetched.end(),
                                  [&](const WinuiListVisibleRow& r) { return r.key == container; });
        if (still == fetched.end()) {
            if (c.release_row) c.release_row(container);
        } else if (still->row != memory.row || still->binding != memory.stamp || memory.row < 0 ||
                   static_cast<std::uint64_t>(memory.row) >= count) {
            if (c.invalidate_row) c.invalidate_row(container);
        }
    }

    std::map<std::uint64_t, Remembered> memory;
    std::optional<std::int64_t> first_visible, last_visible;
    for (const WinuiListVisibleRow& record : fetched) {
        // Entries without a row or width, or past the end, are neither bound nor remembered. If
        // they are valid in a later pass, they count as new there.
        if (record.row < 0 || record.width <= 0 || static_cast<std::uint64_t>(record.row) >= count) continue;
        const auto row = static_cast<std::uint64_t>(record.row);
        // Without row_key the row number stands in for the item's identity.
        const std::uint64_t row_key = c.row_key ? c.row_key(row) : row;
        auto before = old.find(record.key);
        // A cell stays only if all of this holds: no general change, the same row, stamp and key
        // as last time, and no report that the row's content changed. Otherwise it is created
        // again.
        const bool current = !changed && before != old.end() && before->second.row == record.row &&
                             before->second.stamp == record.binding && before->second.key == row_key &&
                             !changed_rows.contains(row);
        if (current) {
            if (std::abs(before->second.width - record.width) > kWidthSlack && c.set_row_size)
                c.set_row_size(record.key, record.width);
        } else {
            // The cell is created first, because set_row_size and row_height name it by its
            // container alone.
            if (c.create_cell) c.create_cell(row, record.key);
            if (c.set_row_size) c.set_row_size(record.key, record.width);
        }
        // A fixed height applies to ordinary rows; headers and decorations are measured even then.
        // With a fixed height of 44, an ordinary row gets 44 and a header that measures 28 gets
        // 28. Heights below 1 are raised to 1.
        double height = std::max(fixed.value_or(1.0), 1.0);
        if (!fixed || is_header(c, record.row) || is_accessory(c, record.row))
            height = std::max(c.row_height ? c.row_height(record.key) : 0.0, 1.0);
        vyr_winui_list_configure(list, record.key, record.binding, record.width, height);
        // A width within the slack keeps the one the row was laid out at.
        const bool same_width = current && std::abs(before->second.width - record.width) <= kWidthSlack;
        // Keeping the laid-out width stops small steps from adding up unseen. For a row laid out
        // at 300.0, a width of 300.2 leaves 300.0 in memory, so a following 300.4 differs by 0.4
        // and is laid out.
        memory[record.key] =
            Remembered{record.row, record.binding, row_key, same_width ? before->second.width : record.width};
        // The native list may also report containers that are not on screen; they are bound like
        // the others but do not widen the range reported below.
        if (record.visible != 0) {
            if (!first_visible) first_visible = last_visible = record.row;
            first_visible = std::min(*first_visible, record.row);
            last_visible = std::max(*last_visible, record.row);
        }
        // A cell that was kept still has the actions sent when it was bound.
        if (!current) build_row_actions(list, c, record.key, static_cast<std::int32_t>(record.row));
    }
    // The callbacks above may have removed the list, or another may have taken its address, so the
    // memory is stored only under the same key.
    with_record(list, [&](ListRecord& record) {
        if (record.key == key) record.realized = std::move(memory);
    });

    // One pending section header per pass is measured for the pinned header.
    if (c.is_section_header) {
        std::uint64_t container = 0;
        double width = 0;
        const std::int32_t row = vyr_winui_list_next_unmeasured(list, &container, &width);
        // The row is checked against the present content before use: it must exist, still be a
        // header and have a container with a width.
        if (row >= 0 && container != 0 && width > 0 && static_cast<std::uint64_t>(row) < count && is_header(c, row)) {
            const std::uint64_t row_key = c.row_key ? c.row_key(static_cast<std::uint64_t>(row)) : 0;
            // For the header measured last, a new width is enough. A different row or key, or a
            // general change, creates the cell again.
            if (!changed && slot && slot->row == row && slot->key == row_key) {
                if (std::abs(slot->width - width) > kWidthSlack && c.set_row_size) c.set_row_size(container, width);
            } else {
                if (c.create_cell_remeasure) c.create_cell_remeasure(static_cast<std::uint64_t>(row), container);
                if (c.set_row_size) c.set_row_size(container, width);
            }
            const double height = std::max(c.row_height ? c.row_height(container) : 0.0, 1.0);
            vyr_winui_list_row_height(list, row, width, height);
            with_record(list, [&](ListRecord& record) {
                if (record.key == key) record.header_slot = HeaderSlot{row, row_key, width, height};
            });
        }
    }

    vyr_winui_list_set_selected(list, selection.data(), static_cast<std::int32_t>(selection.size()));

    // With no row on screen, neither callback is told anything.
    if (first_visible) {
        if (c.range_changed) {
            double extent = 0, offset = 0, viewport = 0;
            vyr_winui_list_scroll_metrics(list, &extent, &offset, &viewport);
            // The last value is the distance left below the viewport, not less than 0: an extent
            // of 1000, an offset of 700 and a viewport of 200 give 100.
            c.range_changed(static_cast<std::uint64_t>(*first_visible),
                            static_cast<std::uint64_t>(std::max(*last_visible, *first_visible)),
                            std::max(extent - offset - viewport, 0.0));
        } else if (c.anchor_changed) {
            // Used only when the content has no range_changed callback.
            c.anchor_changed(static_cast<std::uint64_t>(*first_visible), 0);
        }
    }
    with_record(list, [&](ListRecord& record) {
        if (record.key == key && !record.scheduled) record.requested_at.reset();
    });
}

// The rows are copied out first, so the registry is free again if the native list calls back
// during the update.
void apply_selection(void* list) {
    std::vector<std::int32_t> rows;
    with_record(list, [&](ListRecord& record) { rows.assign(record.selection.begin(), record.selection.end()); });
    vyr_winui_list_set_selected(list, rows.data(), static_cast<std::int32_t>(rows.size()));
}

// Queues a reveal on the UI thread and counts it as pending until it runs. A list without a record
// queues nothing.
void post_reveal(void* list, std::int32_t row, std::int32_t alignment, bool animated) {
    NativeViewKey key = 0;
    if (!with_record(list, [&](ListRecord& record) {
            key = record.key;
            ++record.pending_reveals;
        }))
        return;
    winui_post_to_ui([list, key, row, alignment, animated] {
        bool same = false;
        with_record(list, [&](ListRecord& record) {
            // Counted down before the key decides anything. The floor of 0 covers a new list at
            // the same address, which did not count this reveal itself.
            record.pending_reveals = std::max(record.pending_reveals - 1, 0);
            same = record.key == key;
        });
        if (!same) return;
        vyr_winui_list_show_row(list, row, alignment, animated ? 1 : 0);
        // Showing the row can bring other containers into use, and they need cells.
        request_reconcile(list, false);
    });
}

// ---- the native list's callbacks

void on_request_reconcile(void* list) {
    ffi_guard([&] { request_reconcile(list, false); });
}

// Turns a native row command into an activation or a new selection. The record changes inside the
// borrow; the native update and the event wait until it ends, because an event handler may use
// this list again.
void on_row_invoked(void* list, std::int32_t row, std::int32_t flags) {
    ffi_guard([&] {
        std::shared_ptr<ListNativeCallbacks> content = content_of(list);
        if (!content) return;
        const ListNativeCallbacks& c = *content;
        // Headers and decorations can be neither selected nor activated. A row of -1 passes this
        // test, which lets select-all work without a row.
        if (is_header(c, row) || is_accessory(c, row)) return;
        const auto count = static_cast<std::int64_t>(row_count(c));
        const bool in_range = row >= 0 && row < count;
        std::optional<vyr::core::NativeEvent> event;
        NativeViewKey key = 0;
        bool apply = false;
        // Select-all and ranges call this while the registry is borrowed, so the content's
        // is_section_header and is_decoration must not reach back into the lists.
        auto item_row = [&](std::int64_t r) { return !is_header(c, r) && !is_accessory(c, r); };
        with_record(list, [&](ListRecord& record) {
            key = record.key;
            if (flags == WINUI_LIST_ROW_ACTIVATE) {
                if (record.activatable && in_range) event = vyr::core::NativeEvent{ev::RowActivated{row}};
                return;
            }
            if (!record.selectable) return;
            std::set<std::int32_t>& selection = record.selection;
            // Tested before the range check, since selecting everything does not depend on the row
            // given.
            if (flags == WINUI_LIST_ROW_SELECT_ALL && record.multiple) {
                selection.clear();
                for (std::int64_t r = 0; r < count; ++r)
                    if (item_row(r)) selection.insert(static_cast<std::int32_t>(r));
            } else if (!in_range) {
                return;
            } else if (flags == WINUI_LIST_ROW_ADD) {
                // Without multiple selection, adding a row replaces the former one, so at most one
                // stays selected.
                if (!record.multiple) selection.clear();
                selection.insert(row);
                record.anchor = row;
            } else if (flags == WINUI_LIST_ROW_REMOVE) {
                selection.erase(row);
            } else if ((flags & WINUI_LIST_ROW_RANGE) != 0 && record.multiple) {
                // Rows may have been removed since the anchor was set, so it is limited to the
                // last row. With anchor 2, row 5 selects rows 2 to 5 without headers and
                // decorations, and row 1 after that selects 1 and 2. With no anchor, the row
                // itself is the whole range.
                const std::int64_t from = record.anchor ? std::min<std::int64_t>(*record.anchor, count - 1) : row;
                selection.clear();
                for (std::int64_t r = std::min<std::int64_t>(from, row); r <= std::max<std::int64_t>(from, row); ++r)
                    if (item_row(r)) selection.insert(static_cast<std::int32_t>(r));
            } else if ((flags & WINUI_LIST_ROW_TOGGLE) != 0 && record.multiple) {
                // erase returns how many rows it removed: a selected row goes out, and one that
                // was not there comes in.
                if (!selection.erase(row)) selection.insert(row);
                record.anchor = row;
            } else {
                selection = {row};
                record.anchor = row;
            }
            // The early returns above leave this false, so neither a native update nor a selection
            // event follows them.
            apply = true;
            if (record.multiple) {
                event = vyr::core::NativeEvent{
                    ev::SelectionSetChanged{std::vector<std::uint64_t>(selection.begin(), selection.end())}};
            } else {
                // An empty selection is reported as -1.
                event = vyr::core::NativeEvent{
                    ev::SelectionChanged{selection.empty() ? -1 : static_cast<std::int64_t>(*selection.begin())}};
            }
        });
        if (apply) apply_selection(list);
        if (event) dispatch_native_event(key, std::move(*event));
    });
}

void on_row_actions(void* list, std::uint64_t context, std::int32_t row) {
    ffi_guard([&] {
        if (std::shared_ptr<ListNativeCallbacks> content = content_of(list))
            build_row_actions(list, *content, context, row);
    });
}

void on_action_invoked(void* list, std::int32_t row, std::uint64_t row_key, std::int32_t side, std::int32_t index) {
    ffi_guard([&] {
        std::shared_ptr<ListNativeCallbacks> content = content_of(list);
        if (!content) return;
        const ListNativeCallbacks& c = *content;
        if (row < 0 || static_cast<std::uint64_t>(row) >= row_count(c)) return;
        const auto r = static_cast<std::uint64_t>(row);
        if ((c.row_key ? c.row_key(r) : r) != row_key) return;  // the row moved meanwhile
        if (index == -1) {
            // can_delete is asked again, because its answer may have changed since the action was
            // offered.
            if (c.can_delete && c.delete_row && c.can_delete(r)) c.delete_row(r);
        } else if (index >= 0 && c.perform_swipe) {
            // Any side other than 0 becomes 1, so the callback sees just the two edges that
            // build_row_actions asks about.
            c.perform_swipe(r, side != 0 ? 1 : 0, static_cast<std::uint64_t>(index));
        }
        // The action may have added, removed or changed rows, so the next pass renews them all.
        request_reconcile(list, true);
    });
}

// Tells the native list where a dragged row may land; -1 refuses the move, and is also the answer
// the guard falls back to. Content without move_row refuses as well, since the move could not be
// carried out. With 10 rows, a target of 12 is reduced to 9.
std::int32_t on_move_target(void* list, std::int32_t from, std::int32_t to) {
    return ffi_guard(std::int32_t{-1}, [&]() -> std::int32_t {
        std::shared_ptr<ListNativeCallbacks> content = content_of(list);
        if (!content || !content->reorder_target || !content->move_row) return -1;
        const auto count = static_cast<std::int64_t>(row_count(*content));
        if (from < 0 || to < 0 || from >= count || to >= count) return -1;
        const std::int64_t target =
            content->reorder_target(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to));
        if (target < 0) return -1;
        return static_cast<std::int32_t>(std::min(target, count - 1));
    });
}

void on_row_moved(void* list, std::int32_t from, std::int32_t to) {
    ffi_guard([&] {
        std::shared_ptr<ListNativeCallbacks> content = content_of(list);
        if (!content || !content->move_row) return;
        const auto count = static_cast<std::int64_t>(row_count(*content));
        // The count is read again, because it may have changed since on_move_target answered.
        if (from < 0 || to < 0 || from >= count || to >= count) return;
        content->move_row(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to));
        request_reconcile(list, true);
    });
}

void on_user_scrolled(void* list) {
    ffi_guard([&] {
        std::shared_ptr<ListNativeCallbacks> content = content_of(list);
        if (content && content->reset_notice) content->reset_notice();
    });
}

}  // namespace

void* list_create(const ListProps& props, NativeViewKey key) {
    // 44 is just the estimate given to the native list when there is no row height. The record
    // then keeps no fixed height, so the rows are measured.
    const double estimate = props.row_height ? std::max(*props.row_height, 1.0) : 44.0;
    void* list = vyr_winui_list_new(estimate, props.selectable, props.activatable, props.reorderable,
                                    &on_request_reconcile, &on_row_invoked, &on_row_actions, &on_action_invoked,
                                    &on_move_target, &on_row_moved, &on_user_scrolled);
    // A failed creation leaves no record behind.
    if (list == nullptr) return nullptr;
    ListRecord record;
    record.key = key;
    record.fixed_height = props.row_height;
    record.delete_label = props.delete_label.value_or("");
    record.activatable = props.activatable;
    record.selectable = props.selectable;
    record.multiple = props.multiple;
    (*registry().borrow())[list] = std::move(record);
    toolkit_state().native_lists.borrow()->insert(list);
    return list;
}

// Removes the record before freeing the native list, so a callback or posted pass that still
// arrives finds nothing to act on. A second call finds no record and does not free the list again.
void list_forget(void* list) {
    std::shared_ptr<ListNativeCallbacks> content;
    bool had = false;
    {
        auto table = registry().borrow();
        if (auto it = table->find(list); it != table->end()) {
            content = std::move(it->second.content);
            table->erase(it);
            had = true;
        }
    }
    content.reset();  // dropped outside the borrow
    if (had) vyr_winui_list_free(list);
}

void list_resized(void* list, double width, double height) {
    bool changed = false;
    with_record(list, [&](ListRecord& record) {
        // A repeated size stops here, so it causes neither a native call nor another pass.
        if (record.width == width && record.height == height) return;
        record.width = width;
        record.height = height;
        changed = true;
    });
    if (!changed) return;
    vyr_winui_list_geometry(list, width, height);
    request_reconcile(list, false);
}

void list_set_content(void* list, std::shared_ptr<ListNativeCallbacks> content) {
    std::shared_ptr<ListNativeCallbacks> previous;
    // The old content is swapped out inside the borrow and let go after it, since its destruction
    // may run code that uses the lists. Null is accepted too: the next pass then stops early.
    if (!with_record(list, [&](ListRecord& record) { previous = std::exchange(record.content, std::move(content)); }))
        return;
    previous.reset();
    request_reconcile(list, true);
}

bool list_scroll_to(void* list, const vyr::core::ListScrollRequest& request) {
    // A request without a row is posted as -1.
    const std::int32_t row = request.row ? clamp_row(*request.row) : -1;
    post_reveal(list, row, request.alignment, request.animated);
    return true;
}

void list_apply_patch(void* list, ListPatch patch, const std::vector<std::uint64_t>& rows) {
    using Request = vyr::core::ListScrollRequest;
    switch (patch) {
        case ListPatch::Reload:
        // Both renew the counts and all bound cells. Relayout runs a pass that keeps each cell
        // whose row, stamp and key still match.
        case ListPatch::RowsChanged: request_reconcile(list, true); break;
        case ListPatch::Relayout: request_reconcile(list, false); break;
        case ListPatch::RevealEnd: post_reveal(list, -1, Request::kBottom, false); break;
        case ListPatch::RevealRow:
            // An empty row list is passed on as -1; of several rows, the first one counts.
            post_reveal(list, rows.empty() ? -1 : clamp_row(rows.front()), Request::kTop, false);
            break;
        case ListPatch::Select:
            // A selection set by the application goes to the native list without an event, unlike
            // one made through on_row_invoked. Repeated rows merge in the set.
            with_record(list, [&](ListRecord& record) {
                record.selection.clear();
                for (std::uint64_t row : rows) record.selection.insert(clamp_row(row));
            });
            apply_selection(list);
            break;
    }
}

void list_update(void* list, const std::any& patch) {
    using vyr::core::ListUpdate;
    const auto* update = std::any_cast<ListUpdate>(&patch);
    // A patch holding any other type is ignored.
    if (update == nullptr) return;
    switch (update->tag) {
        case ListUpdate::kChanges: {
            // Rows whose content changed in place are bound again; any other change
            // moves rows around and renews them all.
            std::vector<std::uint64_t> rows;
            // Without a list of changes nothing tells which rows are affected, so all of them are
            // renewed.
            if (update->changes.empty()) return list_apply_patch(list, ListPatch::RowsChanged, {});
            for (const vyr::core::ListChange& change : update->changes) {
                // One change of another kind is enough to drop the rows gathered so far, as their
                // numbers may no longer fit.
                if (change.kind != vyr::core::ListChange::kContent)
                    return list_apply_patch(list, ListPatch::RowsChanged, {});
                rows.push_back(change.row);
            }
            // Passing false keeps the counts and headers as they are. Of these rows, the ones in a
            // container are bound again.
            request_reconcile(list, false, rows);
            break;
        }
        case ListUpdate::kReload: list_apply_patch(list, ListPatch::Reload, {}); break;
        case ListUpdate::kRelayout: list_apply_patch(list, ListPatch::Relayout, {}); break;
        case ListUpdate::kRevealEnd: list_apply_patch(list, ListPatch::RevealEnd, {}); break;
        case ListUpdate::kRevealRow: list_apply_patch(list, ListPatch::RevealRow, update->rows); break;
        case ListUpdate::kSelect: list_apply_patch(list, ListPatch::Select, update->rows); break;
        case ListUpdate::kByte: break;  // its byte means nothing to this backend
        default: break;
    }
}

// Tells whether the lists have nothing left to do. A pending reveal, a recently requested pass or
// a list that reports scrolling makes the answer false.
bool lists_settled_now() {
    std::vector<void*> lists;
    {
        auto table = registry().borrow();
        const auto now = Clock::now();
        for (auto& [list, record] : *table) {
            if (record.pending_reveals > 0) return false;
            // A pass requested 0.4 seconds ago still counts as pending; one requested 1.5 seconds
            // ago does not.
            if (record.scheduled && record.requested_at && now - *record.requested_at < kReconcileWindow) return false;
            lists.push_back(list);
        }
    }
    // The native lists are asked after the borrow has ended, from a copy of their pointers.
    for (void* list : lists)
        if (vyr_winui_list_was_scrolled(list) != 0) return false;
    return true;
}

// Drops the records but frees no native list. Passes already posted then find no record and end at
// once.
void lists_reset() { registry().borrow()->clear(); }

bool WinuiBackend::lists_settled() { return lists_settled_now(); }

void WinuiBackend::list_set_content(vyr::core::NativeView list, std::shared_ptr<ListNativeCallbacks> content) {
    // The qualified name is needed because the member of the same name hides the free function.
    vyr::winui::list_set_content(native_handle(list), std::move(content));
}

bool WinuiBackend::list_update_state(vyr::core::NativeView list, const vyr::core::ListScrollRequest& request) {
    return list_scroll_to(native_handle(list), request);
}

}  // namespace vyr::winui
