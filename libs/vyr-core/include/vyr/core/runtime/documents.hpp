#pragma once
// Requests to open documents or URLs from outside the program: the command line
// at start, and command lines a second instance forwards. URLs go to the
// incoming-URL queue; documents wait in batches for the application's handler.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::core {

using OpenDocumentsHandler = std::function<void(std::vector<std::string> batch)>;

// The command-line grammar: --vyr-open-url V, --vyr-open-file V, --vyr-open-files V..., bare
// arguments with "://", and every other bare argument, whatever it names, so that a path
// that does not open is named to the person. The value after one of the toolkit's own
// options ("-platform V") is skipped. `forwarded` takes only absolute bare paths (the
// sender made its paths absolute).
std::vector<std::string> open_requests_scan(const std::vector<std::string>& args, bool forwarded);

// The program's own command line (program name skipped), once per process; empty afterwards.
std::vector<std::string> open_requests_from_args();
// A second instance's command line: queued, and a window brought forward.
void open_requests_parse(const std::vector<std::string>& args);

void documents_wake(std::vector<std::string> requests);
void documents_drain_pending();
void documents_install_handler(OpenDocumentsHandler handler);

// "<VYR_APP_SCHEME or editor>://<text>".
std::string app_scheme_url(std::string_view text);

// For tests: the process's argument list as /proc/self/cmdline gives it, program name skipped.
std::vector<std::string> process_arguments();

}  // namespace vyr::core
