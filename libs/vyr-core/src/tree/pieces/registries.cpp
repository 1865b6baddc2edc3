// Piece kinds, key names, per-view registries, the key sets, and the
// process-wide placeholder kinds and host-frame hooks.

#include "vyr/core/tree/pieces/registries.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::core {

namespace {
// The order is that of PieceKind: piece_kind_from_name casts an index to the enum and
// piece_kind_name indexes by the enum value. A kind added or moved in one place has to be added or
// moved in the other.
constexpr std::array<std::string_view, 25> kKindNames = {
    "vyr.container",  "vyr.label",          "vyr.button",    "vyr.toggle",     "vyr.slider",
    "vyr.text_field", "vyr.text_area",      "vyr.picker",    "vyr.divider",    "vyr.scroll",
    "vyr.image",      "vyr.progress",       "vyr.canvas",    "vyr.nav",        "vyr.nav_page",
    "vyr.nav_menu",   "vyr.list",           "vyr.list_cell", "vyr.tree",       "vyr.cover",
    "vyr.inspector",  "vyr.inspector_pane", "vyr.split",     "vyr.split_pane", "vyr.list_item",
};
}  // namespace

std::optional<PieceKind> piece_kind_from_name(std::string_view name) {
    // Cheap rejection before the scan. The shortest name, "vyr.nav", has 7 characters and the
    // longest, "vyr.inspector_pane", has 18; a new name outside that range is not found until the
    // bounds are widened.
    if (name.size() < 7 || name.size() > 18) return std::nullopt;
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<PieceKind>(i);
    return std::nullopt;
}

// at() throws std::out_of_range for a value past the table, where plain indexing would read beyond
// it.
std::string_view piece_kind_name(PieceKind kind) { return kKindNames.at(static_cast<std::size_t>(kind)); }

bool piece_kind_measures_height(std::string_view name) {
    std::optional<PieceKind> k = piece_kind_from_name(name);
    // A name that is not in the table counts as measuring its own height.
    if (!k) return true;
    switch (*k) {
        // clang-format off
        case PieceKind::Label: case PieceKind::Button: case PieceKind::TextField: case PieceKind::TextArea:
        case PieceKind::Picker: case PieceKind::Tree: case PieceKind::ListItem:
            return true;
        default:
            return false;
            // clang-format on
    }
}

// Tries the fixed names first, then "Space", then the function keys, then a single character.
// Matching is case-sensitive, so "enter" gives no key.
std::optional<vyr::spec::Key> key_from_name(std::string_view text) {
    using vyr::spec::NamedKey;
    static constexpr std::pair<std::string_view, NamedKey> named[] = {
        // clang-format off
        {"ArrowLeft", NamedKey::ArrowLeft}, {"ArrowRight", NamedKey::ArrowRight}, {"ArrowUp", NamedKey::ArrowUp},
        {"ArrowDown", NamedKey::ArrowDown}, {"Enter", NamedKey::Enter},           {"Tab", NamedKey::Tab},
        {"Escape", NamedKey::Escape},       {"Backspace", NamedKey::Backspace},   {"Delete", NamedKey::Delete},
        {"Home", NamedKey::Home},           {"End", NamedKey::End},               {"PageUp", NamedKey::PageUp},
        {"PageDown", NamedKey::PageDown},   {"Insert", NamedKey::Insert},
        // clang-format on
    };
    for (const auto& [name, key] : named)
        if (text == name) return vyr::spec::Key{key};
    if (text == "Space") return vyr::spec::Key{char32_t{U' '}};
    // The size test leaves a lone "F" to the character step below, where it is the letter.
    if (text.size() > 1 && text.front() == 'F') {
        // Read as an unsigned 8-bit number: a leading '+' and leading zeros are taken.
        std::string_view digits = text.substr(1);
        if (digits.front() == '+') digits.remove_prefix(1);
        std::uint8_t n = 0;
        if (!digits.empty() && digits.front() != '+' && digits.front() != '-') {
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            if (ec == std::errc() && end == digits.data() + digits.size()) {
                // F1 to F12 are keys, while "F0" and "F13" parse but end here with no key. "F300"
                // does not fit 8 bits, so it falls through and fails as a single character
                // instead.
                if (n >= 1 && n <= 12) return vyr::spec::Key{vyr::spec::FunctionKey{n}};
                return std::nullopt;
            }
        }
    }
    // The character has to span the whole text: "a" is a key, "ab" is not. The length is in bytes,
    // so a multi-byte character passes as well.
    if (auto c = vyr::process::utf8_char_at(text, 0); c && c->length == text.size())
        return vyr::spec::Key{c->code_point};
    return std::nullopt;
}

