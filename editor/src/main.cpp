// The Vyr Editor's process entry.

#include <cstdio>
#include <exception>

#include "lib.hpp"
#include "vyr/process/panic.hpp"

// The process exits with app_main's own code, or with 1 once a Panic or std::exception has been
// printed to stderr; any other thrown type is not caught here.
int main() {
    try {
        int code = vyr::editor::app_main();
        if (code != 0) std::fprintf(stderr, "vyr-editor: the editor could not start (exit code %d)\n", code);
        return code;
    } catch (const vyr::Panic& panic) {
        std::fprintf(stderr, "vyr-editor: %s\n", panic.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vyr-editor: %s\n", error.what());
    }
    return 1;
}
