/*
 * Builds the editor's window: a web view that shows the page, a channel to that page, and the
 * native menus, dialogs and drops around it. editor_root_view makes one page link, workspace, set
 * of session flags and dialog set, and its handlers share them by pointer. Menu choices travel to
 * the page as "command" calls, while the page's requests and byte chunks come back through
 * handlers set on the channel. A connect starts a session over the shared workspace and a
 * disconnect resets it. The handlers are all set before the view's build step makes the web view.
 */
#include "lib.hpp"

#include <cstdio>

#include "catalogs.hpp"
#include "downloads.hpp"
#include "drops.hpp"
#include "requests.hpp"
#include "session.hpp"
#include "vyr/core/runtime/context.hpp"
#include "vyr/core/runtime/documents.hpp"
#include "vyr/core/tree/element_id.hpp"
#include "vyr/core/runtime/theme.hpp"
#include "vyr/core/tree/tree_driver.hpp"
#include "vyr/core/runtime/windows.hpp"
#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/pieces/menus.hpp"
#include "vyr/process/log.hpp"
#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/runtime.hpp"
#include "vyr/webview/edit.hpp"
#include "vyr/webview/eval.hpp"

// The id "editor" is the one element_id_modifier puts on the root view below, so the two change
// together.
VYR_REGISTER(vyr::core::ElementIdDeclarations, vyr::core::ElementIdDecl{"editor", "vyr-editor", "0.1.1", "", 0, false})

