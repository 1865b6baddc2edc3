// Makes, updates and destroys 10,000 mixed controls (labels, buttons, switches,
// check boxes, sliders, pickers, text fields, progress bars) through the
// backend on the native layer, then the same with bare Qt widgets; then
// measures 10,000 label texts through the backend and with QFontMetricsF.
// Each figure is the best of five runs. Prints the times and, last,
// "ratio <bare time / our time>" of the controls; the measuring ratio is the
// line before it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vyr/core/tree/backend.hpp"
#include "vyr/winui/backend.hpp"
#include "vyr/winui/renderers.hpp"
#include "vyr/winui/toolkit_state.hpp"
#include "vyr/winui/views.hpp"
#include "vyr_xaml.h"

using Clock = std::chrono::steady_clock;
using namespace vyr::winui;

namespace {

// Each kind gets 1,250 controls. Toggles take two of the eight kinds, so they make up a quarter of
// the total.
constexpr int kControls = 10000;
constexpr int kKinds = 8;
constexpr int kRuns = 5;

// Keeps the shortest run, so a slow first pass that warms things up does not set the figure. The
// callable is run kRuns times and has to leave things ready for the next pass.
double best_ms(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Updates call this with i + 1, so control 0 goes from "Item 0 of the list" to "Item 1 of the
// list". The text really changes, and a setter cannot skip it as equal.
std::string text_of(int i) { return "Item " + std::to_string(i) + " of the list"; }

// The update needs the kind again, so it is kept beside the view. The string_view points at a
// string literal, which outlives the vector.
struct Made {
    std::string_view kind;
    vyr::core::NativeView view;
};

// Creates all the controls, then updates all, then destroys all, so 10,000 are alive at once.
// Building the props and patches is part of the timed work.
void through_backend(WinuiBackend& backend) {
    std::vector<Made> made;
    made.reserve(kControls);
    const std::vector<std::string> options{"One", "Two", "Three"};
    for (int i = 0; i < kControls; ++i) {
        const std::string text = text_of(i);
        // Keys run from 1 to 10,000, unique within a pass and never 0. The next pass uses the same
        // keys again, after this one has destroyed its views.
        const auto key = static_cast<std::uint64_t>(i + 1);
        std::string_view kind;
        std::any props;
        // The kind and the type held in props must agree, as the any hides a mismatch from the
        // compiler.
        switch (i % kKinds) {
            case 0: kind = "vyr.label", props = LabelProps{text}; break;
            case 1: kind = "vyr.button", props = ButtonProps{text}; break;
            case 2: kind = "vyr.toggle", props = ToggleProps{false, false, true}; break;
            case 3: kind = "vyr.toggle", props = ToggleProps{false, true, true}; break;
            case 4: kind = "vyr.slider", props = SliderProps{0.5, 0, 1, 0.01, true}; break;
            case 5: kind = "vyr.picker", props = PickerProps{options, 0, 0, true}; break;
            case 6: kind = "vyr.text_field", props = TextFieldProps{text}; break;
            default: kind = "vyr.progress", props = ProgressProps{0.25}; break;
        }
        made.push_back({kind, backend.create_native_view(kind, props, key)});
    }
    for (int i = 0; i < kControls; ++i) {
        const Made& m = made[static_cast<std::size_t>(i)];
        std::any patch;
        // Picks the patch type by the same i % kKinds as the creating loop. A kind added or moved
        // in one switch has to follow in the other, and in both switches of bare_qt.
        switch (i % kKinds) {
            case 0: patch = patches::Label{patches::Text{text_of(i + 1)}}; break;
            case 1: patch = patches::Button{patches::Title{text_of(i + 1)}}; break;
            case 2:
            case 3: patch = patches::Toggle{patches::On{true}}; break;
            case 4: patch = patches::Slider{patches::Value{0.75}}; break;
            case 5: patch = patches::Picker{patches::PickerIndex{2}}; break;
            case 6: patch = patches::TextField{patches::FieldText{text_of(i + 1)}}; break;
            default: patch = patches::Progress{patches::Value{0.5}}; break;
        }
        backend.update_native_view(m.view, m.kind, patch, std::nullopt);
    }
    for (const Made& m : made) backend.destroy_native_view(m.view);
}

// Mirrors through_backend step by step with the same texts and matching values, so the two times
// can be compared. The widgets have no parent and are never shown.
void bare_qt() {
    std::vector<QWidget*> made;
    made.reserve(kControls);
    for (int i = 0; i < kControls; ++i) {
        const QString text = QString::fromStdString(text_of(i));
        switch (i % kKinds) {
            case 0: made.push_back(new QLabel(text)); break;
            case 1: made.push_back(new QPushButton(text)); break;
            case 2:
            case 3: made.push_back(new QCheckBox); break;
            case 4: {
                auto* slider = new QSlider(Qt::Horizontal);
                // A hundred steps stand for the backend slider's 0 to 1 in steps of 0.01, so 50 is
                // its 0.5 and the later 75 its 0.75.
                slider->setRange(0, 100);
                slider->setValue(50);
                made.push_back(slider);
                break;
            }
            case 5: {
                auto* combo = new QComboBox;
                combo->addItems({"One", "Two", "Three"});
                combo->setCurrentIndex(0);
                made.push_back(combo);
                break;
            }
            case 6: made.push_back(new QLineEdit(text)); break;
            default: {
                auto* bar = new QProgressBar;
                // The range has to be set first: a new bar spans 0 to 100 and would ignore 250. On
                // this scale 250 is 0.25 and the later 500 is 0.5.
                bar->setRange(0, 1000);
                bar->setValue(250);
                made.push_back(bar);
                break;
            }
        }
    }
    for (int i = 0; i < kControls; ++i) {
        QWidget* w = made[static_cast<std::size_t>(i)];
        const QString text = QString::fromStdString(text_of(i + 1));
        // The casts are unchecked and rely on made[i] having been created under the same i %
        // kKinds; a different order would be undefined behaviour.
        switch (i % kKinds) {
            case 0: static_cast<QLabel*>(w)->setText(text); break;
            case 1: static_cast<QPushButton*>(w)->setText(text); break;
            case 2:
            case 3: static_cast<QCheckBox*>(w)->setChecked(true); break;
            case 4: static_cast<QSlider*>(w)->setValue(75); break;
            case 5: static_cast<QComboBox*>(w)->setCurrentIndex(2); break;
            case 6: static_cast<QLineEdit*>(w)->setText(text); break;
            default: static_cast<QProgressBar*>(w)->setValue(500); break;
        }
    }
    // With no parent to delete them, the widgets must be freed here, or each of the five runs
    // would leave 10,000 behind.
    for (QWidget* w : made) delete w;
}

}  // namespace

int main() {
    // Comes before anything else because main constructs no QApplication itself, and the widgets
    // in bare_qt need one to exist.
    if (vyr_xaml_window_new("Vyr bench", 320, 240, 0, 0, nullptr) == nullptr) {
        std::fprintf(stderr, "vyr-bench-controls: no window\n");
        return 1;
    }
    // One backend serves all the runs and is built before the clock starts, so filling its
    // registry is not counted.
    WinuiBackend backend{build_renderer_registry()};

    const double ours = best_ms([&] { through_backend(backend); });
    const double bare = best_ms(bare_qt);
    std::printf("controls: %d made, updated and destroyed through the backend in %.1f ms\n", kControls, ours);
    std::printf("controls: %d bare Qt widgets made, updated and destroyed in %.1f ms\n", kControls, bare);

    // The texts are built beforehand, so neither measuring loop pays for making them.
    std::vector<std::string> texts;
    for (int i = 0; i < kControls; ++i) texts.push_back(text_of(i));
    const vyr::core::FontParams font{std::nullopt, 14, 3, false};
    // Both loops add to this over all five of their runs. The total mixes widths and heights and
    // means nothing as a size; a text the backend gives no size for adds 0.
    double sink = 0;
    const double ours_measure = best_ms([&] {
        for (const std::string& text : texts)
            sink += backend.measure_text(text, font).value_or(vyr::core::Size{}).width;
    });
    QFont qfont = QApplication::font();
    // Matches the 14 in the font given to the backend.
    qfont.setPixelSize(14);
    const double bare_measure = best_ms([&] {
        // The same facts the native layer answers: advance, line box and ink.
        const QFontMetricsF metrics(qfont);
        for (const std::string& text : texts) {
            // The conversion is timed on purpose of like for like: the backend is handed a
            // std::string as well.
            const QString q = QString::fromStdString(text);
            sink += metrics.horizontalAdvance(q) + metrics.height() + metrics.boundingRect(q).width();
        }
    });
    // The checksum keeps the sums from being optimised away.
    std::printf(
        "measure: %d label texts through the backend in %.1f ms, with QFontMetricsF in %.1f ms (checksum %.0f)\n",
        kControls, ours_measure, bare_measure, sink);
    std::printf("measure ratio %.3f\n", bare_measure / ours_measure);
    // Above 1 the backend is faster than bare Qt: 200 ms bare against 250 ms through the backend
    // prints 0.800.
    std::printf("ratio %.3f\n", bare / ours);
    return 0;
}
