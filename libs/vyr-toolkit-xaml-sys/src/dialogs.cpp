// Message dialogs, prompts and file pickers. Every request opens without
// blocking and answers exactly once through the present callback.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

enum AnswerKind : int32_t { cancelled = 0, button = 1, text = 2, paths = 3 };

// Kept as objects: a dialog's entry is read while it is being destroyed, when
// it is no longer a QDialog.
std::map<uint64_t, QPointer<QObject>>& pending() {
    static std::map<uint64_t, QPointer<QObject>> requests;
    return requests;
}

void answer(uint64_t token, int32_t kind, uint64_t index, const std::string& value) {
    if (VyrPresentFn callback = callbacks().present) callback(token, kind, index, value.c_str());
}

// Ends the request: removes its entry and answers, once.
void complete(uint64_t token, QDialog* dialog, int32_t kind, uint64_t index, const std::string& value) {
    auto it = pending().find(token);
    if (it == pending().end() || it->second != dialog) return;
    pending().erase(it);
    if (dialog != nullptr) dialog->deleteLater();
    answer(token, kind, index, value);
}

QString qt_text(const char* value) {
    std::string_view view = text_or_empty(value);
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// Dialogs open over the active second window when there is one, else the given one.
QWidget* dialog_parent(void* window) {
    HostWindow* host = window_from_handle(window);
    if (host == nullptr) return nullptr;
    if (HostWindow* active = host_of(QApplication::activeWindow()); active != nullptr && !active->is_main()) {
        return active;
    }
    return host;
}

void start(uint64_t token, QDialog* dialog) {
    if (auto it = pending().find(token); it != pending().end() && it->second) {
        // A token reused while its request is open: the older request ends first.
        QObject* older = it->second;
        pending().erase(it);
        older->deleteLater();
        answer(token, cancelled, 0, {});
    }
    pending()[token] = dialog;
    // A dialog that goes away with its window still answers its request.
    QObject::connect(dialog, &QObject::destroyed, [token, dialog] {
        entry_guard([&] {
            auto it = pending().find(token);
            if (it == pending().end() || (!it->second.isNull() && it->second.data() != dialog)) return;
            pending().erase(it);
            answer(token, cancelled, 0, {});
        });
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

std::string joined_paths(const QStringList& files) {
    std::string result;
    for (const QString& file : files) {
        if (file.isEmpty()) continue;
        if (!result.empty()) result.push_back('\x1f');
        result += file.toStdString();
    }
    return result;
}

struct Filter {
    QString label;
    QStringList patterns;
};

std::vector<Filter> read_filters(const char* filters) {
    std::vector<Filter> result;
    for (const std::string& item : split_unit_separated(filters)) {
        std::size_t bar = item.find('|');
        Filter filter;
        filter.label = QString::fromStdString(item.substr(0, bar));
        if (bar != std::string::npos) {
            for (std::string_view ext : split_text(std::string_view(item).substr(bar + 1), ',')) {
                if (!ext.empty())
                    filter.patterns << "*." + QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size()));
            }
        }
        if (!filter.patterns.isEmpty()) result.push_back(filter);
    }
    return result;
}

QStringList name_filters(const std::vector<Filter>& filters) {
    QStringList names;
    for (const Filter& filter : filters) {
        names << QString("%1 (%2)").arg(filter.label.isEmpty() ? filter.patterns.join(' ') : filter.label,
                                        filter.patterns.join(' '));
    }
    return names;
}

QFileDialog* make_picker(QWidget* parent, QFileDialog::FileMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(mode);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return dialog;
}

// Qt's own picker (where no desktop chooser stands in for it) gives its Size
// and Type columns a fixed width that cuts "20.5 MiB" and longer types: each
// folder it reads sizes them to what they show.
void size_detail_columns(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>("treeView");
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) return;
    constexpr int size_column = 1, type_column = 2;
    auto fit = [view] {
        for (int column : {size_column, type_column}) view->resizeColumnToContents(column);
    };
    // The rows are laid out a turn after the folder is read.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view,
                     [view, fit] { QTimer::singleShot(0, view, fit); });
    fit();
}

// Qt titles its chooser only when it builds its own widgets, so a desktop's
// chooser would come up untitled: both get Qt's own words for the title.
void set_picker_title(QFileDialog* dialog) {
    const char* title = dialog->acceptMode() == QFileDialog::AcceptSave ? "Save As"
                        : dialog->fileMode() == QFileDialog::Directory  ? "Find Directory"
                                                                        : "Open";
    dialog->setWindowTitle(QCoreApplication::translate("QFileDialog", title));
}

