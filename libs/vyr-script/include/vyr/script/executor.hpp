#pragma once
// Running one step on the UI thread: the evidence wrapper and the executor that
// dispatches by op index (executor.cpp), and below them the element services and
// the helpers shared by the step families (step_support.cpp, id_catalog.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/menu.hpp"
#include "vyr/core/tree/native_event.hpp"
#include "vyr/core/tree/node_id.hpp"
#include "vyr/core/tree/tree_types.hpp"
#include "vyr/script_protocol/ids.hpp"
#include "vyr/script_protocol/reply.hpp"
#include "vyr/script_protocol/step.hpp"

namespace vyr::script {

using vyr::script_protocol::EvidenceClass;
using vyr::script_protocol::ScriptResponse;
using vyr::script_protocol::Step;

ScriptResponse run_step_with_evidence(Step step, std::uint32_t request_number);
ScriptResponse execute_script_step(Step step, std::uint32_t request_number);

std::optional<EvidenceClass> step_evidence_class(const Step& step);

// The catalog, built once per process: the entries, or the registry's conflict message.
struct IdCatalogState {
    std::vector<vyr::script_protocol::IdCatalogEntry> entries;
    std::optional<std::string> conflict;
};
const IdCatalogState& id_catalog();
// Forgets the catalog read, so the next call reads the registry again (tests).
void id_catalog_reset_for_tests();

// Reply forms.
ScriptResponse reply_ok();
ScriptResponse reply_data(nlohmann::json data);
ScriptResponse reply_fail(std::string text, bool retryable);

// Element services: the value, or a complete retryable failure reply.
template <class T>
struct Lookup {
    std::optional<T> value;
    ScriptResponse failure;
    explicit operator bool() const noexcept { return value.has_value(); }
};
Lookup<vyr::core::NodeId> resolve_script_element(std::string_view id);
// Resolves and delivers the event, then drains.
std::optional<ScriptResponse> script_element_lookup(std::string_view id, vyr::core::NativeEvent event);
Lookup<vyr::core::NodeDescription> describe_script_element(std::string_view id);
std::optional<ScriptResponse> require_visible_frame(std::string_view id);
std::pair<double, double> default_point(vyr::core::NodeId node, std::optional<vyr::script_protocol::Point> point);
bool text_list_contains(const std::vector<std::string>& list, std::string_view text);

// Delivers one synthesized event and drains.
void deliver_and_drain(std::uint64_t target, vyr::core::NativeEvent event);
// The settle check: drain, then "ui transitions still settling" unless the lists are still.
std::optional<ScriptResponse> settle_check();

// Helpers.
std::uint8_t modifier_bits(const std::vector<std::string>& names);
std::optional<std::uint8_t> pointer_kind_from_name(std::string_view name);
std::optional<std::uint8_t> width_class_from_name(std::string_view name);
std::optional<std::uint8_t> height_class_from_name(std::string_view name);
std::string_view width_class_display(std::uint8_t width_class);
// The standard command name of a role ("vyr_copy" for Copy).
std::string_view role_command_name(std::uint8_t role);

struct MenuQuery {
    std::string label;
    std::optional<std::string> command;
    std::vector<std::pair<std::string, std::string>> path;  // (segment, translated segment)
    std::optional<std::string> item_id;                     // when given, only the item id counts
};
struct MenuMatch {
    std::uint64_t action = 0;
    bool enabled = true;
    std::vector<std::string> titles;
};
std::vector<MenuMatch> find_menu_item_by_command(const std::vector<vyr::core::MenuItem>& model, const MenuQuery& query);

// A message key translated in the current locale, args as text or number arguments by ascending name.
std::string translate_key(const std::string& key, const std::optional<nlohmann::json>& args = std::nullopt);

// Quoted and listed forms of message placeholders.
std::string qtext(std::string_view text);
std::string quoted_list(const std::vector<std::string>& texts);

// Per-thread state kept between attempts of a polled step.
struct WebEvalCell {
    enum class State : std::uint8_t { Pending, Finished, Failed };
    State state = State::Pending;
    std::string text;
};
std::shared_ptr<WebEvalCell> pending_web_eval_find(const std::string& id, const std::string& script);
void pending_web_eval_start(const std::string& id, const std::string& script, std::shared_ptr<WebEvalCell> cell);
bool pending_web_eval_count_attempt(const std::string& id, const std::string& script);
std::optional<std::pair<std::uint32_t, std::shared_ptr<WebEvalCell>>> pending_web_eval_remove(
    const std::string& id, const std::string& script);
// The last failure judged from a finished evaluation (an engine error or a
// mismatch) within one request, answered while the next evaluation runs.
void web_eval_judgment_keep(std::uint32_t request_number, const std::string& id, const std::string& script,
                            ScriptResponse failure);
std::optional<ScriptResponse> web_eval_judgment(std::uint32_t request_number, const std::string& id,
                                                const std::string& script);
void pending_web_evals_reset_for_tests();

// The web view evaluation route: the web view piece's automation evaluator
// registered as the piece operation "vyr.webview.eval", with failures kept apart.
void install_web_eval_bridge();
// Starts an evaluation on the node; false when its kind has no evaluator.
bool web_eval_start(vyr::core::NodeId node, std::string script, std::shared_ptr<WebEvalCell> cell);

}  // namespace vyr::script
