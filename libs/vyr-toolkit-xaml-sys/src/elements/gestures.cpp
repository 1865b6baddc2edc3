// Gestures and pointer tracking: taps, double taps, long presses, pans, pinches,
// rotations, wheel scrolling, hover, press-and-hold and the raw pointer trace,
// recognised from Qt's mouse, wheel, touch and hover events on the element's
// widget. One hub per widget turns those events into pointer inputs and hands
// them to the recognisers attached to it, in the order they were attached.

#include "elements/gestures.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "elements/elements.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {

namespace {

// These bits are combined in VyrGestures::manipulation_mode. Manipulation::frame tests only the
// rotate and scale bits; translation is measured whatever the mode says, and an axis lock is
// enforced by PanRecogniser through drag_mode.
constexpr int32_t kManipulationTranslateX = 0x1, kManipulationTranslateY = 0x2, kManipulationRotate = 0x10,
                  kManipulationScale = 0x20;
constexpr uint32_t kLongPressMs = 500;
// Deviations up to these limits count as no change. They are tight: a spread that grows from 100
// to 100.02 pixels gives a scale of 1.0002 and already counts as scaling.
constexpr double kScaleEpsilon = 0.0001, kRotationEpsilonDegrees = 0.001;
// Wheel deltas are converted at 40 pixels per 120 units, so a high-resolution wheel that sends 60
// units scrolls 20 pixels.
constexpr double kWheelNotch = 120.0, kWheelPixelsPerNotch = 40.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// State is keyed by handle and shared with the recognisers, which hold their own shared_ptr.
// Erasing an entry therefore does not pull the state from under a recogniser that is still
// attached; it only makes the next gesture_state_of call start with fresh state.
std::map<void*, std::shared_ptr<VyrGestures>>& gesture_table() {
    static std::map<void*, std::shared_ptr<VyrGestures>> table;
    return table;
}

VyrTraceFn& trace_callback() {
    static VyrTraceFn callback = nullptr;
    return callback;
}

// A destroyed handle's address may be reused by a new element: nothing of the old one stays.
void forget_gestures(void* handle) { gesture_table().erase(handle); }
// The comma expression runs add_forget_hook while this source's globals are initialised; the
// constant itself carries no information.
const bool forget_registered = (add_forget_hook(&forget_gestures), true);

double drag_distance() { return QApplication::startDragDistance(); }

// With either policy the element has a context menu of its own, and the long-press timer gives way
// to it.
bool has_context_flyout(const QWidget* element) {
    return element->contextMenuPolicy() == Qt::CustomContextMenu ||
           element->contextMenuPolicy() == Qt::ActionsContextMenu;
}

// ---------------------------------------------------------------- recognisers

class Recogniser {
public:
    Recogniser(QWidget* element, std::shared_ptr<VyrGestures> gestures, uint64_t token, VyrGestureFn callback)
        : element_(element), gestures_(std::move(gestures)), token_(token), callback_(callback) {}
    virtual ~Recogniser() = default;
    // Answers whether the input was handled (only wheels ask).
    virtual bool on(const PointerInput& input) = 0;
    // Whether it follows presses: then the element takes them, with their moves and release.
    virtual bool follows_presses() const { return true; }
    // Whether it also sees the mouse input that a descendant (a button, a field)
    // takes for itself.
    virtual bool sees_handled_input() const { return false; }

protected:
    // The meaning of a to d depends on the phase: a and b are the position in the element, while c
    // and d carry a velocity, a translation, a scale, an angle or a scroll amount. A null callback
    // makes the report a no-op.
    void report(int32_t phase, double a, double b, double c = 0, double d = 0) {
        if (callback_ != nullptr) callback_(token_, phase, a, b, c, d);
    }
    QWidget* element_;
    // Recognisers attached for the same handle share this state. That is how a long press can
    // suppress the tap its release would cause, and how a pinch's mode bit reaches the pan.
    std::shared_ptr<VyrGestures> gestures_;
    uint64_t token_;
    VyrGestureFn callback_;
};

// Tapped and DoubleTapped, shared by the tap and the double-tap kinds.
class TapRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    bool on(const PointerInput& in) override {
        using K = PointerInput::Kind;
        switch (in.kind) {
            case K::Down:
                // A press with another button leaves a tap in progress untouched, because nothing
                // is written before this check.
                if (!is_primary_press(in)) return false;
                down_ = true;
                id_ = in.id;
                origin_ = in.pos;
                // Qt delivers the second press of a mouse double click as a double-click event in
                // place of a press. The flag is kept until the release, which is where the tap is
                // decided.
                double_ = in.double_click;
                return false;
            case K::Move:
                // Once the pointer has strayed, coming back does not restore the tap. The distance
                // is the sum of both axes: with a drag distance of 10, a move of (6, 5) counts 11
                // and ends it.
                if (down_ && in.id == id_ && (in.pos - origin_).manhattanLength() > drag_distance()) down_ = false;
                return false;
            case K::Up:
                if (!down_ || in.id != id_) return false;
                down_ = false;
                if (is_double(in)) double_tapped(in.pos);
                else tapped(in.pos);
                return false;
            case K::Cancel:
                if (in.id == id_) down_ = false;
                return false;
            default: return false;
        }
    }

private:
    // The mouse says so itself; touch and pen taps are paired by time and distance.
    bool is_double(const PointerInput& in) {
        // This has side effects for touch and pen, so it must run exactly once per completed tap,
        // as the release case does.
        if (in.device == kDeviceMouse) return double_;
        bool paired = since_last_.isValid() && since_last_.elapsed() <= QApplication::doubleClickInterval() &&
                      (in.pos - last_tap_).manhattanLength() <= drag_distance();
        if (paired) {
            // Clearing the clock stops a third tap from pairing with the second. With an interval
            // of 400 ms, taps at 0, 200 and 350 ms give a single, a double, and then a new single
            // that may start another pair.
            since_last_.invalidate();
        } else {
            since_last_.start();
            last_tap_ = in.pos;
        }
        return paired;
    }

