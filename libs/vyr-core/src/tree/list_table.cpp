// The flat row table of a list: section headers and decorations interleaved
// with the items, item keys of every flat row, and section bounds.

#include <algorithm>
#include <bit>

#include "vyr/core/tree/list.hpp"

namespace vyr::core {

namespace {

bool is_decoration(const RowEntry& e, CellKind decoration) {
    return e.kind == RowEntry::kDecoration && e.sub == static_cast<std::uint8_t>(decoration);
}

}  // namespace

// A repeat of 0 makes the product vanish, so the first section's id depends on the key alone. The
// multiplier is odd, so two repeats of one key cannot share an id.
std::uint64_t list_section_id(std::uint64_t key, std::uint64_t repeat) {
    return std::rotl(key ^ (repeat * 0x9E3779B97F4A7C15ULL), 29) ^ 0xD1B54A32D192ED03ULL;
}

// When none of these is set, flat row and item index are the same number and the list does without
// a table.
bool RowTable::needed(const ListSpec& spec) {
    return spec.section_key || spec.top_inset > 0 || spec.bottom_inset > 0 || spec.build_header || spec.build_footer ||
           spec.build_empty_state;
}

// Every lookup passes through here first. A changed row count forces the rebuild by itself; a
// change that keeps the count, such as a reorder, is noticed only after mark_stale.
void RowTable::refresh() {
    const std::uint64_t n = spec_->row_count ? spec_->row_count() : 0;
    if (!stale_ && n == item_flat_.size()) return;
    // Built in locals and moved in at the end, so a callback that throws leaves the previous table
    // whole.
    std::vector<RowEntry> entries;
    std::vector<std::uint64_t> item_flat;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sections;
    entries.reserve(n + n / 4 + 5);
    item_flat.reserve(n);
    auto decoration = [&](CellKind kind) {
        entries.push_back(RowEntry{RowEntry::kDecoration, static_cast<std::uint8_t>(kind), 0});
    };
    if (spec_->top_inset > 0) decoration(CellKind::TopInset);
    if (spec_->build_header) decoration(CellKind::Header);
    if (spec_->build_empty_state && n == 0) decoration(CellKind::EmptyState);
    // Equal keys that are not adjacent make separate sections with distinct ids.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;  // key, sections so far
    std::uint64_t previous = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (spec_->section_key) {
            const std::uint64_t k = spec_->section_key(j);
            // The first item is tested apart because its key may equal the initial value of
            // previous and must still open a section.
            if (j == 0 || k != previous) {
                auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == k; });
                const std::uint64_t c = it == seen.end() ? 0 : it->second;
                if (it == seen.end()) seen.emplace_back(k, 1);
                else ++it->second;
                // The header's flat row is read before the push. Item keys A, A, B, A without
                // decorations give headers at 0, 3 and 5 and items at 1, 2, 4 and 6; the second A
                // section gets repeat 1.
                sections.emplace_back(entries.size(), list_section_id(k, c));
                entries.push_back(RowEntry{RowEntry::kSectionHeader, 0, j});
            }
            previous = k;
        }
        item_flat.push_back(entries.size());
        entries.push_back(RowEntry{RowEntry::kItem, 0, j});
    }
    if (spec_->build_footer) decoration(CellKind::Footer);
    if (spec_->bottom_inset > 0) decoration(CellKind::BottomInset);
    entries_ = std::move(entries);
    item_flat_ = std::move(item_flat);
    sections_ = std::move(sections);
    stale_ = false;
}

std::uint64_t RowTable::flat_count() {
    refresh();
    return entries_.size();
}

RowEntry RowTable::entry(std::uint64_t flat) {
    refresh();
    return flat < entries_.size() ? entries_[flat] : RowEntry{};
}

std::optional<std::uint64_t> RowTable::item_to_flat(std::uint64_t item) {
    refresh();
    if (item >= item_flat_.size()) return std::nullopt;
    return item_flat_[item];
}

std::optional<std::uint64_t> RowTable::decoration_index(CellKind decoration) {
    refresh();
    for (std::uint64_t i = 0; i < entries_.size(); ++i)
        if (is_decoration(entries_[i], decoration)) return i;
    return std::nullopt;
}

// Answers for the header row itself; a row inside the section gives nullopt.
std::optional<std::uint64_t> RowTable::section_at(std::uint64_t flat) {
    refresh();
    auto it = std::lower_bound(sections_.begin(), sections_.end(), flat,
                               [](const auto& s, std::uint64_t f) { return s.first < f; });
    if (it == sections_.end() || it->first != flat) return std::nullopt;
    return it->second;
}

std::uint64_t RowTable::row_key(std::uint64_t flat) {
    const RowEntry e = entry(flat);
    switch (e.kind) {
        case RowEntry::kItem: return spec_->row_key ? spec_->row_key(e.index) : e.index;
        case RowEntry::kSectionHeader: return section_at(flat).value_or(0);
        case RowEntry::kDecoration: return kDecorationKeyBase + e.sub;
        case RowEntry::kNone: break;
    }
    return 0;
}

std::optional<RowTable::Bounds> RowTable::section_bounds(std::uint64_t flat) {
    const RowEntry e = entry(flat);
    if (e.kind != RowEntry::kItem || item_flat_.empty()) return std::nullopt;
    // Within one section, item index is flat row minus this offset. With headers at 0, 3 and 5,
    // flat row 4 is item 2, so the offset is 2 and both bounds are 4.
    const std::uint64_t offset = flat - e.index;
    if (sections_.empty()) return Bounds{item_flat_.front(), item_flat_.back(), offset};
    auto next = std::upper_bound(sections_.begin(), sections_.end(), flat,
                                 [](std::uint64_t f, const auto& s) { return f < s.first; });
    // An item always has a header above it, so next is never the first section here.
    const std::uint64_t header = std::prev(next)->first;
    // The last section ends at the last item, not the last entry, since a footer or bottom inset
    // may follow.
    const std::uint64_t last = next == sections_.end() ? item_flat_.back() : next->first - 1;
    return Bounds{header + 1, last, offset};
}

std::uint64_t RowTable::items_before(std::uint64_t flat) {
    refresh();
    return static_cast<std::uint64_t>(std::lower_bound(item_flat_.begin(), item_flat_.end(), flat) -
                                      item_flat_.begin());
}

// Without items this is the row where the first one would go: ahead of the footer and bottom
// inset, after everything else.
std::uint64_t RowTable::leading_rows() {
    refresh();
    if (!item_flat_.empty()) return item_flat_.front();
    std::uint64_t i = 0;
    while (i < entries_.size() && !is_decoration(entries_[i], CellKind::Footer) &&
           !is_decoration(entries_[i], CellKind::BottomInset))
        ++i;
    return i;
}

}  // namespace vyr::core
