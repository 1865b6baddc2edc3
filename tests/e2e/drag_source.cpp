// Another program a person drags from: a small window at the screen's top left
// that starts a drag of its arguments once the mouse is pressed on it and moved.
//   drag_source files <path>...   the paths as file URLs (a file manager's drag)
//   drag_source text <words>      plain text (a text editor's drag)
//   drag_source --quit ...        ends the moment its drag ends (a program that
//                                 goes away before the receiver read the drop)
// It prints "ready" when its window is shown and "done <action>" when the drag ends.
// Otherwise it keeps running, as the receiver of a drop reads the dropped data
// from the source only after the drag has ended on the source's side.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Source final : public QWidget {
public:
    Source(QMimeData* (*make)(), bool quit_at_end) : make_(make), quit_at_end_(quit_at_end) {}

protected:
    void showEvent(QShowEvent*) override {
        QTimer::singleShot(300, this, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    }
    void mousePressEvent(QMouseEvent*) override { pressed_ = true; }
    void mouseMoveEvent(QMouseEvent*) override {
        if (!pressed_) return;
        pressed_ = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(make_());
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("done %d\n", static_cast<int>(action));
        std::fflush(stdout);
        // Gone at once, before the receiver can ask for the data.
        if (quit_at_end_) std::_Exit(0);
    }

private:
    QMimeData* (*make_)();
    bool quit_at_end_;
    bool pressed_ = false;
};

QStringList given;

QMimeData* files() {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : given) urls.push_back(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

QMimeData* text() {
    auto* data = new QMimeData;
    data->setText(given.join(' '));
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool quit = args.size() > 1 && args[1] == QLatin1String("--quit");
    if (quit) args.removeAt(1);
    if (args.size() < 3) return 2;
    const QString kind = args[1];
    given = args.mid(2);
    Source source(kind == "text" ? text : files, quit);
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(0, 0, 120, 120);
    source.show();
    return app.exec();
}
