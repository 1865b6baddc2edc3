// Geometry, transforms and opacity, set at once or animated from a sampled curve;
// delayed jumps; one-shot frame callbacks. What depends on an element's size (a
// container's rounded clip and surface, an image's layout) follows from the
// widget's own resize event, at every step of an animated size as well.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>

#include <climits>
#include <cmath>
#include <map>
#include <memory>

#include "elements/elements.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// One property's animation: the sampled curve as linear key frames over one pass,
// run for repeat + 1 passes, every second one backwards when reversing.
class CurveAnimation : public QVariantAnimation {
public:
    // The duration covers a single pass; repeats come from the loop count set by start_curve. The
    // setter is called on every tick, so it has to cope with a target that has gone.
    CurveAnimation(int pass_ms, bool reverse, Setter setter)
        : pass_ms_(pass_ms), reverse_(reverse), setter_(std::move(setter)) {
        setDuration(pass_ms);
    }

    // Interpolates linearly between the two frames around progress and holds the first or last
    // value outside them. With frames 0 to 0, 0.5 to 80 and 1 to 100, progress 0.75 lies halfway
    // through the last span and gives 80 + 20 * 0.5 = 90.
    double value_at(double progress) const {
        const KeyValues frames = keyValues();
        if (frames.isEmpty()) return 0;
        if (progress <= frames.front().first) return frames.front().second.toDouble();
        for (qsizetype i = 1; i < frames.size(); ++i) {
            if (frames[i].first < progress) continue;
            const double span = frames[i].first - frames[i - 1].first;
            // Two frames at the same position would divide by zero, so the later one is taken
            // directly.
            const double f = span > 0 ? (progress - frames[i - 1].first) / span : 1.0;
            const double a = frames[i - 1].second.toDouble(), b = frames[i].second.toDouble();
            return a + (b - a) * f;
        }
        return frames.back().second.toDouble();
    }

protected:
    // Replaces QVariantAnimation's own interpolation and easing, so values come from value_at
    // alone. msecs counts within the current pass, not over the whole run.
    void updateCurrentTime(int msecs) override {
        double progress = pass_ms_ > 0 ? static_cast<double>(msecs) / pass_ms_ : 1.0;
        // Loops count from 0, so odd ones run backwards: 50 ms into a 200 ms second pass, 0.25
        // becomes 0.75.
        if (reverse_ && currentLoop() % 2 == 1) progress = 1.0 - progress;
        // An exception must not travel up through Qt's animation timer, so a failing write just
        // skips this step.
        try {
            setter_(value_at(progress));
        } catch (...) {}
    }

private:
    int pass_ms_;
    bool reverse_;
    Setter setter_;
};

// What is needed to stop one property's animation: the curve itself, the timer that holds back its
// start if there is a delay, and the number that tells this run from later ones on the same key.
struct Running {
    std::unique_ptr<CurveAnimation> animation;
    std::unique_ptr<QTimer> delay;
    uint64_t generation = 0;
};

using Key = std::pair<const void*, std::string>;

// All state of this unit, keyed by handle and property name. An entry in storyboards means a curve
// is running or waiting out its delay. Curves and delayed jumps draw their numbers from the same
// counter, so no two runs share one.
struct Tables {
    std::map<Key, Running> storyboards;
    std::map<Key, uint64_t> generations;
    // Delayed jumps still waiting; a newer change of the property cancels them.
    std::map<Key, uint64_t> jumps;
    uint64_t counter = 0;
    std::map<uint64_t, VyrFrameFn> frames;
    // Owned by the application object; reset to null when that object destroys it.
    QTimer* frame_timer = nullptr;
    QElapsedTimer clock;
};

// Never destroyed: running animations must not be deleted after the application is gone.
Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

// Ends a run without writing its end value. Signals are disconnected before the stop so no handler
// fires for it. The animation is deleted later, not at once, because this can be called from its
// own finished signal.
void release(Running running) {
    if (running.delay) running.delay->stop();
    if (running.animation) {
        running.animation->disconnect();
        running.animation->stop();
        running.animation.release()->deleteLater();
    }
}

