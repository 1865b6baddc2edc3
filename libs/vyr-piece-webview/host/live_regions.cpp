// The page's live regions (aria-live, status, alert, log) as a screen reader
// hears them. Qt 6.4's bridge passes on none of the engine's events for them:
// a region's new text would reach the tree as a plain label, silently. So the
// page's side watches its regions and hands each new text to the host, which
// shows it as a notification object; a notification that appears is what
// screen readers speak whatever has the focus.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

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

}  // namespace

// Every change in a region is said once the page's task ends, as its whole
// text; a region that is hidden or empty says nothing. The same text set again
// is said again ("Saved" twice is two saves).
QString live_region_watcher() {
    return QStringLiteral(
        "function(say){"
        "var live='[aria-live]:not([aria-live=\"off\"]),[role=\"status\"],[role=\"alert\"],[role=\"log\"]';"
        "var changed=new Set(),queued=false;"
        "function regionOf(n){var e=n&&n.nodeType===1?n:n&&n.parentElement;return e?e.closest(live):null;}"
        "function shown(e){return e.isConnected&&!e.closest('[hidden],[aria-hidden=\"true\"]')&&e.getClientRects().length>0;}"
        "function flush(){queued=false;var all=Array.from(changed);changed.clear();"
        "all.forEach(function(r){if(!shown(r))return;"
        "var t=(r.innerText||r.textContent||'').replace(/\\s+/g,' ').trim();if(t)say(t);});}"
        "new MutationObserver(function(list){list.forEach(function(m){"
        "var r=regionOf(m.target);if(r)changed.add(r);"
        "m.addedNodes.forEach(function(n){if(n.nodeType===1&&n.matches(live))changed.add(n);});});"
        "if(changed.size&&!queued){queued=true;setTimeout(flush,0);}})"
        ".observe(document,{subtree:true,childList:true,characterData:true,attributes:true,attributeFilter:['hidden']});}");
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
