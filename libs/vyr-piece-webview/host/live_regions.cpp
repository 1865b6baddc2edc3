// The page's live regions (aria-live, status, alert, log) as a screen reader
// hears them. Qt 6.4's bridge passes on none of the engine's events for them:
// a region's new text would reach the tree as a plain label, silently. So the
// page's side watches its regions and hands each new text to the host, which
// shows it as a notification object; a notification that appears is what
// screen readers speak whatever has the focus.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

#include "host_internal.hpp"

namespace vyr::webview::host {

namespace {

constexpr qsizetype kLongestAnnouncement = 1000;
// Long enough for a screen reader to read the object behind its event.
constexpr std::chrono::seconds kHeardWithin{30};
const QString kLiveRegionName = QStringLiteral("vyr-web-live-region");

// Shown so assistive technology reads it, but draws nothing and takes no input.
class LiveRegion final : public QWidget {
public:
    explicit LiveRegion(QWidget* parent) : QWidget(parent) {
        setObjectName(kLiveRegionName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

QAccessibleInterface* live_region_factory(const QString&, QObject* object) {
    auto* region = dynamic_cast<LiveRegion*>(object);
    if (region == nullptr) return nullptr;
    return new QAccessibleWidget(region, QAccessible::Notification);
}

// The web engine reports a text field's edits as ValueChanged, which Qt 6.4's
// AT-SPI bridge takes only from sliders and combo boxes: it logs "ValueChanged
// event and no ValueInterface" and drops it, so a screen reader never hears
// what was typed or deleted. Such an event for a text is passed on as the text
// update it is, worked out against the field's text as last seen.
constexpr qsizetype kTextsKept = 8;
QHash<QAccessible::Id, QString>& last_texts() {
    static QHash<QAccessible::Id, QString> texts;
    return texts;
}

QAccessible::UpdateHandler previous_handler = nullptr;
void text_update_handler(QAccessibleEvent* event);

QAccessibleInterface* text_field(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface == nullptr || !iface->isValid() || iface->valueInterface() != nullptr ||
        iface->textInterface() == nullptr || (iface->role() != QAccessible::EditableText && !iface->state().editable))
        return nullptr;
    return iface;
}

// To the handler installed before, else to the platform's bridge.
void pass_on(QAccessibleEvent* event) {
    if (previous_handler != nullptr) return previous_handler(event);
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&text_update_handler);
}

void text_update_handler(QAccessibleEvent* event) {
    QAccessibleInterface* iface = text_field(event);
    if (iface == nullptr) return pass_on(event);
    QAccessibleTextInterface* text = iface->textInterface();
    const QString now = text->text(0, text->characterCount());
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    auto& texts = last_texts();
    const auto seen = texts.constFind(id);
    const bool changed = event->type() == QAccessible::ValueChanged;
    if (changed && seen != texts.cend() && *seen != now) {
        const QString& before = *seen;
        qsizetype start = 0;
        const qsizetype shorter = std::min(before.size(), now.size());
        while (start < shorter && before[start] == now[start]) ++start;
        qsizetype end = before.size();
        qsizetype end_now = now.size();
        while (end > start && end_now > start && before[end - 1] == now[end_now - 1]) --end, --end_now;
        QAccessibleTextUpdateEvent update(iface, static_cast<int>(start), before.mid(start, end - start),
                                          now.mid(start, end_now - start));
        pass_on(&update);
    } else if (!changed) {
        pass_on(event);
    }
    // The caret's event may come before the change's: only the change moves the text on.
    if (seen != texts.cend() && !changed) return;
    if (seen == texts.cend() && texts.size() >= kTextsKept) texts.clear();
    texts.insert(id, now);
}

}  // namespace

void follow_text_changes() {
    static const bool installed = (previous_handler = QAccessible::installUpdateHandler(&text_update_handler), true);
    (void)installed;
}

// Every change in a region is said once the page's task ends, as its whole
// text; a region that is hidden or empty says nothing. The same text set again
// is said again ("Saved" twice is two saves).
QString live_region_watcher() {
    return QStringLiteral(
        "function(say){"
        "var live='[aria-live]:not([aria-live=\"off\"]),[role=\"status\"],[role=\"alert\"],[role=\"log\"]';"
        "var changed=new Set(),queued=false;"
        "function regionOf(n){var e=n&&n.nodeType===1?n:n&&n.parentElement;return e?e.closest(live):null;}"
        "function shown(e){return "
        "e.isConnected&&!e.closest('[hidden],[aria-hidden=\"true\"]')&&e.getClientRects().length>0;}"
        "function flush(){queued=false;var all=Array.from(changed);changed.clear();"
        "all.forEach(function(r){if(!shown(r))return;"
        "var t=(r.innerText||r.textContent||'').replace(/\\s+/g,' ').trim();if(t)say(t);});}"
        "new MutationObserver(function(list){list.forEach(function(m){"
        "var r=regionOf(m.target);if(r)changed.add(r);"
        "m.addedNodes.forEach(function(n){if(n.nodeType===1&&n.matches(live))changed.add(n);});});"
        "if(changed.size&&!queued){queued=true;setTimeout(flush,0);}})"
        ".observe(document,{subtree:true,childList:true,characterData:true,attributes:true,attributeFilter:['hidden']})"
        ";}");
}

// Each announcement is an object of its own: a screen reader reads its name
// when it gets to the event, and by then a shared object could say the next one.
void announce_live_region(ViewRecord& record, const QString& text) {
    if (!QAccessible::isActive() || !record.host || text.trimmed().isEmpty()) return;
    static const bool installed = (QAccessible::installFactory(&live_region_factory), true);
    (void)installed;
    auto* region = new LiveRegion(record.host);
    region->setAccessibleName(text.left(kLongestAnnouncement));
    region->show();
    QTimer::singleShot(kHeardWithin, region, &QObject::deleteLater);
}

}  // namespace vyr::webview::host
