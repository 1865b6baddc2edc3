// Notification-area icons on QSystemTrayIcon. Where the desktop has no tray
// the records are still kept and updated, and the first icon says so once.

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <memory>

#include "elements/icons.hpp"
#include "paint/paint_replay.hpp"
#include "shell.hpp"
#include "vyr/process/log.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// Keeps a table of notification-area icons keyed by id and reports clicks and menu choices through
// one callback. The set call creates or updates a record, choosing its picture from a glyph, an
// image file or the application's icon; the retain call drops records whose ids are not listed. A
// click travels from QSystemTrayIcon by record number to status_icon_activated, which either
// reports the record's token or pops up a menu built from its stored text. Table, callback and
// number counter are shared without locking, so calls belong on one thread.
VyrStatusIconFn status_callback = nullptr;
// Counts up and is not reused, so a late click from a removed icon cannot reach a newer record,
// even one with the same id.
uint64_t next_number = 1;

// Records are held by pointer, so their addresses stay put when the table grows; status_icons
// hands those addresses out.
std::vector<std::unique_ptr<StatusIcon>>& records() {
    static std::vector<std::unique_ptr<StatusIcon>> table;
    return table;
}

// With no callback set the event is dropped.
void report(int32_t kind, uint64_t value) {
    if (VyrStatusIconFn callback = status_callback) entry_guard([&] { callback(kind, value); });
}

constexpr int kIconSide = 32;

