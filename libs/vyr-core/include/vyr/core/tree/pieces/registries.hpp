#pragma once
// The built-in piece kinds, the key names of the native layer, per-view
// registries that forget a view's data when it is destroyed, the two key sets,
// and the process-wide placeholder-kind set and host-frame hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vyr/core/tree/native_event.hpp"
#include "vyr/process/borrow.hpp"
#include "vyr/spec/key.hpp"

namespace vyr::core {

enum class PieceKind : std::uint8_t {
    // clang-format off
    Container = 0, Label, Button, Toggle, Slider, TextField, TextArea, Picker, Divider,
    Scroll, Image, Progress, Canvas, Nav, NavPage, NavMenu, List, ListCell, Tree, Cover,
    Inspector, InspectorPane, Split, SplitPane, ListItem,
    // clang-format on
};

std::optional<PieceKind> piece_kind_from_name(std::string_view name);
std::string_view piece_kind_name(PieceKind kind);
bool piece_kind_measures_height(std::string_view name);

std::optional<vyr::spec::Key> key_from_name(std::string_view text);
std::optional<vyr::spec::Key> key_from_name_owned(std::string text);

// The key code native key events carry: a character is its code point, a named
// key its number, F1-F12 15 plus 256 times the number.
std::uint64_t key_code(const vyr::spec::Key& key) noexcept;
// The code of a name that is no key: its first character flagged at bit 32; 0
// when the name does not start with a valid character.
std::uint64_t key_code_of_first_character(std::string_view name) noexcept;
// The code of the key the name names, else of its first character.
std::uint64_t key_code_from_name(std::string_view name);
// How automation's typed text and key events reach a piece whose native view
// takes a person's keys itself (a web view's page), registered per piece kind on
// the UI thread. Both are called outside any tree access. A key comes with the
// name it was given by ("Enter", "F5", "a"), which its code cannot always tell.
struct PieceKeyInput {
    std::function<void(NodeId node, std::string_view text)> text;
    std::function<void(NodeId node, std::string_view name, const KeyEventPayload& key)> key;
};
// An input with neither function takes the kind's out.
void piece_key_input_register(std::string_view kind, PieceKeyInput input);
// Nothing for a kind that registered none.
std::optional<PieceKeyInput> piece_key_input_of(std::string_view kind);

// The thread's list of view registries, each able to forget one view.
class ViewRegistryBase {
public:
    virtual ~ViewRegistryBase() = default;
    virtual void remove_view(NativeViewKey key) = 0;
};
void view_registry_enlist(std::shared_ptr<ViewRegistryBase> registry);

// One per kind of per-view data, one instance per UI thread (create with view_registry<T>()).
template <class T>
class ViewRegistry final : public ViewRegistryBase, public std::enable_shared_from_this<ViewRegistry<T>> {
public:
    explicit ViewRegistry(std::string_view name) : map_(name) {}
    std::optional<T> view_registry_insert(NativeViewKey key, T value) {
        auto guard = map_.borrow();
        std::optional<T> old;
        if (auto it = guard->find(key); it != guard->end()) old = std::move(it->second);
        (*guard)[key] = std::move(value);
        return old;
    }
    std::optional<T> view_registry_lookup(NativeViewKey key) {
        auto guard = map_.borrow();
        if (auto it = guard->find(key); it != guard->end()) return it->second;
        return std::nullopt;
    }
    void view_registry_remove(NativeViewKey key) {
        std::optional<T> released;
        {
            auto guard = map_.borrow();
            if (auto it = guard->find(key); it != guard->end()) {
                released = std::move(it->second);
                guard->erase(it);
            }
        }
        // The value is released after the borrow ends: its destructor may reach other registries.
    }
    void remove_view(NativeViewKey key) override { view_registry_remove(key); }
    std::size_t size() { return map_.borrow()->size(); }

private:
    vyr::process::BorrowCell<std::unordered_map<NativeViewKey, T>> map_;
};

// The thread's registry for T, created and enlisted on first use.
template <class T>
ViewRegistry<T>& view_registry(std::string_view name) {
    thread_local std::shared_ptr<ViewRegistry<T>> instance = [name] {
        auto r = std::make_shared<ViewRegistry<T>>(name);
        view_registry_enlist(r);
        return r;
    }();
    return *instance;
}

// Removes the view's entry from every registry of the thread, in list order.
void spec_registry_unregister_view(NativeViewKey key);

// The key-target set and the all-keys set.
bool spec_registry_contains(std::uint64_t packed);
bool spec_registry_check(std::uint64_t packed);
void spec_registry_remove(std::uint64_t packed);
void spec_registry_add_key_target(std::uint64_t packed);
void spec_registry_add_all_keys(std::uint64_t packed);

void spec_placeholder_warning(std::string_view kind, std::string_view backend);
std::vector<std::string> placeholder_kinds_snapshot();
// Forgets the kinds warned about, so a test sees its own first warning.
void placeholder_kinds_reset_for_tests();

// A host's hook answers whether it has settled (no frame pending). The key
// that adding gives takes the hook out again.
using HostFrameHook = std::function<bool()>;
std::uint64_t host_frame_hook_add(HostFrameHook hook);
void host_frame_hook_remove(std::uint64_t key);
bool host_frames_settled();

}  // namespace vyr::core