    void tapped(QPointF at) {
        VyrGestures& g = *gestures_;
        // The release that follows a reported long press arrives here as an ordinary tap. The flag
        // swallows that one tap and is used up by it.
        if (g.suppress_next_tap) {
            g.suppress_next_tap = false;
            return;
        }
        if (!g.tap_enabled) return;
        // Without a double tap to wait for, the tap is reported at once, free of the double-click
        // delay.
        if (!g.double_tap_enabled) {
            report(VYR_GESTURE_PHASE_TAP, at.x(), at.y());
            return;
        }
        // A single tap waits until no second tap can follow.
        uint32_t generation = ++g.tap_generation;
        // The pending call may outlive the element and this recogniser. It holds the state weakly
        // and copies the token and callback, so it never touches the recogniser, and it stays
        // silent once the state is gone.
        std::weak_ptr<VyrGestures> weak = gestures_;
        call_after_delay(static_cast<uint32_t>(QApplication::doubleClickInterval()),
                         [weak, generation, at, token = token_, callback = callback_] {
                             auto alive = weak.lock();
                             if (alive && alive->tap_generation == generation && callback != nullptr)
                                 callback(token, VYR_GESTURE_PHASE_TAP, at.x(), at.y(), 0, 0);
                         });
    }

    void double_tapped(QPointF at) {
        VyrGestures& g = *gestures_;
        // Raising the generation drops the single tap still waiting from the first release. If
        // that tap took generation 1, the counter is now 2 and its delayed call finds a mismatch.
        ++g.tap_generation;
        // With only the tap enabled, the second tap of a pair counts as one more tap, so quick
        // tapping loses none.
        if (g.double_tap_enabled) report(VYR_GESTURE_PHASE_DOUBLE_TAP, at.x(), at.y());
        else if (g.tap_enabled) report(VYR_GESTURE_PHASE_TAP, at.x(), at.y());
    }

    bool down_ = false, double_ = false;
    uint32_t id_ = 0;
    QPointF origin_, last_tap_;
    QElapsedTimer since_last_;
};

// Each primary press starts a timer, and the press is reported when the timer runs out with the
// pointer still down and close to where it started. Moving away, releasing or cancelling makes the
// timer stale; the timer itself is not stopped.
class LongPressRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    // A press that starts on a button or field inside the element counts as well, although that
    // child takes the event.
    bool sees_handled_input() const override { return true; }
    bool on(const PointerInput& in) override {
        using K = PointerInput::Kind;
        VyrGestures& g = *gestures_;
        switch (in.kind) {
            case K::Down: {
                // A long press whose release produced no tap leaves the flag set. Clearing it at
                // the next press keeps it from swallowing an unrelated tap.
                g.suppress_next_tap = false;
                if (!is_primary_press(in)) return false;
                g.mouse_long_press_armed = true;
                g.long_press_x = static_cast<float>(in.pos.x());
                g.long_press_y = static_cast<float>(in.pos.y());
                // Each press gets its own number, so a timer left from an earlier press cannot
                // fire for a later one even though the armed flag is set again.
                uint32_t generation = ++g.long_press_generation;
                std::weak_ptr<VyrGestures> weak = gestures_;
                QPointer<QWidget> element = element_;
                call_after_delay(kLongPressMs, [weak, element, generation, token = token_, callback = callback_] {
                    auto alive = weak.lock();
                    // These conditions are tested when the timer fires, not when it is set, so a
                    // context menu policy added during the press still prevents the report.
                    if (!alive || element.isNull() || alive->long_press_generation != generation ||
                        !alive->mouse_long_press_armed || has_context_flyout(element))
                        return;
                    // Set before the callback runs, so the release is suppressed whatever the
                    // callback does, and also when there is no callback. The locked pointer keeps
                    // the state alive for the rest of this call.
                    alive->suppress_next_tap = true;
                    if (callback != nullptr)
                        callback(token, VYR_GESTURE_PHASE_LONG_PRESS, alive->long_press_x, alive->long_press_y, 0, 0);
                });
                return false;
            }
            case K::Move:
                // Each axis is tested alone, which is more lenient than the tap's summed distance.
                // With a drag distance of 10, a move of (8, 8) ends the tap but keeps the long
                // press armed.
                if (g.mouse_long_press_armed && (std::abs(in.pos.x() - g.long_press_x) > drag_distance() ||
                                                 std::abs(in.pos.y() - g.long_press_y) > drag_distance()))
                    disarm();
                return false;
            case K::Up:
            case K::Cancel: disarm(); return false;
            default: return false;
        }
    }

private:
    void disarm() {
        gestures_->mouse_long_press_armed = false;
        ++gestures_->long_press_generation;
    }
};

// One manipulation: the contacts of primary presses, their centroid, spread and
// angle, cumulative since the first contact.
class Manipulation {
public:
    // Values are totals since the first contact went down, not steps between events. The defaults
    // describe a manipulation that has not changed anything yet.
    struct Frame {
        QPointF pos, translation;
        double scale = 1, rotation = 0;  // degrees
    };
    // Started comes with the first frame past the threshold, so its caller must handle that frame
    // as a change too. Completed follows only a manipulation that had started; a plain press and
    // release gives None throughout.
    enum class Step { None, Started, Delta, Completed };