// Unpacks red, green and blue from the high to the low byte: 0x3366CC becomes 51, 102, 204.
QColor notification_color() {
    const uint32_t rgb = notification_glyph_color();
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// The glyph through the icon-font table that menus use, in the notification colour.
QIcon glyph_picture(uint16_t glyph) { return ItemIcon::glyph(glyph, kIconSide).qicon(notification_color()); }

// Gives a null icon when the file cannot be decoded, which lets picture_of fall back. The aspect
// ratio is not kept: a 64 by 16 image is stretched to 32 by 32.
QIcon image_picture(const std::string& path, bool template_image) {
    QImage image = decode_image_file(path, kPackagedImageLimit);
    if (image.isNull()) return {};
    image = image.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
    // A template image serves as a mask: each pixel keeps its alpha and takes the notification
    // colour. The loop writes pixels as QRgb, which needs the 32-bit, non-premultiplied format
    // converted to above.
    if (template_image) {
        const QColor color = notification_color();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(line[x]));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QIcon picture_of(const StatusIcon& record) {
    if (!record.glyph.empty()) {
        // A glyph text that reads as 0, or names a symbol the icon font lacks,
        // gives no picture, and the image is not tried.
        uint16_t glyph = static_cast<uint16_t>(std::strtoul(record.glyph.c_str(), nullptr, 16) & 0xFFFF);
        // The text is read as hexadecimal and cut to 16 bits, so "E713" and "1E713" both give
        // 0xE713.
        if (QIcon icon = glyph != 0 ? glyph_picture(glyph) : QIcon(); !icon.isNull()) return icon;
    } else if (!record.image_path.empty()) {
        QIcon icon = image_picture(record.image_path, record.template_image);
        if (!icon.isNull()) return icon;
    }
    if (!launcher_state().app_icon.isNull()) return launcher_state().app_icon;
    return QApplication::windowIcon();
}

// popup returns at once, so the menu lives on the heap and deletes itself on closing. Its items
// hold their own copies of the values, so the record may be removed while it is open.
void show_menu(StatusIcon& record, QPoint at) {
    if (record.menu_text.empty()) return;
    auto* menu = new QMenu;
    menu->setObjectName("vyr_status_menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    build_status_menu(menu, record.menu_text, &report);
    menu->popup(at);
}

// Captures the number, not the record, and looks it up again on each click. The icon is also the
// connection's context, so the connection ends with it.
void wire(StatusIcon& record) {
    QObject::connect(record.icon.get(), &QSystemTrayIcon::activated, record.icon.get(),
                     [number = record.number](QSystemTrayIcon::ActivationReason reason) {
                         entry_guard([&] { status_icon_activated(number, reason == QSystemTrayIcon::Context); });
                     });
}

void said_no_tray() {
    static bool said = false;
    if (said) return;
    said = true;
    vyr::process::log_info("vyr_toolkit_xaml_sys",
                           "the desktop has no notification area: status icons are kept but not shown");
}

}  // namespace

// The pointers are borrowed and hold only until a retain call removes their record.
std::vector<const StatusIcon*> status_icons() {
    std::vector<const StatusIcon*> out;
    for (const auto& record : records()) out.push_back(record.get());
    return out;
}

void status_icon_activated(uint64_t number, bool context) {
    for (const auto& record : records()) {
        if (record->number != number) continue;
        // Any activation other than a context click counts as a plain one, double clicks included.
        // A token of 0 means no action, so a plain click then opens the menu as well.
        if (!context && record->token != 0) {
            report(VYR_STATUS_ICON_ACTION, record->token);
        } else {
            show_menu(*record, QCursor::pos());
        }
        return;
    }
}

void build_status_menu(QMenu* menu, std::string_view text, void (*choose)(int32_t kind, uint64_t value)) {
    build_menu_tree(menu, text, [choose](QMenu* top, const MenuRecord& record) {
        // Only action records and the Quit role become items here; other records are left out.
        if (record.kind != "A" && static_cast<MenuRole>(record.role) != MenuRole::Quit) return;
        QAction* item = top->addAction(literal_menu_label(record.label));
        item->setEnabled(record.enabled);
        // Only a checked field of exactly 1 shows a check mark here.
        if (record.checked == 1) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        // An action record with id 7 sends the action kind with 7, while Quit sends the close-all
        // kind with 0. Kind "A" wins if a record is both.
        const int32_t kind = record.kind == "A" ? VYR_STATUS_ICON_ACTION : VYR_STATUS_ICON_CLOSE_ALL;
        const uint64_t value = record.kind == "A" ? record.id : 0;
        QObject::connect(item, &QAction::triggered, item, [choose, kind, value] { choose(kind, value); });
    });
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_status_icon_set(const char* id, const char* tooltip, const char* glyph, const char* image_path,
                                         int32_t template_image, uint64_t token, const char* menu) {
    entry_guard([&] {
        if (ensure_application() == nullptr) return;
        const std::string key(text_or_empty(id));
        StatusIcon* record = nullptr;
        for (const auto& existing : records())
            if (existing->id == key) record = existing.get();
        // Ids stay unique because a record is added only when none matches. The number must be set
        // before wire, which copies it into the click handler.
        const bool fresh = record == nullptr;
        if (fresh) {
            records().push_back(std::make_unique<StatusIcon>());
            record = records().back().get();
            record->id = key;
            record->number = next_number++;
            record->icon = std::make_unique<QSystemTrayIcon>();
            wire(*record);
        }
        const std::string new_glyph(text_or_empty(glyph)), new_image(text_or_empty(image_path));
        // The picture is decoded and drawn again only when one of its sources changes, so updating
        // just the tooltip, token or menu stays cheap.
        if (fresh || record->glyph != new_glyph || record->image_path != new_image ||
            record->template_image != (template_image != 0)) {
            record->glyph = new_glyph;
            record->image_path = new_image;
            record->template_image = template_image != 0;
            record->icon->setIcon(picture_of(*record));
        }
        // Keeps at most 127 UTF-16 units; a longer tooltip loses its end.
        record->tooltip = qt_text_of(text_or_empty(tooltip)).left(127);
        record->token = token;
        record->menu_text = std::string(text_or_empty(menu));
        record->icon->setToolTip(record->tooltip);
        // Tested on each call, so if a tray appears later, the next set call for this id shows the
        // icon.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            record->icon->show();
        } else {
            said_no_tray();
        }
    });
}

// Takes one id a line and skips blank lines, so a list with no ids removes every icon. Erasing a
// record destroys its tray icon with it.
extern "C" void vyr_xaml_status_icon_retain(const char* ids) {
    entry_guard([&] {
        std::vector<std::string> keep;
        for (std::string_view line : split_lines(text_or_empty(ids)))
            if (!line.empty()) keep.emplace_back(line);
        std::erase_if(records(), [&](const std::unique_ptr<StatusIcon>& record) {
            return std::find(keep.begin(), keep.end(), record->id) == keep.end();
        });
    });
}

// Replaces the one callback for all icons; null turns reporting off, while clicks can still open
// menus.
extern "C" void vyr_xaml_set_status_icon_callback(VyrStatusIconFn callback) { status_callback = callback; }