std::optional<vyr::spec::Key> key_from_name_owned(std::string text) { return key_from_name(text); }

// A character gives its code point and a named key its enum value. Function keys are spread 256
// apart from a base of 15: F1 is 271 and F12 is 3087.
std::uint64_t key_code(const vyr::spec::Key& key) noexcept {
    return std::visit(
        [](const auto& k) -> std::uint64_t {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, char32_t>) return static_cast<std::uint64_t>(k);
            else if constexpr (std::is_same_v<K, vyr::spec::NamedKey>) return static_cast<std::uint64_t>(k);
            else return 15 + std::uint64_t{k.number} * 256;
        },
        key.value);
}

// Bit 32 lies above every Unicode code point, so this code differs from that of the plain
// character: "F13" gives 70 plus 2^32, while "F" itself gives 70 through key_code. Zero means no
// first character could be read.
std::uint64_t key_code_of_first_character(std::string_view name) noexcept {
    auto first = vyr::process::utf8_char_at(name, 0);
    return first ? (std::uint64_t{first->code_point} | (std::uint64_t{1} << 32)) : 0;
}

std::uint64_t key_code_from_name(std::string_view name) {
    auto key = key_from_name(name);
    return key ? key_code(*key) : key_code_of_first_character(name);
}

namespace {
// Each thread has its own map, so a registration is seen only on the thread that made it.
// std::less<> lets a string_view be looked up without building a string.
thread_local std::map<std::string, PieceKeyInput, std::less<>> piece_key_inputs;
}  // namespace

void piece_key_input_register(std::string_view kind, PieceKeyInput input) {
    // An input with neither handler is the way to unregister a kind; doing so for an unknown kind
    // has no effect.
    if (!input.text && !input.key) {
        if (auto it = piece_key_inputs.find(kind); it != piece_key_inputs.end()) piece_key_inputs.erase(it);
        return;
    }
    piece_key_inputs.insert_or_assign(std::string(kind), std::move(input));
}