// A curve needs at least two samples, since start_curve divides by the count minus one. Everything
// else becomes a jump.
bool can_animate(const VyrAnim& anim) {
    return anim.duration_ms > 0 && anim.sample_count >= 2 && anim.samples != nullptr;
}

// Qt takes -1 as endless. Otherwise repeat 0 is one pass and repeat 2 is three; the sum is made in
// 64 bits so that it cannot wrap before it is capped at INT_MAX.
int loops_of(const VyrAnim& anim) {
    if (anim.repeat == VYR_ANIM_REPEAT_FOREVER) return -1;
    const uint64_t passes = static_cast<uint64_t>(anim.repeat) + 1;
    return passes > INT_MAX ? INT_MAX : static_cast<int>(passes);
}

// Replaces whatever runs on the same property, writes the first value at once, then starts the
// curve now or after its delay. values must hold at least two entries, spread evenly over the
// pass: five samples sit at 0, 0.25, 0.5, 0.75 and 1.
void start_curve(void* handle, const std::string& key, const std::vector<double>& values, double end,
                 const VyrAnim& anim, Setter setter) {
    Tables& t = tables();
    const Key k{handle, key};
    stop_property_animation(handle, key);
    Running running;
    running.animation = std::make_unique<CurveAnimation>(anim.duration_ms, anim.reverse != 0, setter);
    CurveAnimation* animation = running.animation.get();
    QVariantAnimation::KeyValues frames;
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i)
        frames.append({static_cast<double>(i) / static_cast<double>(count - 1), values[i]});
    animation->setKeyValues(frames);
    animation->setLoopCount(loops_of(anim));
    // Written before any delay, so the element already shows the start value while it waits.
    setter(values.front());
    running.generation = ++t.counter;
    t.generations[k] = running.generation;
    const uint64_t generation = running.generation;
    // Writes the exact end value, since the last sample need not hit it, then drops the entry. The
    // generation check keeps a finished signal from an older run from removing a newer one on the
    // same key.
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [k, generation, end, setter] {
        Tables& tt = tables();
        auto it = tt.storyboards.find(k);
        if (it == tt.storyboards.end()) return;
        auto gen = tt.generations.find(k);
        if (gen == tt.generations.end() || gen->second != generation) return;
        tt.generations.erase(gen);
        try {
            setter(end);
        } catch (...) {}
        // Moved out before the erase: the map entry owns the animation whose signal is being
        // handled, and erasing it in place would delete that animation immediately.
        Running done = std::move(it->second);
        tt.storyboards.erase(it);
        release(std::move(done));
    });
    if (anim.delay_ms > 0) {
        running.delay = std::make_unique<QTimer>();
        running.delay->setSingleShot(true);
        // The animation is the context object, so the connection goes away with it and a late
        // timeout cannot start a deleted animation.
        QObject::connect(running.delay.get(), &QTimer::timeout, animation, [animation] { animation->start(); });
        running.delay->start(anim.delay_ms);
    } else {
        animation->start();
    }
    t.storyboards[k] = std::move(running);
}

// The path without a curve. With no delay only the end value is written; with one, the start value
// shows now and the end value follows once the delay has passed. Either way an earlier curve or
// waiting jump on the key is cancelled first.
void jump(void* handle, const std::string& key, const VyrAnim& anim, std::function<void()> set_start,
          std::function<void()> set_end) {
    stop_property_animation(handle, key);
    if (anim.delay_ms <= 0) {
        set_end();
        return;
    }
    set_start();
    Tables& t = tables();
    const Key k{handle, key};
    const uint64_t generation = ++t.counter;
    t.jumps[k] = generation;
    call_after_delay(static_cast<uint32_t>(anim.delay_ms), [k, generation, set_end] {
        Tables& tt = tables();
        auto it = tt.jumps.find(k);
        // The delayed call itself cannot be withdrawn, so it checks its number instead. A missing
        // entry means the jump was cancelled, a different number that a newer jump took its place.
        if (it == tt.jumps.end() || it->second != generation) return;
        tt.jumps.erase(it);
        set_end();
    });
}

