#pragma once
// The editor application: its descriptor, title, root view and entry.

#include <memory>
#include <string>

#include "page.hpp"
#include "vyr/core/runtime/app.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/pieces/menus.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/webview.hpp"

namespace vyr::editor {

inline constexpr std::string_view kEditorSite = "vyr-piece-document-editor";

vyr::core::AppDescriptor app_descriptor();
std::string editor_title();

// The twelve commands the page carries out.
inline constexpr std::array<std::string_view, 12> kEditorCommands = {
    "new_doc", "open", "save", "save_as", "close", "reopen", "undo", "redo", "find", "go_to", "sidebar", "settings"};

// The page link over the web view's channel.
class ChannelPage final : public PageLink {
public:
    ChannelPage(vyr::webview::Channel channel, vyr::webview::WebViewState state)
        : channel_(std::move(channel)), state_(std::move(state)) {}
    vyr::core::Task<PageReply> call(std::string method, Json value, std::uint32_t ms) override;
    vyr::core::Task<std::expected<void, std::string>> send_bytes(std::string method,
                                                                 std::shared_ptr<const std::string> bytes) override;
    std::optional<std::uint64_t> epoch() override;
    vyr::core::Task<std::expected<std::string, std::string>> eval(std::string script) override;
    void reconnect() override;
    std::shared_ptr<void> hold_call_deadlines() override;
    const vyr::webview::Channel& channel() const { return channel_; }

private:
    vyr::webview::Channel channel_;
    vyr::webview::WebViewState state_;
};

// Spawns the task that asks the page to carry out one command.
std::function<void()> editor_menu_action(SharedPage page, std::string command);
// The File, Edit and View menus.
std::vector<vyr::pieces::MenuPieceItem> editor_menus(const SharedPage& page);
// The web view's configuration: the asset site, no link leaves it, and the
// text area's own menu in place of the browser's.
vyr::webview::WebViewConfig editor_webview_config();
// The text area's menu: the engine's edit actions and the page's find, labelled
// in the current locale (the engine adds its spelling suggestions).
std::vector<vyr::webview::WebMenuItem> editor_text_menu();
// What a choice of the text menu asks of the page.
void editor_text_menu_chosen(const SharedPage& page, const vyr::webview::WebMenuAction& action);
// Installs the runtime's edit-command hook: the Edit menu's Cut, Copy, Paste and
// Select All act on the focused element of the page in the view of `state`.
void install_edit_commands(vyr::webview::WebViewState state);

vyr::core::RootView editor_root_view();
int app_main();

}  // namespace vyr::editor