    // Feeds one input and tells the caller what it amounts to. The caller should read out only
    // when the answer is not None, since several paths leave it unset.
    Step feed(const PointerInput& in, int32_t mode, Frame& out) {
        using K = PointerInput::Kind;
        switch (in.kind) {
            case K::Down: {
                if (!is_primary_press(in)) return Step::None;
                Frame reached;
                // The first contact begins a new manipulation: reached stays at its defaults, and
                // old samples are dropped so that an earlier movement cannot add to this one's
                // release velocity.
                if (contacts_.empty()) {
                    started_ = false;
                    start_ = in.pos;
                    samples_.clear();
                } else {
                    // Taken before the new contact is stored. Afterwards the centroid would
                    // already include it, and its arrival would look like a sudden translation.
                    reached = frame(mode);
                }
                contacts_[in.id] = in.pos;
                rebase(reached);
                return Step::None;
            }
            case K::Move: {
                auto it = contacts_.find(in.id);
                if (it == contacts_.end()) return Step::None;
                it->second = in.pos;
                // A touch event moves several contacts one input at a time. Measuring only after
                // the last one avoids a false change of spread or angle when just one finger of a
                // pair has been updated.
                if (!in.frame_end) return Step::None;
                out = frame(mode);
                // Sampled before the threshold test, so movement that has not yet started the
                // manipulation still counts towards the release velocity.
                sample(out.pos);
                if (!started_) {
                    // Translation must exceed the platform's drag distance, while a change of
                    // scale or rotation starts the manipulation almost at once. With a drag
                    // distance of 10, a move of (6, 8) has length 10 and does not start it yet.
                    bool moved = std::hypot(out.translation.x(), out.translation.y()) > drag_distance() ||
                                 std::abs(out.scale - 1.0) > kScaleEpsilon ||
                                 std::abs(out.rotation) > kRotationEpsilonDegrees;
                    if (!moved) return Step::None;
                    started_ = true;
                    return Step::Started;
                }
                return Step::Delta;
            }
            case K::Up:
            case K::Cancel:
            case K::Unloaded: {
                // An unload names no contact and ends all of them. A release or cancel counts only
                // for a contact whose primary press was seen here.
                if (in.kind == K::Unloaded ? contacts_.empty() : !contacts_.contains(in.id)) return Step::None;
                // The frame must be measured before the contact is erased: the centroid of an
                // empty set would divide by zero.
                out = frame(mode);
                if (in.kind == K::Unloaded) contacts_.clear();
                else contacts_.erase(in.id);
                if (!contacts_.empty()) {
                    // The remaining contacts carry on from what was reached. With contacts at x 0
                    // and 100, lifting the second moves the centroid from 50 to 0; the origin
                    // moves with it, so the translation does not jump.
                    rebase(out);
                    return Step::None;
                }
                // A lost contact ends the manipulation without a fling.
                cancelled_ = in.kind != K::Up;
                velocity_ = cancelled_ ? QPointF() : velocity();
                // Reset here so that the flag describes only the manipulation that just ended.
                // Lifting one finger of several does not get this far; only the last contact
                // completes it.
                bool was_started = std::exchange(started_, false);
                return was_started ? Step::Completed : Step::None;
            }
            default: return Step::None;
        }
    }
    // Where the manipulation's first contact went down.
    QPointF start() const { return start_; }
    // Meaningful only after the last contact has gone, like cancelled(). The velocity is in pixels
    // per second and zero when the contact was lost rather than released.
    QPointF release_velocity() const { return velocity_; }
    bool cancelled() const { return cancelled_; }

private:
    // Needs at least one contact. Its callers ensure this: frame and rebase run only while
    // contacts_ is not empty.
    QPointF centroid() const {
        QPointF sum;
        for (const auto& [id, p] : contacts_) sum += p;
        return sum / static_cast<double>(contacts_.size());
    }
    // The distance between the two contacts with the lowest ids; further contacts affect only the
    // centroid. The pair can change only when a contact comes or goes, and rebase then measures
    // the origin anew.
    double spread() const {
        if (contacts_.size() < 2) return 0;
        auto a = contacts_.begin()->second, b = std::next(contacts_.begin())->second;
        return std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    double angle() const {
        if (contacts_.size() < 2) return 0;
        auto a = contacts_.begin()->second, b = std::next(contacts_.begin())->second;
        return std::atan2(b.y() - a.y(), b.x() - a.x()) / kRadiansPerDegree;
    }
    // Adds the change since the last rebase to what was reached before it: translation and
    // rotation add up, scale multiplies. With a reached scale of 1.5 and a spread that has gone
    // from 100 to 120, the result is 1.8.
    Frame frame(int32_t mode) const {
        Frame f;
        f.pos = centroid();
        f.translation = base_.translation + (f.pos - origin_);
        f.scale = base_.scale;
        f.rotation = base_.rotation;
        if (contacts_.size() >= 2) {
            // Two contacts at the same point have no spread to compare with, so the scale stays as
            // it was. Without the mode bit, scale also stays at 1, which lets a pan-only element
            // be dragged with two fingers.
            if ((mode & kManipulationScale) != 0 && origin_spread_ > 0) f.scale *= spread() / origin_spread_;
            if ((mode & kManipulationRotate) != 0) f.rotation += angle() - origin_angle_;
        }
        return f;
    }
    // A contact came or went: what was reached so far stays, the rest is measured anew.
    void rebase(const Frame& reached) {
        base_ = reached;
        origin_ = centroid();
        origin_spread_ = spread();
        origin_angle_ = angle();
    }
    // Keeps about the last 100 ms of movement, but at least two samples. With samples at 0, 40, 90
    // and 120 ms, the one at 0 is dropped and the span becomes 80 ms.
    void sample(QPointF pos) {
        if (!clock_.isValid()) clock_.start();
        samples_.push_back({clock_.elapsed(), pos});
        while (samples_.size() > 2 && samples_.back().first - samples_.front().first > 100) samples_.pop_front();
    }
    // Pixels per second over the last tenth of a second of movement.
    QPointF velocity() const {
        // A pointer that rested for more than 100 ms before its release gives no fling. Testing
        // the sample count first also ensures the clock has been started before it is read.
        if (samples_.size() < 2 || clock_.elapsed() - samples_.back().first > 100) return {};
        double dt = static_cast<double>(samples_.back().first - samples_.front().first) / 1000.0;
        // Samples taken within the same millisecond have no measurable duration, and dividing by
        // it would fail. Otherwise 30 pixels over 60 ms give 500 pixels per second.
        if (dt <= 0) return {};
        return (samples_.back().second - samples_.front().second) / dt;
    }

    std::map<uint32_t, QPointF> contacts_;
    bool started_ = false, cancelled_ = false;
    Frame base_;
    QPointF origin_, start_, velocity_;
    double origin_spread_ = 0, origin_angle_ = 0;
    QElapsedTimer clock_;
    std::deque<std::pair<qint64, QPointF>> samples_;
};

// Reports a drag as began, moved, an optional velocity and ended. A free pan begins as soon as the
// manipulation starts; a locked pan waits in delta until the direction is known and may decline
// the whole manipulation.
class PanRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    bool on(const PointerInput& in) override {
        Manipulation::Frame f;
        switch (manipulation_.feed(in, gestures_->manipulation_mode, f)) {
            case Manipulation::Step::Started: {
                done_ = began_ = false;
                QPointF start = manipulation_.start();
                if (gestures_->drag_mode == VYR_DRAG_FREE) {
                    began_ = true;
                    // The beginning is reported where the contact went down, not where the
                    // threshold was crossed. The delta that follows at once then carries the
                    // distance covered so far.
                    report(VYR_GESTURE_PHASE_PAN_BEGAN, start.x(), start.y());
                }
                delta(f);
                break;
            }
            case Manipulation::Step::Delta: delta(f); break;
            case Manipulation::Step::Completed: {
                // Nothing to finish when the pan never began, or when delta has already ended it
                // or given it up.
                if (done_ || !began_) break;
                QPointF v = manipulation_.release_velocity();
                // The velocity precedes the end, so a receiver has it when deciding about a fling.
                // A cancelled pan reports only its end.
                if (!manipulation_.cancelled())
                    report(VYR_GESTURE_PHASE_PAN_VELOCITY, f.pos.x(), f.pos.y(), v.x(), v.y());
                report(VYR_GESTURE_PHASE_PAN_ENDED, f.pos.x(), f.pos.y(), f.translation.x(), f.translation.y());
                break;
            }
            case Manipulation::Step::None: break;
        }
        return false;
    }

private:
    void delta(const Manipulation::Frame& f) {
        if (done_) return;
        double ax = std::abs(f.translation.x()), ay = std::abs(f.translation.y());
        if (!began_) {
            // A change of scale or rotation can start the manipulation without any translation.
            // There is no direction to judge yet, so the decision is left to the next frame.
            if (f.translation.isNull()) return;
            // A locked pan begins only along its axis; otherwise this manipulation is not its.
            bool begins = gestures_->drag_mode == VYR_DRAG_HORIZONTAL ? ax >= ay : ay >= ax;
            // In horizontal mode a first translation of (12, 5) begins the pan, while (5, 12)
            // gives it up until every contact is lifted. Equal distances begin on either axis.
            if (!begins) {
                done_ = true;
                return;
            }
            began_ = true;
            QPointF start = manipulation_.start();
            report(VYR_GESTURE_PHASE_PAN_BEGAN, start.x(), start.y());
        }
        int32_t phase = VYR_GESTURE_PHASE_PAN_MOVED;
        // Once the contacts also scale or rotate, the gesture is no longer a pan and ends here;
        // done_ keeps the completion from reporting a second end. This needs the scale or rotate
        // mode bit, which pinch and rotate recognisers add to the same handle.
        if (std::abs(f.scale - 1.0) > kScaleEpsilon || std::abs(f.rotation) > kRotationEpsilonDegrees) {
            done_ = true;
            phase = VYR_GESTURE_PHASE_PAN_ENDED;
        }
        report(phase, f.pos.x(), f.pos.y(), f.translation.x(), f.translation.y());
    }

