#pragma once
// The editor's view of its page and of the dialogs it shows: the request
// handlers talk to these, so they run the same against the web view's channel
// and against a test's stand-in.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vyr/core/runtime/task.hpp"
#include "vyr/pieces/dialogs.hpp"

namespace vyr::editor {

using Json = nlohmann::json;
// A JSON value, or an error name.
using PageReply = std::expected<Json, std::string>;

inline constexpr std::uint32_t kPageCallMs = 15000;
inline constexpr std::uint32_t kQuitCallMs = 600000;

class PageLink {
public:
    virtual ~PageLink() = default;
    // Calls a page method; the error is the channel's error text.
    virtual vyr::core::Task<PageReply> call(std::string method, Json value, std::uint32_t ms) = 0;
    // Streams bytes under a method name, straight from the shared text; the error is the channel's error text.
    virtual vyr::core::Task<std::expected<void, std::string>> send_bytes(std::string method,
                                                                         std::shared_ptr<const std::string> bytes) = 0;
    // The current connection's number, none when not connected.
    virtual std::optional<std::uint64_t> epoch() = 0;
    // Evaluates a script in the page: its value's JSON text, or the error's text.
    virtual vyr::core::Task<std::expected<std::string, std::string>> eval(std::string script) = 0;
    // Installs the page's end of the channel again (a lost connection).
    virtual void reconnect() = 0;
    // While the returned hold lives, the page's requests being served do not
    // run out of time: the person is in a dialog.
    virtual std::shared_ptr<void> hold_call_deadlines() = 0;
};
using SharedPage = std::shared_ptr<PageLink>;

struct EditorDialogs {
    std::function<vyr::core::Task<std::vector<std::string>>()> open_many;
    // The chosen place (nothing when cancelled) once the bytes were written there.
    std::function<vyr::core::Task<std::expected<std::optional<std::string>, vyr::pieces::DialogIoError>>(
        vyr::pieces::SaveOptions)>
        save;
    // A message with the default button; resolves when dismissed.
    std::function<vyr::core::Task<void>(std::string text)> alert;
};

// The framework's dialogs.
EditorDialogs editor_dialogs_default();

}  // namespace vyr::editor
