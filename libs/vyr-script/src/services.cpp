#include "vyr/script/services.hpp"

#include <memory>
#include <utility>

#include "vyr/core/runtime/conformance.hpp"
#include "vyr/core/tree/context_menu.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/runtime/toolbar.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/process/log.hpp"

namespace vyr::script {

namespace sp = vyr::script_protocol;

ScriptServices script_services_defaults() {
    ScriptServices s;
    s.window_id_by_key = [](std::string_view key) { return vyr::core::window_id_by_key(key); };
    s.mounted_window_id = [] { return vyr::core::mounted_window_id(); };
    s.window_close = [](vyr::core::WindowId id) { vyr::core::window_close(id); };
    s.toolbar_items_snapshot = [] {
        std::vector<ToolbarItemInfo> out;
        for (const vyr::core::ToolbarItemSpec& item : vyr::core::toolbar_items_snapshot()) {
            std::vector<std::string> segments;
            for (const vyr::core::ToolbarSegment& segment : item.segments) segments.push_back(segment.title);
            out.push_back(ToolbarItemInfo{item.id, static_cast<ToolbarItemInfo::Kind>(item.kind), item.action,
                                          item.enabled, std::move(segments)});
        }
        return out;
    };
    s.toolbar_set_state = [](std::uint64_t command, std::string text) {
        vyr::core::toolbar_set_state(command, vyr::core::ToolbarValue{std::move(text)});
    };
    s.element_registry = []() -> std::expected<std::vector<sp::IdCatalogEntry>, std::string> {
        const vyr::core::ElementRegistry& registry = vyr::core::element_registry();
        if (auto* conflict = std::get_if<std::string>(&registry)) return std::unexpected(*conflict);
        std::vector<sp::IdCatalogEntry> out;
        for (const vyr::core::OwnedElementIdDecl& d : std::get<0>(registry))
            out.push_back(sp::IdCatalogEntry{d.id, d.keyed, d.package, d.version, d.locations});
        return out;
    };
    s.context_menu_model = [](vyr::core::NodeId node) -> std::optional<NodeMenu> {
        // The menu a right click shows: the nearest menu of a node's own, whether
        // or not that node takes its menu's actions itself. A node that only takes
        // them shows none, so the search goes on above it.
        using Found = std::pair<vyr::core::NodeId, std::shared_ptr<const vyr::core::ContextMenu>>;
        auto found = vyr::core::try_with_tree([&](vyr::core::TreeOps& t) -> std::optional<Found> {
            for (std::optional<vyr::core::NodeId> at = node; at; at = t.tree_parent(*at))
                if (auto menu = t.tree_own_menu_of(*at)) return Found{*at, std::move(menu)};
            return std::nullopt;
        });
        if (!found || !*found) return std::nullopt;
        // Built with the tree released: a provider may read it.
        std::optional<std::vector<vyr::core::MenuItem>> items = (*found)->second->items();
        if (!items) return std::nullopt;
        return NodeMenu{(*found)->first, std::move(*items)};
    };
    s.conformance_events_snapshot = [] { return vyr::core::conformance_events_snapshot(); };
    s.conformance_log_snapshot = [] { return vyr::core::conformance_log_snapshot(); };
    s.is_secure_field = [](std::uint64_t packed) { return vyr::core::with_tree_is_secure_field(packed); };
    return s;
}

ScriptServices& script_services() {
    static ScriptServices services = script_services_defaults();
    return services;
}

void service_missing(std::string_view name) { vyr::process::log_not_built_once("vyr_script", name); }

}  // namespace vyr::script