    Manipulation manipulation_;
    bool done_ = false, began_ = false;
};

// A two-finger change that begins once its measure leaves rest: scale for a
// pinch, rotation for a rotate.
struct TwoFingerMeasure {
    // Holds what differs between pinch and rotate, so that one recogniser serves both.
    int32_t began, changed, ended;  // the phases it reports
    double began_value;             // the c of the began phase
    bool (*at_rest)(const Manipulation::Frame&);
    double (*value)(const Manipulation::Frame&);
};

constexpr TwoFingerMeasure kPinch{VYR_GESTURE_PHASE_PINCH_BEGAN,
                                  VYR_GESTURE_PHASE_PINCH_CHANGED,
                                  VYR_GESTURE_PHASE_PINCH_ENDED,
                                  1.0,
                                  [](const Manipulation::Frame& f) { return std::abs(f.scale - 1.0) <= kScaleEpsilon; },
                                  [](const Manipulation::Frame& f) { return f.scale; }};
// Frames hold degrees but callers receive radians: a quarter turn of 90 is reported as about
// 1.571. The resting limit is still compared in degrees.
constexpr TwoFingerMeasure kRotate{
    VYR_GESTURE_PHASE_ROTATE_BEGAN,
    VYR_GESTURE_PHASE_ROTATE_CHANGED,
    VYR_GESTURE_PHASE_ROTATE_ENDED,
    0.0,
    [](const Manipulation::Frame& f) { return std::abs(f.rotation) <= kRotationEpsilonDegrees; },
    [](const Manipulation::Frame& f) { return f.rotation * kRadiansPerDegree; }};

// Runs its own manipulation and stays silent until the measured value leaves rest, so a two-finger
// drag alone reports nothing. From then on each frame is reported, including those that return to
// the starting value.
class TwoFingerRecogniser final : public Recogniser {
public:
    TwoFingerRecogniser(QWidget* element, std::shared_ptr<VyrGestures> gestures, uint64_t token, VyrGestureFn callback,
                        TwoFingerMeasure measure)
        : Recogniser(element, std::move(gestures), token, callback), measure_(measure) {}
    bool on(const PointerInput& in) override {
        // Ctrl and the wheel zoom like a pinch, one notch at a time.
        if (in.kind == PointerInput::Kind::Wheel) {
            // The began phase tells a pinch from a rotate here. A wheel without Ctrl is declined
            // and left to the wheel recogniser.
            if (measure_.began != kPinch.began || !in.ctrl) return false;
            // The factor applies to this notch alone and is not cumulative, and it comes without a
            // began or ended phase. 120 units give about 1.105 and -120 about 0.905, so one notch
            // each way cancels out.
            report(kPinch.changed, in.pos.x(), in.pos.y(), std::exp(in.wheel.y() / 1200.0));
            return true;
        }
        Manipulation::Frame f;
        switch (manipulation_.feed(in, gestures_->manipulation_mode, f)) {
            // The flag is this recogniser's own: it tells whether the measure has left rest, which
            // may happen well after the manipulation itself has started.
            case Manipulation::Step::Started: started_ = false; [[fallthrough]];
            case Manipulation::Step::Delta:
                if (!started_) {
                    if (measure_.at_rest(f)) break;
                    started_ = true;
                    report(measure_.began, f.pos.x(), f.pos.y(), measure_.began_value);
                }
                report(measure_.changed, f.pos.x(), f.pos.y(), measure_.value(f));
                break;
            case Manipulation::Step::Completed:
                // An end is reported only after a beginning, and the flag is cleared for the next
                // manipulation. A cancelled gesture ends the same way, so the receiver is not left
                // waiting.
                if (std::exchange(started_, false)) report(measure_.ended, f.pos.x(), f.pos.y(), measure_.value(f));
                break;
            case Manipulation::Step::None: break;
        }
        return false;
    }

private:
    TwoFingerMeasure measure_;
    Manipulation manipulation_;
    bool started_ = false;
};