// A setter that reaches the widget only while the handle is live.
template <class F>
Setter widget_setter(void* handle, F write) {
    // The handle is looked up again on each write, because the setter is stored and can run long
    // after the call that made it.
    return [handle, write](double value) {
        if (QWidget* widget = handle_widget(handle)) write(widget, value);
    };
}

// The properties the geometry and transform entries animate, in the order of
// their keys below.
enum class GeometryProperty { Left, Top, Width, Height };
enum class TransformProperty { TranslateX, TranslateY, ScaleX, ScaleY, Rotation };

// Each setter stores the value in the element's state and applies only the part it touches:
// position for the edges, size for width and height.
Setter geometry_setter(void* handle, GeometryProperty which) {
    return widget_setter(handle, [which](QWidget* widget, double value) {
        ElementState& state = ElementState::of(widget);
        switch (which) {
            // clang-format off
            case GeometryProperty::Left: state.left = value; state.apply_position(); break;
            case GeometryProperty::Top: state.top = value; state.apply_position(); break;
            case GeometryProperty::Width: state.width = value; state.apply_size(); break;
            case GeometryProperty::Height: state.height = value; state.apply_size(); break;
                // clang-format on
        }
    });
}

Setter transform_setter(void* handle, TransformProperty which) {
    return widget_setter(handle, [which](QWidget* widget, double value) {
        ElementState& state = ElementState::of(widget);
        switch (which) {
            // Translation moves the widget, so it goes through apply_position and returns. Scale
            // and rotation break out of the switch to reach apply_render below.
            case TransformProperty::TranslateX:
                state.translate_x = value;
                state.apply_position();
                return;
            case TransformProperty::TranslateY:
                state.translate_y = value;
                state.apply_position();
                return;
            case TransformProperty::ScaleX: state.scale_x = value; break;
            case TransformProperty::ScaleY: state.scale_y = value; break;
            case TransformProperty::Rotation: state.rotation = value; break;
        }
        state.apply_render();
    });
}

Setter opacity_setter(void* handle) {
    return widget_setter(handle, [](QWidget* widget, double value) {
        ElementState& state = ElementState::of(widget);
        state.opacity = value;
        state.apply_render();
    });
}

// The index here must match the enum order above and the order of the target arrays in the entries
// below, which turn the loop index straight into the enum.
const char* const kGeometryKeys[] = {"(Canvas.Left)", "(Canvas.Top)", "Width", "Height"};
const char* const kTransformKeys[] = {"TranslateX", "TranslateY", "ScaleX", "ScaleY", "Rotation"};

}  // namespace

// Animates one property from start to end along the sampled curve, or falls back to a jump if the
// request has no usable curve.
void animate_double(void* handle, const std::string& key, double start, double end, const VyrAnim& anim,
                    Setter setter) {
    if (!can_animate(anim)) {
        jump(
            handle, key, anim, [setter, start] { setter(start); }, [setter, end] { setter(end); });
        return;
    }
    std::vector<double> values;
    // Samples are progress, not values: from 100 to 200 a sample of 0.5 gives 150, and 1.1 gives
    // 210, so curves may overshoot here.
    for (int32_t i = 0; i < anim.sample_count; ++i) values.push_back(anim.samples[i] * (end - start) + start);
    start_curve(handle, key, values, end, anim, std::move(setter));
}

void animate_color(void* handle, QColor start, QColor end, const VyrAnim& anim, std::function<void(QColor)> setter) {
    // One key for all background colours of an element, so a new colour change replaces the one in
    // progress.
    const std::string key = "BgColor";
    if (!can_animate(anim)) {
        jump(
            handle, key, anim, [setter, start] { setter(start); }, [setter, end] { setter(end); });
        return;
    }
    // The curve runs over the colour's progress, clamped so colours never overshoot.
    auto mix = [start, end](double s) {
        // Channels are rounded, not truncated: from 10 to 20 at 0.25 gives 12.5, which becomes 13.
        auto channel = [s](int a, int b) { return static_cast<int>(std::round((b - a) * s + a)); };
        return QColor(channel(start.red(), end.red()), channel(start.green(), end.green()),
                      channel(start.blue(), end.blue()), channel(start.alpha(), end.alpha()));
    };
    std::vector<double> values;
    for (int32_t i = 0; i < anim.sample_count; ++i) {
        const double s = anim.samples[i];
        // NaN passes through clamp unchanged, and converting it to an integer channel would be
        // undefined, so it is mapped to the start colour.
        values.push_back(std::isnan(s) ? 0.0 : std::clamp(s, 0.0, 1.0));
    }
    start_curve(handle, key, values, 1.0, anim, [setter, mix](double s) { setter(mix(s)); });
}

