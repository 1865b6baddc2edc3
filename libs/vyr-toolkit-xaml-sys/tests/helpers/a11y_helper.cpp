// A window with one button, "Probe", for an accessibility client to read: each
// line on stdin ("hide", "show", "quit") is applied on the UI thread through the
// accessibility entry, and answered on stdout ("ready" first, then "hidden" or
// "shown") once it took effect.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "vyr_xaml.h"

namespace {

void* probe = nullptr;

void answer(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void apply(void* data) {
    auto* line = static_cast<std::string*>(data);
    if (*line == "quit") {
        vyr_xaml_quit();
    } else {
        const bool hidden = *line == "hide";
        // The flag as it now stands, as the framework sends it each time.
        vyr_xaml_set_accessibility(probe, "Probe", "", "", 1, 0, hidden ? 1 : 0);
        answer(hidden ? "hidden" : "shown");
    }
    delete line;
}

void say_ready(void*) { answer("ready"); }

}  // namespace

int main() {
    void* window = vyr_xaml_window_new("A11y probe", 320, 200, 0, 0, nullptr);
    if (window == nullptr) return 2;
    probe = vyr_xaml_button_new("Probe", 0, nullptr);
    void* root = vyr_xaml_window_root(window);
    vyr_xaml_add_child(root, probe);
    vyr_xaml_set_geometry(probe, 20, 20, 120, 32);
    vyr_xaml_set_accessibility(probe, "Probe", "", "", 1, 0, 0);
    vyr_xaml_window_show(window);
    vyr_xaml_post(&say_ready, nullptr);
    std::thread reader([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const bool quit = line == "quit";
            vyr_xaml_post(&apply, new std::string(line));
            if (quit) return;
        }
        vyr_xaml_post(&apply, new std::string("quit"));
    });
    vyr_xaml_run(window);
    reader.join();
    return 0;
}