class WheelRecogniser final : public Recogniser {
public:
    // An element that only scrolls does not consume presses, so they go on to whatever else
    // handles them.
    bool follows_presses() const override { return false; }
    WheelRecogniser(QWidget* element, std::shared_ptr<VyrGestures> gestures, uint64_t token, VyrGestureFn callback,
                    bool vertical)
        : Recogniser(element, std::move(gestures), token, callback), vertical_(vertical) {}
    bool on(const PointerInput& in) override {
        // With Ctrl held the wheel means zoom and belongs to the pinch recogniser.
        if (in.kind != PointerInput::Kind::Wheel || in.ctrl) return false;
        // Only a purely sideways delta counts as horizontal. When both axes are set, the vertical
        // one decides and the other is ignored.
        bool horizontal = in.wheel.x() != 0 && in.wheel.y() == 0;
        double s = (horizontal ? in.wheel.x() : in.wheel.y()) / kWheelNotch * kWheelPixelsPerNotch;
        // c is the horizontal amount and d the vertical one. A sideways delta of 120 gives c =
        // -40, while Shift with a vertical delta of 120 gives c = 40. A recogniser for horizontal
        // wheels declines a plain vertical wheel, so the event can go on to a parent that scrolls.
        double c = 0, d = 0;
        if (horizontal) c = -s;
        else if (in.shift) c = s;
        else if (vertical_) d = s;
        else return false;
        report(VYR_GESTURE_PHASE_WHEEL, in.pos.x(), in.pos.y(), c, d);
        return true;
    }

private:
    bool vertical_;
};

class HoverRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    bool follows_presses() const override { return false; }
    bool on(const PointerInput& in) override {
        using K = PointerInput::Kind;
        if (in.device == kDeviceTouch) return false;
        switch (in.kind) {
            case K::Enter:
                last_ = in.pos;
                report(VYR_GESTURE_PHASE_HOVER_ENTERED, last_.x(), last_.y());
                break;
            case K::Hover:
            // Moves with a button held are reported as well, so hovering continues through a drag.
            case K::Move:
                last_ = in.pos;
                report(VYR_GESTURE_PHASE_HOVER_MOVED, last_.x(), last_.y());
                break;
            // A leave carries no position, so the last known one is reported.
            case K::Leave: report(VYR_GESTURE_PHASE_HOVER_EXITED, last_.x(), last_.y()); break;
            default: break;
        }
        return false;
    }

private:
    QPointF last_;
};

// Reports the start and end of a press-and-hold, following one pointer at a time. The press also
// ends when the pointer leaves the element's slop area, and coming back does not resume it.
class PressRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    bool sees_handled_input() const override { return true; }
    bool on(const PointerInput& in) override {
        using K = PointerInput::Kind;
        VyrGestures& g = *gestures_;
        switch (in.kind) {
            case K::Down:
                // A second finger is ignored while a press is active, so beginnings and ends stay
                // paired.
                if (g.press_active || !is_primary_press(in)) return false;
                g.press_active = true;
                g.press_pointer = in.id;
                store(in.pos);
                report(VYR_GESTURE_PHASE_PRESS_BEGAN, g.press_x, g.press_y);
                return false;
            case K::Move:
                if (!g.press_active || in.id != g.press_pointer) return false;
                // The position outside the bounds is not stored; the end is reported at the last
                // position within them.
                if (!slop_bounds(element_, g).contains(in.pos)) end();
                else store(in.pos);
                return false;
            case K::Up:
            case K::Cancel:
            case K::Leave:
                // A leave names no pointer and so ends whichever press is active, while a release
                // or cancel must match the pointer that began it.
                if (g.press_active && (in.kind == K::Leave || in.id == g.press_pointer)) end();
                return false;
            case K::Unloaded:
                if (g.press_active) end();
                return false;
            default: return false;
        }
    }

private:
    void store(QPointF p) {
        gestures_->press_x = static_cast<float>(p.x());
        gestures_->press_y = static_cast<float>(p.y());
    }
    void end() {
        // Cleared before reporting, so that an input arriving during the callback cannot end the
        // same press twice.
        gestures_->press_active = false;
        report(VYR_GESTURE_PHASE_PRESS_ENDED, gestures_->press_x, gestures_->press_y);
    }
};

// The phase of a pointer in the trace text.
enum TracePhase : int32_t { kTraceDown = 0, kTraceMoved = 1, kTraceUnchanged = 2, kTraceUp = 3, kTraceCancelled = 4 };

// Writes one record per known pointer as id, phase, x, y, pressure and device, separated by
// semicolons, then prepares the records for the next frame. A mouse press at (12, 8.5) starts with
// 0,0,12.000,8.500,1.0000 and is followed by the device number.
void send_pointer_trace(uint64_t token, VyrGestures& g) {
    std::string text;
    for (const auto& [id, r] : g.trace_pointers) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%u,%d,%.3f,%.3f,%.4f,%d;", id, r.phase, r.x, r.y, r.pressure, r.device);
        text += buffer;
    }
    if (!text.empty()) text.pop_back();
    // A lifted or cancelled pointer has now been written once and goes. The others become
    // unchanged, so the next text still lists a resting finger beside a moving one. This is done
    // before the callback and also when no callback is set, so the records do not pile up.
    for (auto it = g.trace_pointers.begin(); it != g.trace_pointers.end();) {
        if (it->second.phase == kTraceUp || it->second.phase == kTraceCancelled) {
            it = g.trace_pointers.erase(it);
        } else {
            it->second.phase = kTraceUnchanged;
            ++it;
        }
    }
    if (trace_callback() != nullptr && !text.empty()) trace_callback()(token, text.c_str());
}

// Keeps a record per pointer and sends all of them once per frame. The text goes to the global
// trace callback with the stored trace token, not through the gesture callback.
class TraceRecogniser final : public Recogniser {
public:
    using Recogniser::Recogniser;
    bool sees_handled_input() const override { return true; }
    bool on(const PointerInput& in) override {
        using K = PointerInput::Kind;
        VyrGestures& g = *gestures_;
        TracePhase phase;
        switch (in.kind) {
            case K::Down:
                if (!is_primary_press(in)) return false;
                phase = kTraceDown;
                break;
            case K::Move: phase = kTraceMoved; break;
            case K::Up: phase = kTraceUp; break;
            case K::Cancel: phase = kTraceCancelled; break;
            default: return false;
        }
        // Movement and release count only for a pointer whose primary press was recorded, so a
        // drag with just the right button leaves no trace.
        if (phase != kTraceDown && !g.trace_pointers.contains(in.id)) return false;
        TraceRecord r;
        r.x = in.pos.x();
        r.y = in.pos.y();
        r.device = in.device;
        // A mouse has no pressure reading, so it is given full pressure.
        r.pressure = in.device == kDeviceMouse ? 1.0 : in.pressure;
        r.phase = phase;
        g.trace_pointers[in.id] = r;
        if (in.frame_end) send_pointer_trace(g.trace_token, g);
        return false;
    }
};

// ---------------------------------------------------------------- the hub

class GestureHub;

