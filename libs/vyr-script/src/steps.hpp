#pragma once
// The step-family handlers the executor dispatches to (one overload per kind).

#include <fmt/format.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vyr/script/executor.hpp"
#include "vyr/spec/transfer.hpp"

namespace vyr::script::steps {

namespace k = vyr::script_protocol::steps;

// Catalog, wait and memory.
ScriptResponse run(const k::IdCatalog&);
ScriptResponse run(const k::IdMounted&);
ScriptResponse run(const k::WaitFor&);
ScriptResponse run(const k::WaitIdle&);
ScriptResponse run(const k::MemoryUsage&);
ScriptResponse run(const k::MemoryWatch&);
// Keyboard, text and values.
ScriptResponse run(const k::Key&);
ScriptResponse run(const k::Submit&);
// Text past this many bytes goes into a web page as one insertion, not as keys.
inline constexpr std::size_t kInputKeyTypingMax = 512;
ScriptResponse run(const k::Input&, std::uint32_t request_number);
ScriptResponse run(const k::Input&) = delete;
ScriptResponse run(const k::SetValue&);
ScriptResponse run(const k::Toggle&);
ScriptResponse run(const k::Activate&);
ScriptResponse run(const k::Select&);
ScriptResponse run(const k::Undo&);
ScriptResponse run(const k::Redo&);
// Web evaluation and context menus.
// A polled evaluation: attempts of one request share what the page last answered.
ScriptResponse run(const k::WebEval&, std::uint32_t request_number);
ScriptResponse run(const k::WebEval&) = delete;
ScriptResponse run(const k::ContextMenu&);
// Menu and toolbar.
ScriptResponse run(const k::Menu&);
ScriptResponse run(const k::Toolbar&);
ScriptResponse run(const k::Drop&);
// The drop step's payload: the files as one "text/uri-list" entry, then the text.
std::expected<vyr::spec::TransferPayload, std::string> drop_payload(const std::vector<std::string>& files,
                                                                    const std::optional<std::string>& text);
// URLs, navigation and announcements.
ScriptResponse run(const k::AssertOpenedUrl&);
ScriptResponse run(const k::AssertAnnounced&);
ScriptResponse run(const k::DeepLink&);
ScriptResponse run(const k::OpenUrl&);
ScriptResponse run(const k::Navigate&);
ScriptResponse run(const k::NavBack&);
ScriptResponse run(const k::AssertRoute&);
// Dialogs.
ScriptResponse run(const k::DialogMode&);
ScriptResponse run(const k::AssertNotPresented&);
ScriptResponse run(const k::AssertPresented&);
ScriptResponse run(const k::Respond&);
// Element assertions, focus and the accessibility audit.
ScriptResponse run(const k::AssertVisible&);
ScriptResponse run(const k::AssertMissing&);
ScriptResponse run(const k::AssertHidden&);
ScriptResponse run(const k::AssertText&);
ScriptResponse run(const k::AssertValue&);
ScriptResponse run(const k::AssertFrame&);
ScriptResponse run(const k::AssertNative&);
ScriptResponse run(const k::AssertNoPlaceholders&);
ScriptResponse run(const k::Focus&);
ScriptResponse run(const k::AssertFocused&);
ScriptResponse run(const k::A11yAudit&);
// Conformance.
ScriptResponse run(const k::Tests&);
ScriptResponse run(const k::RunTests&);
// Windows, size classes and client-side steps.
ScriptResponse run(const k::CloseWindow&);
ScriptResponse run(const k::Pause&);
ScriptResponse run(const k::ExpectExit&);
ScriptResponse run(const k::SizeClass&);
ScriptResponse run(const k::Resize&);
// Pointer and gestures.
ScriptResponse run(const k::ScrollTo&);
ScriptResponse run(const k::Tap&);
ScriptResponse run(const k::Press&);
ScriptResponse run(const k::LongPress&);
ScriptResponse run(const k::DoubleTap&);
ScriptResponse run(const k::Touches&);
ScriptResponse run(const k::Pointer&);
ScriptResponse run(const k::Drag&);
ScriptResponse run(const k::Hover&);
ScriptResponse run(const k::Pan&);
ScriptResponse run(const k::Pinch&);
ScriptResponse run(const k::Rotate&);
// List rows.
ScriptResponse run(const k::Reorder&);
ScriptResponse run(const k::DeleteRow&);
ScriptResponse run(const k::SwipeRow&);
ScriptResponse run(const k::Expand&);
ScriptResponse run(const k::TreeMove&);
// What is on screen: displayed properties, pixels and window captures.
ScriptResponse run(const k::AssertDisplayed&);
ScriptResponse run(const k::SamplePixel&, std::uint32_t request_number);
ScriptResponse run(const k::SamplePixel&) = delete;
ScriptResponse run(const k::Screenshot&, std::uint32_t request_number);
ScriptResponse run(const k::Screenshot&) = delete;
// The in-process capture state, back to its start (tests).
void capture_state_reset_for_tests();

}  // namespace vyr::script::steps