// Hands out a copy, so the caller's handlers stay usable if the kind is registered again or
// removed meanwhile.
std::optional<PieceKeyInput> piece_key_input_of(std::string_view kind) {
    auto it = piece_key_inputs.find(kind);
    if (it == piece_key_inputs.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------------------
// Per-view registries and key sets

namespace {
vyr::process::BorrowCell<std::vector<std::shared_ptr<ViewRegistryBase>>>& registry_list() {
    thread_local vyr::process::BorrowCell<std::vector<std::shared_ptr<ViewRegistryBase>>> cell(
        "vyr: view registry list");
    return cell;
}

// The two sets are filled independently. spec_registry_contains asks key_targets alone, while
// spec_registry_check wants the key in both.
struct KeySets {
    std::unordered_set<std::uint64_t> key_targets;
    std::unordered_set<std::uint64_t> all_keys;
};
vyr::process::BorrowCell<KeySets>& key_sets() {
    thread_local vyr::process::BorrowCell<KeySets> cell("vyr: key sets");
    return cell;
}
}  // namespace

void view_registry_enlist(std::shared_ptr<ViewRegistryBase> registry) {
    registry_list().borrow()->push_back(std::move(registry));
}

void spec_registry_unregister_view(NativeViewKey key) {
    // The borrow ends with this statement, so remove_view runs while the list is not borrowed and
    // may reach back into it. The copied shared_ptrs keep the registries alive through the loop.
    std::vector<std::shared_ptr<ViewRegistryBase>> copy = *registry_list().borrow();
    for (const auto& r : copy) r->remove_view(key);
}

bool spec_registry_contains(std::uint64_t packed) { return key_sets().borrow()->key_targets.contains(packed); }

bool spec_registry_check(std::uint64_t packed) {
    auto sets = key_sets().borrow();
    return sets->all_keys.contains(packed) && sets->key_targets.contains(packed);
}

// Clears the key from both sets, whichever of them it was in; an absent key is ignored.
void spec_registry_remove(std::uint64_t packed) {
    auto sets = key_sets().borrow();
    sets->key_targets.erase(packed);
    sets->all_keys.erase(packed);
}

void spec_registry_add_key_target(std::uint64_t packed) { key_sets().borrow()->key_targets.insert(packed); }
void spec_registry_add_all_keys(std::uint64_t packed) { key_sets().borrow()->all_keys.insert(packed); }

// ---------------------------------------------------------------------------
// Process-wide records

namespace {
// Unlike the thread-local registries above, the placeholder kinds and the hooks are shared by all
// threads, so each has a mutex.
std::mutex placeholder_mutex;
std::set<std::string>& placeholder_kinds() {
    static std::set<std::string> kinds;
    return kinds;
}
std::mutex hooks_mutex;
// In the order they were added, each under its key.
std::vector<std::pair<std::uint64_t, HostFrameHook>>& host_hooks() {
    static std::vector<std::pair<std::uint64_t, HostFrameHook>> hooks;
    return hooks;
}
// Read and raised under hooks_mutex. Counting starts at 1, and a removed hook's key is not handed
// out again.
std::uint64_t next_hook_key = 1;
}  // namespace

void spec_placeholder_warning(std::string_view kind, std::string_view backend) {
    bool first = false;
    {
        std::lock_guard lock(placeholder_mutex);
        // second is true only for the first insertion of a kind, so each kind is logged once per
        // process. The backend is not part of the record: the same kind missing on another backend
        // stays quiet. Logging waits until the lock is released.
        first = placeholder_kinds().emplace(kind).second;
    }
    if (first)
        vyr::process::log_warn("vyr_spec::placeholder",
                               "no renderer for piece kind \"{}\" on {} — is the piece's {} feature enabled? "
                               "(rendering a placeholder)",
                               kind, backend, backend);
}

std::vector<std::string> placeholder_kinds_snapshot() {
    std::lock_guard lock(placeholder_mutex);
    return std::vector<std::string>(placeholder_kinds().begin(), placeholder_kinds().end());
}

void placeholder_kinds_reset_for_tests() {
    std::lock_guard lock(placeholder_mutex);
    placeholder_kinds().clear();
}

std::uint64_t host_frame_hook_add(HostFrameHook hook) {
    std::lock_guard lock(hooks_mutex);
    std::uint64_t key = next_hook_key++;
    host_hooks().emplace_back(key, std::move(hook));
    return key;
}

// Removing a key that is absent does nothing, so removing twice is harmless.
void host_frame_hook_remove(std::uint64_t key) {
    std::lock_guard lock(hooks_mutex);
    std::erase_if(host_hooks(), [&](const auto& entry) { return entry.first == key; });
}

bool host_frames_settled() {
    std::vector<std::pair<std::uint64_t, HostFrameHook>> copy;
    {
        // The hooks run from a copy, without the mutex: a hook that adds or removes hooks would
        // otherwise lock it a second time on the same thread. In return, a hook removed during the
        // loop may still be called once.
        std::lock_guard lock(hooks_mutex);
        copy = host_hooks();
    }
    // Stops at the first hook that is not settled, so later hooks may not be asked on a given
    // call. With no hooks the answer is true.
    for (const auto& [key, hook] : copy)
        if (!hook()) return false;
    return true;
}

}  // namespace vyr::core