// Mouse input that a descendant of an element takes for itself never reaches the
// element: this application-wide filter hands it to the recognisers that see it.
class HandledInputWatch final : public QObject {
public:
    static HandledInputWatch& get() {
        static auto* watch = [] {
            // Created when the first recogniser asks for handled input, which requires the
            // application object to exist. It is never deleted, so hubs can still remove
            // themselves from it however late they are destroyed.
            auto* created = new HandledInputWatch();
            qApp->installEventFilter(created);
            return created;
        }();
        return *watch;
    }
    void add(QWidget* element, GestureHub* hub) { hubs_[element] = hub; }
    void remove(QWidget* element) { hubs_.erase(element); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pointers are not owned. A hub adds itself with its first recogniser that sees handled
    // input and removes itself in its destructor.
    std::map<QWidget*, GestureHub*> hubs_;
};

// Owned by the element as its child object, and owner of the recognisers, so all of them go with
// the element. It also remembers which pointers are down, in order to end them when Qt stops
// delivering their events.
class GestureHub final : public QObject {
public:
    explicit GestureHub(QWidget* element) : QObject(element), element_(element) {
        setObjectName("vyr_gestures");
        element->installEventFilter(this);
    }
    static GestureHub& of(QWidget* element) {
        // The hub is found again by its object name. Only direct children are searched, otherwise
        // the hub of a nested element could be taken for this one's.
        if (auto* hub = element->findChild<GestureHub*>("vyr_gestures", Qt::FindDirectChildrenOnly)) return *hub;
        return *new GestureHub(element);
    }
    ~GestureHub() override {
        // Qt deletes child objects after the widget part of the element has been destroyed, so
        // element_ serves only as a lookup key here and must not be dereferenced.
        if (sees_handled_) HandledInputWatch::get().remove(element_);
    }
    void add(std::unique_ptr<Recogniser> recogniser) {
        takes_presses_ = takes_presses_ || recogniser->follows_presses();
        if (recogniser->sees_handled_input() && !std::exchange(sees_handled_, true))
            HandledInputWatch::get().add(element_, this);
        recognisers_.push_back(std::move(recogniser));
    }
    // A mouse event on a descendant, before the descendant handles it.
    void from_descendant(const QMouseEvent& e) {
        // An event that a descendant ignores is delivered to its parent in turn, and the watch
        // sees it each time. Only the first sighting is passed on.
        if (seen(e)) return;
        // Recorded before dispatching, because a report may destroy this hub. own_mouse later
        // reads it to leave out the recognisers served here.
        last_from_descendant_ = {e.type(), e.globalPosition(), e.buttons(), true};
        PointerInput in = mouse_input(e, kind_of(e));
        // The event's own position is relative to the descendant, whereas recognisers expect
        // coordinates of the element.
        in.pos = element_->mapFromGlobal(e.globalPosition());
        note_down(e, in);
        dispatch(in, Audience::SeeingHandled);
    }
    // Touch contacts come as touch events, not as mouse events made from them.
    void accept_touch() { element_->setAttribute(Qt::WA_AcceptTouchEvents, true); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != element_ || recognisers_.empty()) return false;
        try {
            return filter(event);
        } catch (...) {
            return false;  // a failing recogniser ends this event's handling only
        }
    }

private:
    enum class Audience : uint8_t { All, SeeingHandled, NotSeeingHandled };

    bool dispatch(const PointerInput& in, Audience audience = Audience::All) {
        bool handled = false;
        // A recogniser may attach another while it reports; those see the next input.
        // A report may also end the element, and this hub with it.
        QPointer<GestureHub> alive(this);
        for (std::size_t i = 0, n = recognisers_.size(); i < n && !alive.isNull(); ++i) {
            Recogniser& r = *recognisers_[i];
            if (audience != Audience::All && r.sees_handled_input() != (audience == Audience::SeeingHandled)) continue;
            // The recogniser is called before the earlier result is looked at, so each one sees
            // the input even when a previous one has handled it.
            handled = r.on(in) || handled;
        }
        return handled;
    }

    struct SeenEvent {
        QEvent::Type type = QEvent::None;
        QPointF global;
        Qt::MouseButtons buttons;
        bool valid = false;
    };
    // Whether the event was already handed over from a descendant, on its way up.
    bool seen(const QMouseEvent& e) const {
        const SeenEvent& s = last_from_descendant_;
        // Compares the global position because the local one changes with each widget the event
        // climbs through.
        return s.valid && s.type == e.type() && s.global == e.globalPosition() && s.buttons == e.buttons();
    }
    static PointerInput::Kind kind_of(const QMouseEvent& e) {
        switch (e.type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: return PointerInput::Kind::Down;
            case QEvent::MouseButtonRelease: return PointerInput::Kind::Up;
            default: return e.buttons() == Qt::NoButton ? PointerInput::Kind::Hover : PointerInput::Kind::Move;
        }
    }
    void note_down(const QMouseEvent& e, PointerInput& in) {
        in.double_click = e.type() == QEvent::MouseButtonDblClick;
        // down_ holds the pointers that cancel_all has to end, so only the primary press enters it
        // and only the left button's release takes the mouse out.
        if (in.kind == PointerInput::Kind::Down && in.primary) down_.insert(in.id);
        if (in.kind == PointerInput::Kind::Up && e.button() == Qt::LeftButton) down_.erase(in.id);
    }
    // The element's own mouse event: every recogniser, less those that had it from a descendant.
    bool own_mouse(const QMouseEvent& e) {
        PointerInput in = mouse_input(e, kind_of(e));
        Audience audience = seen(e) ? Audience::NotSeeingHandled : Audience::All;
        // The record is spent once the event reaches the element. Otherwise a later press at the
        // same spot with the same buttons would be taken for the one already handed over.
        last_from_descendant_.valid = false;
        // Releasing another button while the left one is held must not end the gesture in
        // progress.
        if (in.kind == PointerInput::Kind::Up && e.button() != Qt::LeftButton) return false;
        note_down(e, in);
        dispatch(in, audience);
        // Tells whether the event is one of those a gesture follows: the left press and its
        // release. Other presses stay available to the widget and its parents.
        return in.kind == PointerInput::Kind::Down ? in.primary : in.kind == PointerInput::Kind::Up;
    }

