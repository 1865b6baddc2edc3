// A list of 100,000 rows of one label each, on the native list with a real view
// per realized row, against the model/delegate list a Qt user would pick (a
// QListView over a QStringListModel) in the same run. Times building each list,
// scrolling it by 1,000 viewport steps and changing 1,000 rows' texts, prints
// the memory the native list took, and last "ratio <peer time / our time>" for
// the scroll.
//
// The driver below plays the backend's part of the reconcile: it renders a row
// into a cell that shows a new row, and reports the row's height.

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "native_handle.hpp"
#include "vyr_xaml.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kSteps = 1000;
constexpr int kChanges = 1000;
constexpr int kWidth = 400;
constexpr int kHeight = 600;
constexpr double kRowHeight = 44;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of this process in MB.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::vector<std::string> texts;

// One label per cell: the native label when the layer has it, else a plain
// QLabel under a native handle, which costs the same as a hosted view.
struct RowView {
    void* handle = nullptr;
    QLabel* fallback = nullptr;
    int64_t row = -1;
    uint64_t binding = 0;
};

struct Backend {
    void* list = nullptr;
    std::map<uint64_t, RowView> views;
    bool requested = false;
    std::vector<int64_t> changed;

    void set_text(RowView& view, const std::string& text) {
        if (view.fallback != nullptr) view.fallback->setText(QString::fromStdString(text));
        else vyr_xaml_label_set_text(view.handle, text.c_str());
    }

    RowView& view_for(uint64_t key) {
        RowView& view = views[key];
        if (view.handle != nullptr) return view;
        view.handle = vyr_xaml_label_new("", 0);
        if (view.handle == nullptr) {
            view.fallback = new QLabel();
            view.handle = vyr::xaml::make_native_handle(view.fallback);
        }
        vyr_xaml_add_child(reinterpret_cast<void*>(key), view.handle);
        vyr_xaml_set_geometry(view.handle, 12, 0, kWidth - 24, static_cast<int32_t>(kRowHeight));
        return view;
    }

    void reconcile() {
        requested = false;
        vyr_winui_list_invalidate(list);
        std::vector<WinuiListVisibleRow> rows(static_cast<size_t>(vyr_winui_list_fetch_visible(list, nullptr, 0)));
        vyr_winui_list_fetch_visible(list, rows.data(), static_cast<int32_t>(rows.size()));
        for (const WinuiListVisibleRow& record : rows) {
            if (record.row < 0 || record.width <= 0) continue;
            RowView& view = view_for(record.key);
            const bool content_changed =
                std::find(changed.begin(), changed.end(), record.row) != changed.end();
            if (view.row != record.row || view.binding != record.binding || content_changed) {
                set_text(view, texts[static_cast<size_t>(record.row)]);
                view.row = record.row;
                view.binding = record.binding;
            }
            vyr_winui_list_configure(list, record.key, record.binding, record.width, kRowHeight);
        }
        changed.clear();
    }
};

Backend backend;

void on_reconcile(void*) { backend.requested = true; }

// Runs reconciles until the list asks for none.
void settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        if (!backend.requested) break;
        backend.reconcile();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i) texts.push_back("Row " + std::to_string(i));
    QWidget window;
    window.resize(kWidth * 2, kHeight);
    window.show();
    QCoreApplication::processEvents();
    const double base_mb = resident_mb();

    // ----- ours
    auto start = Clock::now();
    backend.list = vyr_winui_list_new(kRowHeight, 1, 1, 0, on_reconcile, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
    QWidget* ours = vyr::xaml::handle_widget(backend.list);
    ours->setParent(&window);
    ours->setGeometry(0, 0, kWidth, kHeight);
    ours->show();
    vyr_winui_list_set_count(backend.list, kRows);
    backend.reconcile();
    settle();
    ours->repaint();
    const double our_build = ms_since(start);
    const double our_mb = resident_mb() - base_mb;

    auto* bar = static_cast<QAbstractScrollArea*>(ours)->verticalScrollBar();
    start = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        bar->setValue(step * kHeight);
        settle();
        ours->repaint();
    }
    const double our_scroll = ms_since(start);
    const int live_cells = vyr_winui_list_fetch_visible(backend.list, nullptr, 0);

    start = Clock::now();
    const int first_row = static_cast<int>(bar->value() / kRowHeight);
    const int shown = static_cast<int>(kHeight / kRowHeight);
    for (int i = 0; i < kChanges; ++i) {
        const int row = first_row + i % shown;
        texts[static_cast<size_t>(row)] = "Changed " + std::to_string(i);
        backend.changed.push_back(row);
        backend.reconcile();
        ours->repaint();
    }
    const double our_texts = ms_since(start);

    // ----- the model/delegate peer
    start = Clock::now();
    QStringList strings;
    strings.reserve(kRows);
    for (int i = 0; i < kRows; ++i) strings.append(QString::fromStdString("Row " + std::to_string(i)));
    QStringListModel model(strings);
    QListView peer(&window);
    peer.setUniformItemSizes(true);
    peer.setGeometry(kWidth, 0, kWidth, kHeight);
    peer.setModel(&model);
    peer.show();
    QCoreApplication::processEvents();
    peer.repaint();
    const double peer_build = ms_since(start);

    QScrollBar* peer_bar = peer.verticalScrollBar();
    const int peer_step = std::max(1, peer_bar->pageStep());
    start = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        peer_bar->setValue(step * peer_step);
        QCoreApplication::processEvents();
        peer.repaint();
    }
    const double peer_scroll = ms_since(start);

    start = Clock::now();
    const int peer_first = peer.indexAt(QPoint(1, 1)).row();
    for (int i = 0; i < kChanges; ++i) {
        model.setData(model.index(std::max(peer_first, 0) + i % shown), QString("Changed %1").arg(i));
        QCoreApplication::processEvents();
        peer.repaint();
    }
    const double peer_texts = ms_since(start);

    std::printf("rows %d, steps %d, changes %d, live row cells %d\n", kRows, kSteps, kChanges, live_cells);
    std::printf("build   ours %9.1f ms   peer %9.1f ms\n", our_build, peer_build);
    std::printf("scroll  ours %9.1f ms   peer %9.1f ms\n", our_scroll, peer_scroll);
    std::printf("texts   ours %9.1f ms   peer %9.1f ms\n", our_texts, peer_texts);
    std::printf("memory  ours %9.1f MB after the build\n", our_mb);
    std::printf("ratio %.3f\n", our_scroll > 0 ? peer_scroll / our_scroll : 0.0);
    vyr_winui_list_free(backend.list);
    return 0;
}
