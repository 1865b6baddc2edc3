// Automation start: read the environment once on the UI thread inside run_app.

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "vyr/core/runtime/log.hpp"
#include "vyr/core/runtime/startup.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/process/utf8.hpp"
#include "vyr/script/dispatch.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/record.hpp"
#include "vyr/script/server.hpp"

namespace vyr::script {

void start_script_server() {
    // The backend installs the logger only after this start; what is refused here must still be told.
    vyr::core::init_logger();
    install_web_eval_bridge();

    if (const char* record = std::getenv("VYR_RECORD"); record && *record)
        install_recorder(std::filesystem::path(record));

    if (const char* log = std::getenv("VYR_LOG_ACTIONS"); log && std::string_view(log) == "1") enable_action_log();

    set_main_timeout(parse_main_timeout(std::getenv("VYR_SCRIPT_MAIN_TIMEOUT_SECS")));

    // The token leaves the environment at once: the web engine's child processes,
    // the page renderer among them, inherit it otherwise. No other thread runs yet.
    std::optional<std::string> token;
    if (const char* text = std::getenv("VYRSCRIPT_TOKEN")) {
        token.emplace(text);
        ::unsetenv("VYRSCRIPT_TOKEN");
    }
    const char* port_text = std::getenv("VYRSCRIPT_PORT");
    if (!port_text || !token) return;
    if (!vyr::process::utf8_valid(port_text)) return;
    std::optional<std::uint16_t> port = parse_script_port(port_text);
    if (!port) return;
    // No client could send these bytes in a request line, which must be UTF-8.
    if (!vyr::process::utf8_valid(*token)) {
        vyr::process::log_error("vyr_script",
                                "vyr-script: VYRSCRIPT_TOKEN is not valid UTF-8; the script server is not started");
        return;
    }
    // Anyone on this machine could drive the application with a token that is easy to guess.
    if (token->empty()) {
        vyr::process::log_error("vyr_script", "vyr-script: VYRSCRIPT_TOKEN is empty; the script server is not started");
        return;
    }
    if (vyr::process::utf8_length(*token) < kMinTokenChars) {
        vyr::process::log_error(
            "vyr_script", "vyr-script: VYRSCRIPT_TOKEN is shorter than {} characters; the script server is not started",
            kMinTokenChars);
        return;
    }
    try {
        std::thread(serve_script_connection, *port, std::move(*token)).detach();
        // A step that ends the program (close_window) still gets its reply out.
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit([] { wait_for_reply_in_flight(std::chrono::seconds(2)); });
        }
    } catch (const std::system_error&) {
        vyr::panic("failed to spawn thread");
    }
}

namespace {
// Fills the start-up seam when the library is loaded.
struct Registrar {
    Registrar() {
        vyr::core::startup_hooks().start_script_server = [] { start_script_server(); };
    }
} registrar;
}  // namespace

}  // namespace vyr::script
