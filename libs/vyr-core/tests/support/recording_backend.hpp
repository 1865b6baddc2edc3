#pragma once
// A backend for tests: records every operation with its arguments, hands out
// native views, and answers measurements from values the test sets.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vyr/core/backend.hpp"

namespace vyr::core::testing {

struct Call {
    std::string name;
    std::vector<std::string> args;
    std::string text() const { return fmt::format("{}({})", name, fmt::join(args, ", ")); }
};

inline std::string fmt_rect(const Rect& r) { return fmt::format("{},{},{},{}", r.x, r.y, r.width, r.height); }

class RecordingBackend final : public Backend {
public:
    struct ViewInfo {
        std::string kind;
        NativeViewKey key = 0;
        bool destroyed = false;
    };

    // Shared so a test can keep reading after the tree took the backend.
    struct Log {
        std::vector<Call> calls;
        std::map<NativeView, ViewInfo> views;
        NativeView next_view = 100;
        std::map<NativeView, Size> sizes;  // answers of measure_view
        std::function<Size(NativeView, const LayoutProposal&)> measure;
        std::map<NativeView, double> baselines;
        std::vector<std::any> patches;  // every patch given to update_native_view
        double text_scale = 1.0;
        std::uint8_t primary_input_kind = 1;
        bool popover_ok = true;
        std::size_t measure_calls = 0;
        bool record_measures = false;
        std::vector<FrameCallback> frame_callbacks;
        std::map<NativeView, NativeHitInfo> hit_infos;

        std::vector<std::string> texts(std::string_view name = {}) const {
            std::vector<std::string> out;
            for (const Call& c : calls)
                if (name.empty() || c.name == name) out.push_back(c.text());
            return out;
        }
        std::size_t count(std::string_view name) const {
            std::size_t n = 0;
            for (const Call& c : calls) n += c.name == name;
            return n;
        }
        void clear() {
            calls.clear();
            patches.clear();
            measure_calls = 0;
        }
    };

    explicit RecordingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    NativeView create_native_view(std::string_view kind, const std::any&, NativeViewKey key) override {
        NativeView v = log_->next_view++;
        log_->views[v] = ViewInfo{std::string(kind), key, false};
        rec("create", std::string(kind), v);
        return v;
    }
    void update_native_view(NativeView view, std::string_view kind, const std::any& patch,
                            const std::optional<AnimationSpec>& animation) override {
        log_->patches.push_back(patch);
        rec("update", view, std::string(kind), animation ? "anim" : "none");
    }
    void destroy_native_view(NativeView view) override {
        log_->views[view].destroyed = true;
        rec("destroy", view);
    }
    void call_kind_hook(std::string_view kind, NativeView view) override { rec("kind_hook", std::string(kind), view); }
    void insert_child(NativeView parent, NativeView child, std::size_t index) override {
        rec("insert", parent, child, index);
    }
    void remove_child(NativeView parent, NativeView child) override { rec("remove", parent, child); }

    Size measure_view(NativeView view, std::string_view, const LayoutProposal& proposal) override {
        ++log_->measure_calls;
        if (log_->record_measures) rec("measure", view);
        if (log_->measure) return log_->measure(view, proposal);
        auto it = log_->sizes.find(view);
        return it == log_->sizes.end() ? Size{} : it->second;
    }
    std::optional<double> measure_height_for_width(NativeView view, std::string_view, double height) override {
        rec("baseline", view, height);
        auto it = log_->baselines.find(view);
        if (it == log_->baselines.end()) return std::nullopt;
        return it->second;
    }
    void set_frame(NativeView view, const Rect& frame, const std::optional<AnimationSpec>& animation) override {
        rec("frame", view, fmt_rect(frame), animation ? "anim" : "none");
    }
    void set_size(NativeView view, double width, double height) override { rec("size", view, width, height); }
    void set_scroll_extent(NativeView view, double width, double height) override {
        rec("extent", view, width, height);
    }
    void scroll_to(NativeView view, const Rect& rect, bool animated) override {
        rec("scroll_to", view, fmt_rect(rect), animated);
    }
    void set_layout_direction(NativeView view, std::string_view, LayoutDirection direction) override {
        rec("direction", view, direction == LayoutDirection::Rtl ? "rtl" : "ltr");
    }
    void set_opacity(NativeView view, double opacity, const std::optional<AnimationSpec>& animation) override {
        rec("opacity", view, opacity, animation ? fmt::format("anim{}", animation->duration_ms) : "none");
    }
    void set_transform(NativeView view, const Transform& t, const std::optional<AnimationSpec>& animation) override {
        rec("transform", view, t.translate_x, t.translate_y, animation ? "anim" : "none");
    }
    FrameRequestHandle request_frame(NativeView view, FrameCallback callback) override {
        log_->frame_callbacks.push_back(std::move(callback));
        rec("request_frame", view);
        return FrameRequestHandle{log_->frame_callbacks.size()};
    }
    void paint_canvas(NativeView view, const std::shared_ptr<const PaintCommands>& commands, double width,
                      double height) override {
        rec("paint", view, commands ? commands->size() : 0, width, height);
    }
    double text_scale() override { return log_->text_scale; }
    void set_focusable(NativeView view, NativeViewKey key, bool focusable) override {
        rec("focusable", view, key, focusable);
    }
    void trap_focus(NativeView view, NativeViewKey key, bool trap) override { rec("trap_focus", view, key, trap); }
    void set_inert(NativeView view, NativeViewKey key, bool inert) override { rec("inert", view, key, inert); }
    void add_gesture(NativeView view, NativeViewKey key, std::uint8_t kind) override {
        rec("gesture", view, key, static_cast<int>(kind));
    }
    std::uint8_t primary_input_kind() override { return log_->primary_input_kind; }
    bool show_popover(NativeView anchor, NativeView content, double width, double height,
                      NativeViewKey content_key) override {
        rec("show_popover", anchor, content, width, height, content_key);
        return log_->popover_ok;
    }
    void dismiss_popover(NativeView content) override { rec("dismiss_popover", content); }
    void set_tooltip(NativeView view, std::string_view text) override { rec("tooltip", view, std::string(text)); }
    NativeAccessibilityInfo accessibility_info(NativeView view) override {
        rec("a11y_info", view);
        NativeAccessibilityInfo info;
        info.name = fmt::format("view{}", view);
        return info;
    }
    NativeHitInfo native_hit_info(NativeView view) override {
        rec("hit_info", view);
        auto it = log_->hit_infos.find(view);
        return it == log_->hit_infos.end() ? NativeHitInfo{} : it->second;
    }

private:
    template <class... A>
    void rec(std::string name, const A&... args) {
        log_->calls.push_back(Call{std::move(name), {fmt::format("{}", args)...}});
    }
    std::shared_ptr<Log> log_;
};

}  // namespace vyr::core::testing
