#pragma once
// Helpers for the control tests: every callback of the controls records its
// token and value here.

#include <cstdint>
#include <string>
#include <vector>

#include "element_support.hpp"
#include "elements/controls.hpp"

namespace control_test {

struct Report {
    uint64_t token = 0;
    double value = 0;   // index, state or slider value
    int phase = 0;      // the slider's phase
    std::string text;   // text callbacks
    bool operator==(const Report&) const = default;
};

inline std::vector<Report>& reports() {
    static std::vector<Report> all;
    return all;
}

inline void on_index(uint64_t token, int32_t index) { reports().push_back({token, double(index), 0, {}}); }
inline void on_state(uint64_t token, int32_t state) { reports().push_back({token, double(state), 0, {}}); }
inline void on_slider(uint64_t token, double value, int32_t phase) { reports().push_back({token, value, phase, {}}); }
inline void on_text(uint64_t token, const char* text) { reports().push_back({token, 0, 0, text}); }
inline void on_click(uint64_t token) { reports().push_back({token, 0, 0, "click"}); }

inline QWidget* widget(void* handle) { return vyr::xaml::handle_widget(handle); }

template <class W>
W* as(void* handle) {
    return dynamic_cast<W*>(vyr::xaml::handle_widget(handle));
}

// A control placed on the scene's canvas, shown.
inline void* placed(const element_test::Scene& scene, void* handle, int x, int y, int width, int height) {
    vyr_xaml_add_child(scene.root, handle);
    vyr_xaml_set_geometry(handle, x, y, width, height);
    return handle;
}

}  // namespace control_test