// The desktop portal's chooser (Qt's portal theme) stays up when Qt's dialog
// is closed from here, as an answer from the automation or a window going
// away does: Qt hides only its own side. The portal keeps each open request of
// this process as an object under a path named after its bus name, and closing
// that request takes its chooser down.
const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");

QString portal_requests_path(const QDBusConnection& bus) {
    return "/org/freedesktop/portal/desktop/request/" + bus.baseService().mid(1).replace('.', '_');
}

// The portal's open requests of this process; none when no portal is running
// (it is not started for the question).
std::set<QString> portal_requests() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(portal_service, portal_requests_path(bus),
                                                       "org.freedesktop.DBus.Introspectable", "Introspect");
    call.setAutoStartService(false);
    QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    std::set<QString> requests;
    QXmlStreamReader xml(reply.arguments().front().toString());
    int depth = 0;
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        // The children of the introspected node are the requests.
        if (++depth == 2 && xml.name() == QLatin1String("node")) {
            QString name = xml.attributes().value("name").toString();
            if (!name.isEmpty()) requests.insert(name);
        }
    }
    return requests;
}

// Closes the portal requests opened since `before` that are still open.
void close_portal_requests(const std::set<QString>& before) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QString& request : portal_requests()) {
        if (before.contains(request)) continue;
        QDBusMessage close = QDBusMessage::createMethodCall(portal_service, portal_requests_path(bus) + "/" + request,
                                                            "org.freedesktop.portal.Request", "Close");
        close.setAutoStartService(false);
        bus.send(close);
    }
}

void open_picker(uint64_t token, QFileDialog* dialog) {
    set_picker_title(dialog);
    // Taken before the picker asks the portal for its chooser.
    auto earlier = std::make_shared<std::optional<std::set<QString>>>(portal_requests());
    auto end_chooser = [earlier] {
        // A process that quits leaves no request behind: the portal ends those of a client that goes.
        if (QCoreApplication::closingDown()) return;
        if (auto before = std::exchange(*earlier, std::nullopt)) close_portal_requests(*before);
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [token, dialog, end_chooser](int result) {
        entry_guard([&] {
            end_chooser();
            std::string chosen = result == QDialog::Accepted ? joined_paths(dialog->selectedFiles()) : std::string();
            if (chosen.empty()) complete(token, dialog, cancelled, 0, {});
            else complete(token, dialog, paths, 0, chosen);
        });
    });
    QObject::connect(dialog, &QObject::destroyed, [end_chooser] { entry_guard(end_chooser); });
    start(token, dialog);
    size_detail_columns(dialog);
}

// A message dialog: buttons answer 0, 1 and 2; Escape and dismissal answer as
// the third button when there is one, else cancelled.
class MessageDialog final : public QDialog {
public:
    MessageDialog(QWidget* parent, const QString& title, const QString& message, const std::vector<std::string>& labels)
        : QDialog(parent), count_(std::min<std::size_t>(labels.size(), 3)) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        if (!title.isEmpty()) {
            auto* heading = new QLabel(title, this);
            heading->setTextFormat(Qt::PlainText);
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
            layout->addWidget(heading);
        }
        if (!message.isEmpty()) {
            auto* text = new QLabel(message, this);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            layout->addWidget(text);
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (std::size_t i = 0; i < count_; ++i) {
            auto* push = new QPushButton(QString::fromStdString(labels[i]), this);
            push->setAutoDefault(false);
            push->setObjectName(QString("vyr_dialog_button_%1").arg(i));
            int code = static_cast<int>(i) + first_code;
            connect(push, &QPushButton::clicked, this, [this, code] { done(code); });
            row->addWidget(push);
        }
        layout->addLayout(row);
    }

    std::size_t count() const { return count_; }
    static constexpr int first_code = 100;

private:
    std::size_t count_;
};

class PromptDialog final : public QDialog {
public:
    PromptDialog(QWidget* parent, const QString& title, const QString& message, const QString& placeholder,
                 const QString& initial, const QString& ok, const QString& cancel)
        : QDialog(parent) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        if (!message.isEmpty()) {
            auto* text = new QLabel(message, this);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setContentsMargins(0, 0, 0, 8);
            layout->addWidget(text);
        }
        field = new QLineEdit(this);
        field->setPlaceholderText(placeholder);
        field->setText(initial);
        layout->addWidget(field);
        // Plain buttons: no default button, so Enter in the field answers nothing.
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* accept = new QPushButton(ok, this);
        accept->setObjectName("vyr_prompt_ok");
        auto* reject = new QPushButton(cancel, this);
        reject->setObjectName("vyr_prompt_cancel");
        for (QPushButton* button : {accept, reject}) {
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        connect(accept, &QPushButton::clicked, this, &QDialog::accept);
        connect(reject, &QPushButton::clicked, this, &QDialog::reject);
        layout->addLayout(row);
    }