namespace vyr::editor {

using vyr::core::Task;
namespace wv = vyr::webview;

vyr::core::AppDescriptor app_descriptor() {
    vyr::core::AppDescriptor d;
    d.min_size = vyr::core::WindowSize{320, 400};
    d.default_size = vyr::core::WindowSize{1136, 756};
    d.app_version = "0.1.1";
    d.default_locale = "en";
    d.catalogs = {{"en", english_catalog()}, {"fr", french_catalog()}};
    // Given as a function and not as text, so the title is resolved from the catalogs when it is
    // asked for, not while the descriptor is filled in.
    d.title_callback = editor_title;
    return d;
}

std::string editor_title() { return vyr::l10n_ui::l10n_text_resolve(vyr::l10n_ui::l10n_text_new("app_title")); }

// ---- the page over the channel -------------------------------------------------

Task<PageReply> ChannelPage::call(std::string method, Json value, std::uint32_t ms) {
    // Each kind of failure, a timeout included, is flattened to its text, so a caller can show the
    // reason but has no code to branch on.
    auto reply = co_await wv::channel_request_with_timeout(channel_, std::move(method), std::move(value), ms);
    if (!reply) co_return std::unexpected(reply.error().text());
    co_return std::move(*reply);
}

Task<std::expected<void, std::string>> ChannelPage::send_bytes(std::string method,
                                                               std::shared_ptr<const std::string> bytes) {
    auto sent = co_await wv::channel_send_shared(channel_, std::move(method), std::move(bytes));
    if (!sent) co_return std::unexpected(sent.error().text());
    co_return std::expected<void, std::string>();
}

std::optional<std::uint64_t> ChannelPage::epoch() { return wv::channel_epoch(channel_); }

Task<std::expected<std::string, std::string>> ChannelPage::eval(std::string script) {
    // The script is a by-value parameter and so lives in the coroutine's frame until the
    // evaluation has been awaited.
    wv::EvalFuture future = wv::webview_eval(state_, script);
    wv::EvalResult result = co_await future;
    if (!result) co_return std::unexpected(result.error().display());
    co_return std::move(*result);
}

void ChannelPage::reconnect() { wv::channel_reconnect(channel_); }

std::shared_ptr<void> ChannelPage::hold_call_deadlines() {
    // The hold is returned as a shared_ptr<void>, which still destroys it as its real type.
    // Callers need only keep the pointer, and the hold ends when the last copy goes.
    return std::make_shared<wv::CallDeadlineHold>(wv::channel_hold_call_deadlines(channel_));
}

// ---- menus ---------------------------------------------------------------------

namespace {

// Both parameters are taken by value because the task outlives the menu callback that spawned it;
// the pointer keeps the page link alive across the wait. A failed or late reply is dropped here
// without notice.
Task<void> send_menu_command(SharedPage page, std::string command) {
    PageReply ignored = co_await page->call("command", Json(command), kPageCallMs);
    (void)ignored;
}

vyr::pieces::TextValue live_text(std::string key) {
    // The label is a function that looks the key up again at each call, so it can follow a change
    // of locale. The key is copied on each call because the function may run many times.
    return vyr::pieces::TextValue(std::function<std::string()>(
        [key = std::move(key)] { return vyr::l10n_ui::l10n_text_resolve(vyr::l10n_ui::l10n_text_new(key)); }));
}

// One string serves as both catalog key and page command: action(page, "save", "s", kPrimary)
// shows the text under "save" and sends "save". Renaming a command therefore touches the catalogs,
// the page and kEditorCommands.
vyr::pieces::MenuPieceItem action(const SharedPage& page, const char* command, const char* key,
                                  std::uint32_t modifiers) {
    vyr::pieces::MenuPieceAction a;
    a.label = live_text(command);
    a.callback = editor_menu_action(page, command);
    return vyr::pieces::menu_item_set_shortcut(vyr::pieces::MenuPieceItem{std::move(a)}, key, modifiers);
}

vyr::pieces::MenuPieceItem separator() { return vyr::pieces::MenuPieceItem{vyr::pieces::MenuPieceSeparator{}}; }

// The standard kind makes the menu the bar's File, Edit or View in every locale,
// whatever the framework calls that menu there.
vyr::pieces::MenuPieceItem submenu(const char* key, vyr::core::MenuKind kind,
                                   std::vector<vyr::pieces::MenuPieceItem> items) {
    return vyr::pieces::MenuPieceItem{vyr::pieces::MenuPieceSubmenu{live_text(key), std::move(items), kind}};
}

constexpr std::uint32_t kPrimary = vyr::core::kMenuModPrimary;
// The modifiers are bits joined into one value; the shortcut's key stays lower case, as in "s"
// with this value for save_as.
constexpr std::uint32_t kPrimaryShift = vyr::core::kMenuModPrimary | vyr::core::kMenuModShift;

}  // namespace

std::function<void()> editor_menu_action(SharedPage page, std::string command) {
    // A menu entry can be chosen again and again, so each run copies the page and command into a
    // new task. Moving them out would leave the second choice empty.
    return [page = std::move(page), command = std::move(command)] {
        vyr::core::spawn_on_ui(send_menu_command(page, command));
    };
}

std::vector<vyr::pieces::MenuPieceItem> editor_menus(const SharedPage& page) {
    using vyr::core::MenuKind;
    using vyr::core::MenuRole;
    using vyr::pieces::menu_role_item;
    std::vector<vyr::pieces::MenuPieceItem> menus;
    // The "close" entry is a command for the page, while the last entry is the framework's own
    // Close role and does not pass through send_menu_command.
    menus.push_back(submenu("file_menu", MenuKind::File,
                            {action(page, "new_doc", "n", kPrimary), action(page, "open", "o", kPrimary), separator(),
                             action(page, "save", "s", kPrimary), action(page, "save_as", "s", kPrimaryShift),
                             separator(), action(page, "close", "w", kPrimary),
                             action(page, "reopen", "t", kPrimaryShift), menu_role_item(MenuRole::Close)}));
    // Undo and redo are page commands, but Cut, Copy, Paste and Select All are roles; these reach
    // the web view through the hook set by install_edit_commands.
    menus.push_back(submenu("edit_menu", MenuKind::Edit,
                            {action(page, "undo", "z", kPrimary), action(page, "redo", "z", kPrimaryShift), separator(),
                             menu_role_item(MenuRole::Cut), menu_role_item(MenuRole::Copy),
                             menu_role_item(MenuRole::Paste), menu_role_item(MenuRole::SelectAll), separator(),
                             action(page, "find", "f", kPrimary), action(page, "go_to", "l", kPrimary)}));
    menus.push_back(submenu("view_menu", MenuKind::View,
                            {action(page, "sidebar", "b", kPrimaryShift), action(page, "settings", ",", kPrimary)}));
    return menus;
}

wv::WebViewConfig editor_webview_config() {
    wv::WebViewConfig config = wv::webview_new(kEditorSite);
    // The answer is the same for each address, so one function serves both the site's links and
    // those of other schemes.
    auto stay = [](std::string_view) -> std::uint8_t { return static_cast<std::uint8_t>(wv::LinkDecision::Ignore); };
    config.link_handler = stay;
    config.other_scheme_link_handler = stay;
    config.menu = wv::Source<std::vector<wv::WebMenuItem>>(editor_text_menu());
    return config;
}

std::vector<wv::WebMenuItem> editor_text_menu() {
    using vyr::l10n_ui::l10n_tr;
    constexpr auto text = wv::WebMenuTarget::Text;
    // Only the id "find" is matched in editor_text_menu_chosen, so a new entry meant for the page
    // needs a branch there too.
    return {{"cut", l10n_tr("vyr_cut"), text, false},
            {"copy", l10n_tr("vyr_copy"), text, false},
            {"paste", l10n_tr("vyr_paste"), text, false},
            {"select_all", l10n_tr("select_all"), text, false},
            {"find", l10n_tr("find"), text, false}};
}

void editor_text_menu_chosen(const SharedPage& page, const wv::WebMenuAction& action) {
    // The edit actions are the engine's own; the page's commands go to the page.
    if (action.id == "find") vyr::core::spawn_on_ui(send_menu_command(page, "find"));
}

void install_edit_commands(wv::WebViewState state) {
    vyr::core::edit_command_hook_set([state = std::move(state)](std::uint8_t role) {
        // A role with no matching edit action gives no value and is passed over.
        if (auto action = wv::edit_action_of_role(role)) wv::webview_edit_action(state, *action);
    });
}

// ---- the root view -------------------------------------------------------------

namespace {

EditorDialogs make_dialogs() { return editor_dialogs_default(); }

Task<bool> ask_close_natively() {
    vyr::pieces::ChoiceInput<bool> input;
    input.title = vyr::l10n_ui::l10n_tr("confirm_close");
    input.buttons.push_back({vyr::l10n_ui::l10n_tr("discard"), 1, true});
    input.buttons.push_back({vyr::l10n_ui::l10n_tr("cancel"), 2, false});
    auto chosen = co_await vyr::pieces::choice_dialog(std::move(input));
    // Discard carries true and Cancel false. A dialog that ends without a value counts as false,
    // so unsaved work is dropped only on an explicit choice.
    co_return chosen.value_or(false);
}

}  // namespace

vyr::core::RootView editor_root_view() {
    wv::WebViewState state = wv::webview_state_new();
    wv::Channel channel = wv::channel_new();
    auto page = std::make_shared<ChannelPage>(channel, state);
    SharedPage shared_page = page;
    SharedWorkspace workspace = workspace_state_new();
    auto flags = std::make_shared<SessionFlags>();
    auto dialogs = std::make_shared<const EditorDialogs>(make_dialogs());

    vyr::pieces::window_set_menu_bar(editor_menus(shared_page));
    install_edit_commands(state);

    vyr::core::documents_install_handler([flags, shared_page, workspace](std::vector<std::string> batch) {
        queue_activated_files(std::move(batch), flags, shared_page, workspace);
    });

    const std::optional<vyr::core::WindowId> window = vyr::core::current_window_id();
    // ChannelPage holds the channel, so the handlers stored on the channel take the page weakly. A
    // strong pointer there could make a ring in which each keeps the other alive.
    std::weak_ptr<PageLink> weak_page = shared_page;
    RequestContext context{weak_page, workspace, window, dialogs, {}};
    if (window)
        context.set_title = [id = *window](std::string title) { vyr::core::window_set_title(id, std::move(title)); };
    context.follow_settings = [](const Json& settings) { apply_color_scheme(color_scheme_of_settings(settings)); };
    // The handler takes a copy of the context, so set_title and follow_settings have to be filled
    // in before this point; later changes to the local one would not reach it.
    wv::channel_on_request(channel, [context](std::string method, Json value) {
        return handle_page_request(context, std::move(method), std::move(value));
    });
    wv::channel_on_bytes(
        channel,
        [workspace](std::string method, std::vector<std::uint8_t> bytes, std::uint64_t stream, std::uint64_t offset,
                    bool end) -> Task<wv::Reply<void>> {
            UploadChunk chunk{std::move(method), std::string(bytes.begin(), bytes.end()), stream, offset, end};
            // No value means the chunk was taken; a string is the reason it was not, and goes back
            // as the error reply.
            std::optional<std::string> failed = upload_sink(workspace, chunk);
            if (failed) co_return std::unexpected(std::move(*failed));
            co_return wv::Reply<void>();
        });
    // The workspace and flags objects outlive a connection, so they are reset in place and the
    // other handlers' pointers stay valid.
    wv::channel_on_disconnect(channel, [workspace, flags](std::uint64_t) { reset_workspace_state(workspace, flags); });
    wv::channel_on_connect(channel, [weak_page, flags, workspace, dialogs](wv::Channel) {
        SharedPage live = weak_page.lock();
        if (!live) return;
        SessionHooks hooks;
        hooks.alert = dialogs->alert;
        // The task receives the locked pointer, which keeps the page link alive for as long as the
        // session runs.
        vyr::core::spawn_on_ui(workspace_session(live, flags, workspace, std::move(hooks)));
    });

    // The first run only learns the mode: the start script carries it.
    auto last = std::make_shared<std::optional<bool>>();
    vyr::reactive::reactive_create_effect(
        [shared_page, last] {
            bool dark = vyr::core::system_dark_mode();
            // Must be read before the new mode is stored, or no run would count as the first. Only
            // the presence of a value matters: on run one it is empty and the effect returns, on
            // run two it is set and the page is told.
            bool first = !last->has_value();
            *last = dark;
            if (first) return;
            // Untracked, so that nothing read while spawning becomes a dependency that would run
            // this effect again.
            vyr::reactive::untrack_core([&] { vyr::core::spawn_on_ui(follow_system_theme(shared_page, dark)); });
        },
        1);

    if (auto id = vyr::core::current_window_id()) {
        vyr::core::window_on_close_request(*id, [shared_page, flags, id = *id] {
            QuitHooks hooks;
            // The window is closed through this hook and not by the request itself, which leaves
            // confirm_quit to decide. The id is captured by value because the optional it came
            // from is gone by then.
            hooks.close = [id] { vyr::core::window_close(id); };
            hooks.ask = ask_close_natively;
            vyr::core::spawn_on_ui(confirm_quit(shared_page, flags, flags->session_ready, std::move(hooks)));
        });
    }

    wv::WebViewConfig config = wv::webview_set_channel(editor_webview_config(), channel);
    // This has to be the same state that the page link evaluates scripts in and the edit hook acts
    // on, or both would address a view other than the one shown.
    config.state = state;
    config.menu_handler = [shared_page](const wv::WebMenuAction& action) {
        editor_text_menu_chosen(shared_page, action);
    };
    config.prompts.download = [weak_page](const wv::DownloadRequest& request, wv::PromptResponder responder) {
        if (SharedPage live = weak_page.lock()) save_download(live, request, std::move(responder));
    };
    vyr::core::View piece;
    // A file dropped anywhere on the page opens in a tab of its own; dropped text stays the page's.
    auto drops = file_drop_target(
        [flags, shared_page, workspace](std::vector<std::string> paths) {
            queue_activated_files(std::move(paths), flags, shared_page, workspace);
        },
        [shared_page](std::string_view key) {
            vyr::core::spawn_on_ui(tell_drop_refused(shared_page, std::string(key)));
        });
    piece.build = [config = std::move(config), dialogs, drops](vyr::core::NodeId parent) -> vyr::core::NodeId {
        wv::ViewNode node = wv::webview_builder(config);
        vyr::core::NodeId id{node.index, node.generation};
        // Generation 0 marks a node that was not created. The null id is returned before anything
        // is attached to the parent.
        if (node.generation == 0) {
            // Without the web view the window would stay blank: say why, there and on stderr.
            std::fprintf(stderr, "vyr-editor: the workspace web view could not be created\n");
            vyr::core::spawn_on_ui(dialogs->alert(vyr::l10n_ui::l10n_tr("unavailable")));
            return vyr::core::kNullNodeId;
        }
        // Assistive technology names the page's host view by what it holds.
        vyr::core::AccessibilityRecord named;
        named.label = vyr::l10n_ui::l10n_tr("workspace");
        vyr::core::try_with_tree([&](vyr::core::TreeOps& tree) {
            tree.tree_append_child(parent, id);
            tree.tree_set_accessibility(id, named);
            tree.tree_set_drop_target(id, drops);
        });
        return id;
    };
    vyr::core::View marked = vyr::core::element_id_modifier(std::move(piece), "editor");
    vyr::core::RootView root;
    root.inner = vyr::core::fill_modifier(std::move(marked), vyr::core::FillAxis::Both);
    return root;
}

int app_main() { return vyr::core::run_app(app_descriptor(), editor_root_view); }

}  // namespace vyr::editor