// Cancels a waiting jump and a curve on this property. The property keeps the value last written;
// no end value follows.
void stop_property_animation(void* handle, const std::string& key) {
    Tables& t = tables();
    const Key k{handle, key};
    t.jumps.erase(k);
    auto it = t.storyboards.find(k);
    if (it == t.storyboards.end()) return;
    Running running = std::move(it->second);
    t.storyboards.erase(it);
    release(std::move(running));
}

// Runs the callable once on the application's thread path. There, a single-shot timer tied to the
// application object does it; other threads, or a call without an application, go through
// post_task_delayed. Exceptions end inside the wrapper, as Qt's event loop must not see them.
void call_after_delay(uint32_t delay_ms, std::function<void()> callable) {
    auto guarded = [callable = std::move(callable)] {
        try {
            callable();
        } catch (...) {}
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        // singleShot takes an int, so larger delays are cut to INT_MAX instead of turning
        // negative.
        QTimer::singleShot(static_cast<int>(std::min<uint32_t>(delay_ms, INT_MAX)), app, guarded);
        return;
    }
    post_task_delayed(delay_ms, guarded);
}

// True during a curve's delay as well; a waiting jump does not count.
bool animation_running(void* handle, const std::string& key) { return tables().storyboards.contains(Key{handle, key}); }

// The key frames as pairs of position in the pass and property value, or an empty list if no curve
// is held for the key.
std::vector<std::pair<double, double>> animation_key_values(void* handle, const std::string& key) {
    std::vector<std::pair<double, double>> out;
    auto it = tables().storyboards.find(Key{handle, key});
    if (it == tables().storyboards.end()) return out;
    for (const auto& frame : it->second.animation->keyValues()) out.emplace_back(frame.first, frame.second.toDouble());
    return out;
}

// 0 means no curve is held for the key, and -1 one that repeats forever.
int animation_loop_count(void* handle, const std::string& key) {
    auto it = tables().storyboards.find(Key{handle, key});
    return it == tables().storyboards.end() ? 0 : it->second.animation->loopCount();
}

// Drops everything kept under this handle, without end values. Entries left behind could later be
// taken for those of a new element that happens to get the same address.
void forget_animations(void* handle) {
    Tables& t = tables();
    for (auto it = t.storyboards.begin(); it != t.storyboards.end();) {
        if (it->first.first != handle) {
            ++it;
            continue;
        }
        Running running = std::move(it->second);
        it = t.storyboards.erase(it);
        release(std::move(running));
    }
    std::erase_if(t.generations, [handle](const auto& entry) { return entry.first.first == handle; });
    std::erase_if(t.jumps, [handle](const auto& entry) { return entry.first.first == handle; });
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_geometry(void* element, int32_t x, int32_t y, int32_t width, int32_t height) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        // Running curves are stopped first; their next tick would otherwise overwrite the values
        // set here.
        for (const char* key : kGeometryKeys) stop_property_animation(element, key);
        ElementState& state = ElementState::of(widget);
        state.left = x;
        state.top = y;
        state.width = width;
        state.height = height;
        state.apply_position();
        state.apply_size();
    });
}

