// Automation start: read the environment once on the UI thread inside run_app.

#include <cstdlib>
#include <thread>

#include "vyr/core/startup.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/script/executor.hpp"
#include "vyr/script/record.hpp"
#include "vyr/script/server.hpp"
#include "vyr/script_protocol/text.hpp"

namespace vyr::script {

void start_script_server() {
    install_web_eval_bridge();

    if (const char* record = std::getenv("VYR_RECORD"); record && *record) install_recorder(std::filesystem::path(record));

    if (const char* log = std::getenv("VYR_LOG_ACTIONS"); log && std::string_view(log) == "1") enable_action_log();

    const char* port_text = std::getenv("VYRSCRIPT_PORT");
    const char* token = std::getenv("VYRSCRIPT_TOKEN");
    if (!port_text || !token) return;
    if (!vyr::script_protocol::is_valid_utf8(port_text) || !vyr::script_protocol::is_valid_utf8(token)) return;
    std::optional<std::uint16_t> port = parse_script_port(port_text);
    if (!port) return;
    if (*token == '\0') {
        // Anyone on this machine could drive the application with an empty token.
        vyr::process::log_error("vyr_script", "vyr-script: VYRSCRIPT_TOKEN is empty; the script server is not started");
        return;
    }
    try {
        std::thread(serve_script_connection, *port, std::string(token)).detach();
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
    Registrar() { vyr::core::startup_hooks().start_script_server = [] { start_script_server(); }; }
} registrar;
}  // namespace

}  // namespace vyr::script