    QLineEdit* field = nullptr;
};

}  // namespace
}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_present_callback(VyrPresentFn callback) { callbacks().present = callback; }

extern "C" void vyr_xaml_present_dialog(uint64_t token, const char* title, const char* message, const char* buttons,
                                        const char*, void* window) {
    entry_guard([&] {
        QWidget* parent = dialog_parent(window);
        if (parent == nullptr) {
            answer(token, cancelled, 0, {});
            return;
        }
        auto* dialog = new MessageDialog(parent, qt_text(title), qt_text(message), split_unit_separated(buttons));
        std::size_t count = dialog->count();
        QObject::connect(dialog, &QDialog::finished, dialog, [token, dialog, count](int result) {
            entry_guard([&] {
                int index = result - MessageDialog::first_code;
                if (index < 0 || index > 1) index = 2;  // Escape, dismissal, the third button
                if (static_cast<std::size_t>(index) < count)
                    complete(token, dialog, button, static_cast<uint64_t>(index), {});
                else complete(token, dialog, cancelled, 0, {});
            });
        });
        start(token, dialog);
    });
}

extern "C" void vyr_xaml_present_prompt(uint64_t token, const char* title, const char* message, const char* placeholder,
                                        const char* initial, const char* ok_label, const char* cancel_label,
                                        void* window) {
    entry_guard([&] {
        QWidget* parent = dialog_parent(window);
        if (parent == nullptr) {
            answer(token, cancelled, 0, {});
            return;
        }
        QString ok = qt_text(ok_label);
        QString cancel = qt_text(cancel_label);
        auto* dialog =
            new PromptDialog(parent, qt_text(title), qt_text(message), qt_text(placeholder), qt_text(initial),
                             ok.isEmpty() ? "OK" : ok, cancel.isEmpty() ? "Cancel" : cancel);
        QObject::connect(dialog, &QDialog::finished, dialog, [token, dialog](int result) {
            entry_guard([&] {
                if (result == QDialog::Accepted) complete(token, dialog, text, 0, dialog->field->text().toStdString());
                else complete(token, dialog, cancelled, 0, {});
            });
        });
        start(token, dialog);
    });
}

extern "C" void vyr_xaml_present_file_open(uint64_t token, const char*, const char* filters, int32_t multiple,
                                           void* window) {
    entry_guard([&] {
        QWidget* parent = dialog_parent(window);
        if (parent == nullptr) {
            answer(token, cancelled, 0, {});
            return;
        }
        QFileDialog* dialog =
            make_picker(parent, multiple != 0 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        QStringList names = name_filters(read_filters(filters));
        if (!names.isEmpty()) dialog->setNameFilters(names);
        open_picker(token, dialog);
    });
}

extern "C" void vyr_xaml_present_file_save(uint64_t token, const char*, const char* suggested_name, const char* filters,
                                           void* window) {
    entry_guard([&] {
        QWidget* parent = dialog_parent(window);
        if (parent == nullptr) {
            answer(token, cancelled, 0, {});
            return;
        }
        QFileDialog* dialog = make_picker(parent, QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        std::vector<Filter> choices = read_filters(filters);
        // A later choice with the same label replaces an earlier one.
        std::vector<Filter> unique;
        for (const Filter& choice : choices) {
            auto same =
                std::find_if(unique.begin(), unique.end(), [&](const Filter& f) { return f.label == choice.label; });
            if (same != unique.end()) *same = choice;
            else unique.push_back(choice);
        }
        QStringList names = name_filters(unique);
        dialog->setNameFilters(names.isEmpty() ? QStringList{"Any (*)"} : names);
        QString suggested = qt_text(suggested_name);
        if (!suggested.isEmpty()) dialog->selectFile(suggested);
        open_picker(token, dialog);
    });
}

extern "C" void vyr_xaml_present_folder_open(uint64_t token, const char*, void* window) {
    entry_guard([&] {
        QWidget* parent = dialog_parent(window);
        if (parent == nullptr) {
            answer(token, cancelled, 0, {});
            return;
        }
        QFileDialog* dialog = make_picker(parent, QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        open_picker(token, dialog);
    });
}

extern "C" void vyr_xaml_dismiss_dialog(uint64_t token) {
    entry_guard([&] {
        auto it = pending().find(token);
        if (it == pending().end()) return;
        if (auto* dialog = qobject_cast<QDialog*>(it->second.data())) dialog->reject();
    });
}