extern "C" void vyr_xaml_set_geometry_animated(void* element, double x, double y, double width, double height,
                                               const VyrAnim* anim) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr || anim == nullptr) return;
        const ElementState& state = ElementState::of(widget);
        const double targets[] = {x, y, width, height};
        // Copied before any animation starts, because the setters write to this same state. A NaN
        // entry has no value to start from, so it takes its target and stays there instead of
        // sweeping in.
        double current[] = {state.left, state.top, state.width, state.height};
        for (int i = 0; i < 4; ++i)
            if (std::isnan(current[i])) current[i] = targets[i];
        for (int i = 0; i < 4; ++i)
            animate_double(element, kGeometryKeys[i], current[i], targets[i], *anim,
                           geometry_setter(element, static_cast<GeometryProperty>(i)));
    });
}

extern "C" void vyr_xaml_set_transform(void* element, double translate_x, double translate_y, double scale_x,
                                       double scale_y, double rotation, const VyrAnim* anim) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        const ElementState& state = ElementState::of(widget);
        const double targets[] = {translate_x, translate_y, scale_x, scale_y, rotation};
        // A copy for the same reason as in the geometry entry: the first write of each property
        // changes the state it is read from.
        const double current[] = {state.translate_x, state.translate_y, state.scale_x, state.scale_y, state.rotation};
        for (int i = 0; i < 5; ++i) {
            const auto which = static_cast<TransformProperty>(i);
            if (anim != nullptr) {
                animate_double(element, kTransformKeys[i], current[i], targets[i], *anim,
                               transform_setter(element, which));
            } else {
                // Without an animation request the running curve is stopped and the value written
                // directly through the same setter.
                stop_property_animation(element, kTransformKeys[i]);
                transform_setter(element, which)(targets[i]);
            }
        }
    });
}

extern "C" void vyr_xaml_set_opacity(void* element, double opacity, const VyrAnim* anim) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        if (anim != nullptr) {
            animate_double(element, "Opacity", ElementState::of(widget).opacity, opacity, *anim,
                           opacity_setter(element));
        } else {
            stop_property_animation(element, "Opacity");
            opacity_setter(element)(opacity);
        }
    });
}

// Runs the callbacks that are due, all with the same time in seconds since the clock was started.
// The tokens are copied first because callbacks may add or cancel requests while the loop runs.
static void fire_frames() {
    Tables& t = tables();
    const double seconds = static_cast<double>(t.clock.nsecsElapsed()) / 1e9;
    std::vector<uint64_t> tokens;
    for (const auto& entry : t.frames) tokens.push_back(entry.first);
    for (uint64_t token : tokens) {
        auto it = t.frames.find(token);
        // An earlier callback in this pass may have cancelled the token.
        if (it == t.frames.end()) continue;
        VyrFrameFn callback = it->second;
        // Erased before the call, so a callback can request its own token again for the next
        // frame.
        t.frames.erase(it);
        try {
            callback(token, seconds);
        } catch (...) {}
    }
}

// Registers a callback for the next tick. A token that is already waiting is left as it is, with
// its first callback.
extern "C" void vyr_xaml_request_frame(uint64_t token, VyrFrameFn callback) {
    entry_guard([&] {
        Tables& t = tables();
        if (callback == nullptr || QCoreApplication::instance() == nullptr || t.frames.contains(token)) return;
        if (t.frame_timer == nullptr) {
            t.clock.start();
            t.frame_timer = new QTimer(QCoreApplication::instance());
            t.frame_timer->setSingleShot(true);
            t.frame_timer->setInterval(16);
            QObject::connect(t.frame_timer, &QTimer::timeout, [] { fire_frames(); });
            // The timer dies with the application object; clearing the pointer makes a later
            // request create a new one instead of using a deleted timer.
            QObject::connect(t.frame_timer, &QObject::destroyed, [] { tables().frame_timer = nullptr; });
        }
        t.frames[token] = callback;
        // All waiting requests share one tick. The timer is restarted only if idle, so frequent
        // requests cannot keep pushing the tick back.
        if (!t.frame_timer->isActive()) t.frame_timer->start();
    });
}

// Cancelling an unknown or already delivered token does nothing. The timer keeps running and finds
// one callback fewer, or none.
extern "C" void vyr_xaml_cancel_frame(uint64_t token) {
    entry_guard([&] { tables().frames.erase(token); });
}