    PointerInput mouse_input(const QMouseEvent& e, PointerInput::Kind kind) {
        PointerInput in;
        in.kind = kind;
        in.device = e.source() == Qt::MouseEventNotSynthesized ? device_kind(e.pointingDevice()) : kDeviceTouch;
        in.id = 0;  // the mouse channel, also when it carries a touch, has one pointer
        in.pos = e.position();
        // For a press the button that just went down decides, so a right press while the left
        // button is held is not primary. For other events it is enough that the left button is
        // held.
        in.primary =
            kind == PointerInput::Kind::Down ? e.button() == Qt::LeftButton : (e.buttons() & Qt::LeftButton) != 0;
        in.shift = (e.modifiers() & Qt::ShiftModifier) != 0;
        in.ctrl = (e.modifiers() & Qt::ControlModifier) != 0;
        return in;
    }

    // Every pointer that is down ends as cancelled: nothing stays in progress when the pointer is lost.
    void cancel_all(bool unloaded) {
        // The set is emptied first, so that a report which triggers another cancel does not end
        // the same pointers again.
        std::set<uint32_t> down = std::exchange(down_, {});
        QPointer<GestureHub> alive(this);
        for (uint32_t id : down) {
            if (alive.isNull()) return;
            PointerInput in;
            in.kind = PointerInput::Kind::Cancel;
            in.id = id;
            in.device = id == 0 ? kDeviceMouse : kDeviceTouch;
            dispatch(in);
        }
        // Sent after the individual cancels, to end whatever a recogniser still holds that down_
        // no longer lists.
        if (unloaded && !alive.isNull()) {
            PointerInput in;
            in.kind = PointerInput::Kind::Unloaded;
            dispatch(in);
        }
    }

    bool filter(QEvent* event) {
        using K = PointerInput::Kind;
        // Controls keep their own press handling; other elements that follow presses
        // take them, so that their moves and release come back to them.
        const bool take = takes_presses_ && !is_control(element_);
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            // own_mouse comes first in the expression because recognisers must see the event on a
            // control too; take decides only whether the element's own handling is skipped.
            case QEvent::MouseButtonRelease: return own_mouse(static_cast<QMouseEvent&>(*event)) && take;
            case QEvent::MouseMove: own_mouse(static_cast<QMouseEvent&>(*event)); return false;
            case QEvent::Wheel: {
                auto& e = static_cast<QWheelEvent&>(*event);
                PointerInput in;
                in.kind = K::Wheel;
                in.device = device_kind(e.pointingDevice());
                in.pos = e.position();
                in.wheel = e.angleDelta();
                in.shift = (e.modifiers() & Qt::ShiftModifier) != 0;
                in.ctrl = (e.modifiers() & Qt::ControlModifier) != 0;
                // An unhandled wheel is not consumed, so Qt can offer it to the element and then
                // its parents, and nested scrolling keeps working.
                return dispatch(in);
            }
            case QEvent::Enter: {
                PointerInput in;
                in.kind = K::Enter;
                in.pos = static_cast<QEnterEvent&>(*event).position();
                dispatch(in);
                return false;
            }
            case QEvent::Leave: {
                PointerInput in;
                in.kind = K::Leave;
                dispatch(in);
                return false;
            }
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd: {
                auto& e = static_cast<QTouchEvent&>(*event);
                // The changed contacts are collected before anything is dispatched, since only
                // then is it known which one is last and closes the frame. Stationary contacts are
                // skipped: with three points of which the third rests, the second closes it.
                std::vector<PointerInput> frame;
                for (const QEventPoint& p : e.points()) {
                    PointerInput in;
                    in.id = static_cast<uint32_t>(p.id());
                    in.device = device_kind(e.pointingDevice()) == kDevicePen ? kDevicePen : kDeviceTouch;
                    in.pos = p.position();
                    in.pressure = p.pressure();
                    in.primary = true;
                    switch (p.state()) {
                        // clang-format off
                        case QEventPoint::Pressed: in.kind = K::Down; down_.insert(in.id); break;
                        case QEventPoint::Released: in.kind = K::Up; down_.erase(in.id); break;
                        // clang-format on
                        case QEventPoint::Updated: in.kind = K::Move; break;
                        default: continue;
                    }
                    in.frame_end = false;
                    frame.push_back(in);
                }
                if (!frame.empty()) frame.back().frame_end = true;
                QPointer<GestureHub> alive(this);
                for (const PointerInput& in : frame)
                    if (!alive.isNull()) dispatch(in);
                // Qt sends the updates and the end of a touch only to a widget that accepted its
                // beginning.
                event->accept();
                return true;
            }
            case QEvent::TouchCancel: cancel_all(false); return true;
            // The pointer is lost: the window went to the background, a popup took the
            // mouse, or the element was hidden.
            case QEvent::WindowDeactivate:
            case QEvent::UngrabMouse: cancel_all(false); return false;
            // Hiding also sends the unload input, which ends a press or manipulation regardless of
            // pointer ids.
            case QEvent::Hide: cancel_all(true); return false;
            default: return false;
        }
    }

    QWidget* element_;
    std::vector<std::unique_ptr<Recogniser>> recognisers_;
    std::set<uint32_t> down_;
    bool takes_presses_ = false, sees_handled_ = false;
    SeenEvent last_from_descendant_;
};

bool HandledInputWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: break;
        // Only drags are passed on; plain hovering over a descendant is not reported to its
        // ancestors.
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) break;
            return false;
        default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || hubs_.empty()) return false;
    // The ancestors are gathered before any of them is told, nearest first, because a report may
    // destroy widgets and break the walk up the parents. The guarded pointers then skip hubs that
    // have gone in the meantime.
    std::vector<QPointer<GestureHub>> ancestors;
    for (QWidget* a = widget->parentWidget(); a != nullptr; a = a->parentWidget())
        if (auto it = hubs_.find(a); it != hubs_.end()) ancestors.emplace_back(it->second);
    try {
        for (const QPointer<GestureHub>& hub : ancestors)
            if (!hub.isNull()) hub->from_descendant(*static_cast<QMouseEvent*>(event));
    } catch (...) {}
    // The descendant still receives the event; this filter only observes.
    return false;
}

template <class R, class... Extra>
void attach(QWidget* widget, void* handle, uint64_t token, VyrGestureFn callback, Extra... extra) {
    // The hub belongs to the widget but the state to the handle. Two handles naming one widget
    // therefore share a hub while keeping separate flags, slop and modes.
    GestureHub::of(widget).add(std::make_unique<R>(widget, gesture_state_of(handle), token, callback, extra...));
}

