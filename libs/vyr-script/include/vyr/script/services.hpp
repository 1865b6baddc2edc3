#pragma once
// What the driver reads through a table instead of calling vyr::core directly:
// the entries a test substitutes to stage a state (windows, toolbar records, the
// element-ID registry, context menus of nodes, the conformance logs, secure
// fields, the dialogs' base folder). The framework fills all but the base
// folder; an entry a test left empty logs "not built yet" once (target
// vyr_script) and the caller answers its step with a failure, never a success.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/window_id.hpp"
#include "vyr/script_protocol/ids.hpp"

namespace vyr::script {

struct ToolbarItemInfo {
    enum class Kind : std::uint8_t { Button, Toggle, Menu, SearchField, Segmented, Label, Separator };
    std::string id;
    Kind kind = Kind::Button;
    std::uint64_t command = 0;
    bool enabled = true;
    std::vector<std::string> segments;
};

// A node's context menu as a right click finds it: the node that holds it (the
// node itself, else its nearest ancestor with a menu of its own) and its items.
struct NodeMenu {
    vyr::core::NodeId owner;
    std::vector<vyr::core::MenuItem> items;
};

struct ScriptServices {
    // Windows. vyr::core's windows fill them; tests substitute them.
    std::function<std::optional<vyr::core::WindowId>(std::string_view key)> window_id_by_key;
    std::function<std::optional<vyr::core::WindowId>()> mounted_window_id;
    std::function<void(vyr::core::WindowId)> window_close;
    // The context menu of a node or its nearest ancestor that has one, built now.
    // vyr::core's tree fills it; tests substitute it.
    std::function<std::optional<NodeMenu>(vyr::core::NodeId)> context_menu_model;
    // Toolbar: the items and an item's text. vyr::core's toolbar fills them; tests substitute them.
    std::function<std::vector<ToolbarItemInfo>()> toolbar_items_snapshot;
    std::function<void(std::uint64_t command, std::string text)> toolbar_set_state;
    // Element-ID declarations: the entries, or the conflict message. vyr::core fills it; tests substitute it.
    std::function<std::expected<std::vector<vyr::script_protocol::IdCatalogEntry>, std::string>()> element_registry;
    // Conformance logs: URLs the application opened, texts it announced. vyr::core fills them; tests substitute them.
    std::function<std::vector<std::string>()> conformance_events_snapshot;
    std::function<std::vector<std::string>()> conformance_log_snapshot;
    // Whether a node is a secure (password) field. The tree fills it; tests substitute it.
    std::function<bool(std::uint64_t packed)> is_secure_field;
    // The folder relative dialog answers are resolved against; when empty, the
    // process's current folder. Tests substitute it.
    std::function<std::string()> dialog_base_dir;
};

// The process's entries, first filled with the framework's services where they
// exist; replace them on the UI thread before steps run.
ScriptServices& script_services();
// The entries the framework provides (the others empty).
ScriptServices script_services_defaults();

// Logs "<name>: not built yet" once per name.
void service_missing(std::string_view name);

}  // namespace vyr::script
