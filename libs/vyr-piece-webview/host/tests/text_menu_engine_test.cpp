// A view given items for text: its menu and the drags it hands to its element,
// against the real engine, one test per process; and the order of its spelling dictionaries.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWebEngineView>

#include "../host_internal.hpp"
#include "engine_harness.hpp"

namespace {

using namespace host_test;

const std::string kEntry = "vyr-resource://assets.vyr.invalid/site/index.html";
const char* kPage =
    "<!doctype html><body style='margin:0'>"
    "<p id=p style='height:100px;margin:0'>plain words</p>"
    "<textarea id=t style='display:block;width:300px;height:100px'>some text</textarea></body>";

std::vector<std::string> chosen;
void on_menu(std::uint64_t, const char* id, const char*, const char*) { chosen.emplace_back(id); }

QMenu* open_menu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}

// A right-click at a point of the page, as the engine receives a person's.
QMenu* right_click(void* view, QPoint at) {
    QWidget* input = engine_view(view)->focusProxy();
    if (input == nullptr) return nullptr;
    QTest::mouseClick(input, Qt::RightButton, {}, at);
    wait_for([] { return open_menu() != nullptr; }, 3000);
    return open_menu();
}

TEST(WebHostTextMenu, OnlyEditableTextHasAMenuAndItsItemsAct) {
    AssetFolder assets;
    assets.put("site/index.html", kPage);
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    vyr_webview_xaml_set_menu(view,
                              R"([{"id":"select_all","label":"Select everything","target":"text"},)"
                              R"({"id":"find","label":"Look for","target":"text"}])",
                              &on_menu);
    ASSERT_EQ(eval(view, "document.getElementById('t').value"), "some text");

    EXPECT_EQ(right_click(view, QPoint(20, 50)), nullptr) << "no browser menu on the page's text";

    QMenu* menu = right_click(view, QPoint(20, 150));
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction* a : menu->actions()) labels.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(labels, (QStringList{"Select everything", "-", "Look for"}));
    menu->actions().last()->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"find"});
    menu->close();

    // The edit items are the engine's own actions on the text.
    ASSERT_EQ(eval(view, "(document.getElementById('t').focus(), 'focused')"), "focused");
    menu = right_click(view, QPoint(20, 150));
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    // clang-format off
    EXPECT_TRUE(wait_for([&] {
        return eval(view, "String(document.getElementById('t').selectionEnd - document.getElementById('t').selectionStart)") ==
               "9";
    }, 5000));
    // clang-format on
    EXPECT_EQ(chosen.size(), 1u) << "an edit action does not reach the application";
}

// Records the drags that reach a widget, and takes those with files.
class DropRecorder : public QObject {
public:
    std::vector<QEvent::Type> seen;
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::DragLeave)
            return false;
        seen.push_back(type);
        if (type != QEvent::DragLeave) static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
    }
};

TEST(WebHostTextMenu, DraggedFilesGoToTheElementsDropTargetAndTextToThePage) {
    AssetFolder assets;
    assets.put("site/index.html", kPage);
    void* view = open_site(assets);
    ASSERT_TRUE(wait_for([] { return loaded(kEntry); }));
    QWidget* host = vyr::xaml::handle_widget(view);
    QWidget* input = engine_view(view)->focusProxy();
    ASSERT_TRUE(host && input);
    DropRecorder recorder;
    host->installEventFilter(&recorder);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/dropped.txt")});
    QMimeData text;
    text.setText("dropped words");
    // The view's filter on the engine's input widget, asked as the drag would
    // reach it; an event it passes on would go to the page.
    QObject* filter = engine_view(view);
    auto drag = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(20, 150), Qt::CopyAction, &data, Qt::LeftButton, {});
        enter.ignore();
        const bool taken = filter->eventFilter(input, &enter);
        QDropEvent drop(QPointF(22, 152), Qt::CopyAction, &data, Qt::LeftButton, {});
        drop.ignore();
        const bool dropped = filter->eventFilter(input, &drop);
        return std::vector<bool>{taken, enter.isAccepted(), dropped, drop.isAccepted()};
    };

    EXPECT_EQ(drag(files), (std::vector<bool>{false, false, false, false})) << "no drop target: the page's";
    EXPECT_TRUE(recorder.seen.empty());

    host->setAcceptDrops(true);
    EXPECT_EQ(drag(text), (std::vector<bool>{false, false, false, false})) << "dragged text is the page's";
    EXPECT_TRUE(recorder.seen.empty());

    // Files, through Qt's own delivery as a drag from another program reaches
    // the input widget: the entry climbs to the element, which then gets the
    // moves and the drop (Qt sends those to the widget that took the entry).
    auto deliver = [&](QDropEvent& event) {
        event.ignore();
        QCoreApplication::sendEvent(input, &event);
        return event.isAccepted();
    };
    QDragEnterEvent enter(QPoint(20, 150), Qt::CopyAction, &files, Qt::LeftButton, {});
    EXPECT_TRUE(deliver(enter));
    for (int i = 0; i < 3; ++i) {
        QDragMoveEvent move(QPoint(21 + i, 151), Qt::CopyAction, &files, Qt::LeftButton, {});
        EXPECT_TRUE(deliver(move));
    }
    QDropEvent drop(QPointF(22, 152), Qt::CopyAction, &files, Qt::LeftButton, {});
    EXPECT_TRUE(deliver(drop));
    EXPECT_EQ(recorder.seen, (std::vector<QEvent::Type>{QEvent::DragEnter, QEvent::DragMove, QEvent::DragMove,
                                                        QEvent::DragMove, QEvent::Drop}));
}

}  // namespace

namespace {

// The dictionaries a folder holds come in the locale's order; other files are not dictionaries.
TEST(WebHostSpelling, TheLocalesDictionariesComeFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"de.bdic", "en-GB.bdic", "en-US.bdic", "fr.bdic", "fr.aff", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* locale;
        QStringList expected;
    };
    for (const Case& c : {Case{"en", {"en-GB", "en-US", "de", "fr"}}, Case{"en-US", {"en-US", "en-GB", "de", "fr"}},
                          Case{"en_GB", {"en-GB", "en-US", "de", "fr"}}, Case{"fr", {"fr", "de", "en-GB", "en-US"}},
                          Case{"fr-CA", {"fr", "de", "en-GB", "en-US"}}, Case{"ja", {"de", "en-GB", "en-US", "fr"}}}) {
        EXPECT_EQ(vyr::webview::host::spelling_languages(folder.path(), c.locale), c.expected) << c.locale;
    }
    EXPECT_TRUE(vyr::webview::host::spelling_languages(folder.filePath("missing"), "en").isEmpty());
}

}  // namespace