// A recogniser of manipulations: the element's manipulation mode gains its bits,
// and it takes touch contacts as they come.
template <class R, class... Extra>
void attach_manipulation(QWidget* widget, void* handle, uint64_t token, VyrGestureFn callback, int32_t mode_bits,
                         Extra... extra) {
    // The mode is read at each input, so the new bits also affect recognisers attached earlier to
    // this handle: adding a pinch makes an existing pan measure scale and end when it changes.
    add_manipulation_mode(*gesture_state_of(handle), mode_bits);
    GestureHub::of(widget).accept_touch();
    attach<R>(widget, handle, token, callback, extra...);
}

}  // namespace

std::shared_ptr<VyrGestures> gesture_state_of(void* handle) {
    // Looking up an unknown handle creates its entry, so callers always get usable state and must
    // check beforehand that the handle is valid.
    auto& slot = gesture_table()[handle];
    if (!slot) slot = std::make_shared<VyrGestures>();
    return slot;
}

void add_manipulation_mode(VyrGestures& gestures, int32_t bits) {
    // The system mode gives way only when it stands alone. An axis-locked mode, which combines it
    // with one translate bit, keeps it and gains the new bits.
    if (gestures.manipulation_mode == VyrGestures::kManipulationSystem) gestures.manipulation_mode = bits;
    else gestures.manipulation_mode |= bits;
}

bool is_primary_press(const PointerInput& input) { return input.primary; }

int32_t device_kind(const QPointingDevice* device) {
    // An unknown device is treated as a mouse, as are touch pads, whose input reaches the element
    // as mouse events.
    if (device == nullptr) return kDeviceMouse;
    switch (device->type()) {
        case QInputDevice::DeviceType::TouchScreen: return kDeviceTouch;
        case QInputDevice::DeviceType::Stylus:
        case QInputDevice::DeviceType::Airbrush:
        case QInputDevice::DeviceType::Puck: return kDevicePen;
        default: return kDeviceMouse;  // mice and touch pads
    }
}

QRectF slop_bounds(QWidget* element, const VyrGestures& g) {
    // In the element's own coordinates. A 100 by 40 element with a slop of 10 on each side gets a
    // rectangle from (-10, -10) that is 120 by 60.
    return QRectF(-g.slop_left, -g.slop_top, element->width() + g.slop_left + g.slop_right,
                  element->height() + g.slop_top + g.slop_bottom);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

// Handles that name no widget and unknown kinds are ignored. Repeated calls attach only one
// recogniser for tap, long press, press and trace, but add another one each time for the remaining
// kinds.
extern "C" void vyr_xaml_enable_gesture(void* element, uint64_t token, int32_t kind, VyrGestureFn callback) {
    entry_guard([&] {
        QWidget* widget = handle_widget(element);
        if (widget == nullptr) return;
        ensure_hit_testable(element);
        std::shared_ptr<VyrGestures> g = gesture_state_of(element);
        switch (kind) {
            case VYR_GESTURE_TAP:
            case VYR_GESTURE_DOUBLE_TAP: {
                // Tap and double tap share one recogniser, which keeps the token and callback of
                // whichever was enabled first. Enabling the second kind only sets its flag, and
                // this must be read before the flag is set.
                bool attached = g->tap_enabled || g->double_tap_enabled;
                (kind == VYR_GESTURE_TAP ? g->tap_enabled : g->double_tap_enabled) = true;
                if (!attached) attach<TapRecogniser>(widget, element, token, callback);
                break;
            }
            case VYR_GESTURE_LONG_PRESS:
                if (std::exchange(g->long_press_hooked, true)) break;
                attach<LongPressRecogniser>(widget, element, token, callback);
                break;
            case VYR_GESTURE_PAN:
                attach_manipulation<PanRecogniser>(widget, element, token, callback,
                                                   kManipulationTranslateX | kManipulationTranslateY);
                break;
            case VYR_GESTURE_HOVER:
                // Without tracking, Qt sends mouse moves only while a button is held, and hovering
                // would report just the enter and leave.
                widget->setMouseTracking(true);
                attach<HoverRecogniser>(widget, element, token, callback);
                break;
            case VYR_GESTURE_PINCH:
                attach_manipulation<TwoFingerRecogniser>(widget, element, token, callback, kManipulationScale, kPinch);
                break;
            case VYR_GESTURE_WHEEL:
            case VYR_GESTURE_WHEEL_HORIZONTAL:
                attach<WheelRecogniser>(widget, element, token, callback, kind == VYR_GESTURE_WHEEL);
                break;
            case VYR_GESTURE_ROTATE:
                attach_manipulation<TwoFingerRecogniser>(widget, element, token, callback, kManipulationRotate,
                                                         kRotate);
                break;
            case VYR_GESTURE_PRESS:
                if (std::exchange(g->press_hooked, true)) break;
                attach<PressRecogniser>(widget, element, token, callback);
                break;
            case VYR_GESTURE_TRACE:
                if (std::exchange(g->trace_hooked, true)) break;
                g->trace_token = token;
                // Takes touch contacts without adding manipulation bits, so tracing does not
                // change how other gestures on the element are measured.
                GestureHub::of(widget).accept_touch();
                attach<TraceRecogniser>(widget, element, token, callback);
                break;
            default: break;
        }
    });
}

extern "C" void vyr_xaml_set_drag_mode(void* element, int32_t mode) {
    entry_guard([&] {
        if (handle_widget(element) == nullptr) return;
        std::shared_ptr<VyrGestures> g = gesture_state_of(element);
        // Values other than the two axis locks mean a free drag.
        g->drag_mode = mode == VYR_DRAG_HORIZONTAL || mode == VYR_DRAG_VERTICAL ? mode : VYR_DRAG_FREE;
        // Only the drag bits are replaced; scale and rotate bits set by other gestures stay. With
        // pan and pinch enabled the mode is 0x23; a horizontal lock drops 0x2 and adds the system
        // bit, and returning to free gives 0x23 again.
        int32_t kept = g->manipulation_mode &
                       ~(VyrGestures::kManipulationSystem | kManipulationTranslateX | kManipulationTranslateY);
        int32_t axes = g->drag_mode == VYR_DRAG_HORIZONTAL ? VyrGestures::kManipulationSystem | kManipulationTranslateX
                       : g->drag_mode == VYR_DRAG_VERTICAL ? VyrGestures::kManipulationSystem | kManipulationTranslateY
                                                           : kManipulationTranslateX | kManipulationTranslateY;
        g->manipulation_mode = kept | axes;
    });
}

// One callback serves all traced elements, which are told apart by their tokens. A new one
// replaces the old, and null stops the texts while the pointer records are still kept up to date.
extern "C" void vyr_xaml_set_trace_callback(VyrTraceFn callback) { trace_callback() = callback; }
