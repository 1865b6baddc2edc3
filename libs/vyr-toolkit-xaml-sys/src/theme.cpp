// Light and dark: the VYR_THEME override, the application's choice, the window's
// own theme, else the desktop's colour-scheme preference.

#include <QApplication>
#include <QPalette>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "native_handle.hpp"
#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

// The desktop's preference: 0 none, 1 dark, 2 light (the portal's values).
uint32_t desktop_scheme = 0;
// Whether the platform's own palette was dark, read before we set any palette.
bool platform_dark = false;

// Stays null until set_container_theme_hook is called. It holds one hook at a time, so a later
// registration replaces the earlier one.
ContainerThemeHook container_theme_hook = nullptr;

// The argument goes to the hook as it is: a window restricts the work to that window, while
// reapply_theme_all passes null for containers that are in no window yet.
void reapply_container_themes(QWidget* window) {
    if (container_theme_hook != nullptr) container_theme_hook(window);
}

// The platform's theme changing under the main window applies everything again.
const bool theme_change_followed = (set_theme_change_hook(&reapply_theme_all), true);

constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// A value that does not convert to an unsigned number, or that lies above 2, counts as no
// preference. A 1 stays 1 and a 3 becomes 0, so desktop_scheme only receives 0, 1 or 2.
uint32_t scheme_from_variant(const QVariant& value) {
    bool ok = false;
    uint32_t scheme = value.toUInt(&ok);
    return ok && scheme <= 2 ? scheme : 0;
}

// Both the change signal and the re-read end here. An unchanged value returns at once, so repeated
// notifications neither repaint the windows nor call the application back.
void follow_desktop_scheme(uint32_t scheme) {
    if (scheme == desktop_scheme) return;
    // Stored before anything is reapplied, because effective_dark_theme reads this variable while
    // the palettes are being built.
    desktop_scheme = scheme;
    reapply_theme_all();
    // The application hears of the change after the palettes are in place, and only once there is
    // a main window. The callback fires even if an override or the application's own choice keeps
    // the effective theme as it was.
    if (main_window() != nullptr && callbacks().appearance) callbacks().appearance();
}

void desktop_scheme_changed(const QString& name_space, const QString& key, const QVariant& value) {
    if (name_space == kAppearance && key == kColorScheme) follow_desktop_scheme(scheme_from_variant(value));
}

// A failed portal read gives 0, which lets effective_dark_theme fall through to platform_dark.
uint32_t read_desktop_scheme() {
    std::expected<QVariant, PortalMiss> scheme = portal_setting(kAppearance, kColorScheme);
    return scheme ? scheme_from_variant(*scheme) : 0;
}

QColor grey(int level) { return QColor(level, level, level); }

// The first tint entry is the base accent. The fallback is the same blue as entry 0 of the
// standard table in accent_variant.
QColor accent_color() {
    const Tint& t = tint();
    return t.set ? QColor::fromRgb(t.colors[0]) : QColor(0x00, 0x78, 0xD4);
}

// Builds a complete palette from the flag alone, plus the current tint for Highlight and Link. A
// changed tint therefore shows only in palettes built after it.
QPalette theme_palette(bool dark) {
    QPalette palette;
    QColor window = dark ? grey(0x20) : grey(0xF3);
    QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor muted = dark ? grey(0x9D) : grey(0x6E);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? grey(0x1C) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, dark ? grey(0x2A) : grey(0xF9));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, dark ? grey(0x2D) : grey(0xFB));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, dark ? grey(0x2B) : grey(0xF9));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, accent_color());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent_color());
    palette.setColor(QPalette::Light, dark ? grey(0x3A) : QColor(Qt::white));
    palette.setColor(QPalette::Mid, dark ? grey(0x45) : grey(0xC8));
    palette.setColor(QPalette::Dark, dark ? grey(0x14) : grey(0xA0));
    // setColor without a group writes the active, inactive and disabled groups together. These
    // three must therefore come after the general calls above, or the muted text would be
    // overwritten by the normal text colour.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    palette.setColor(QPalette::Disabled, QPalette::Text, muted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    return palette;
}

// Accent variants: the tint when the backend gave one, else a standard blue.
uint32_t accent_variant(int index) {
    // Index 0 is the base accent, 1 to 3 run lighter and 4 to 6 run darker. The tint's colours are
    // read with the same indexes, so both must keep this order.
    static constexpr uint32_t standard[7] = {0x0078D4, 0x429CE3, 0x76B9ED, 0x99EBFF, 0x005A9E, 0x004275, 0x002642};
    const Tint& t = tint();
    // Both sources hold 24-bit RGB, so the opaque alpha byte is added here: 0x0078D4 is returned
    // as 0xFF0078D4.
    return 0xFF000000u | (t.set ? t.colors[index] : standard[index]);
}

// Colours are 0xAARRGGBB. 0xE4000000 is black at alpha 0xE4, so many of the entries are
// translucent and depend on what lies behind them.
struct ThemeColor {
    const char* key;
    uint32_t light;
    uint32_t dark;
};

// The theme resources the framework asks for, with the desktop toolkit's
// standard values. Accent keys come from the tint.
constexpr ThemeColor kThemeColors[] = {
    {"TextFillColorPrimaryBrush", 0xE4000000, 0xFFFFFFFF},
    {"TextFillColorSecondaryBrush", 0x9E000000, 0xC5FFFFFF},
    {"TextFillColorTertiaryBrush", 0x72000000, 0x87FFFFFF},
    {"TextFillColorDisabledBrush", 0x5C000000, 0x5DFFFFFF},
    {"TextControlPlaceholderForeground", 0x9E000000, 0xC5FFFFFF},
    {"SolidBackgroundFillColorBaseBrush", 0xFFF3F3F3, 0xFF202020},
    {"SolidBackgroundFillColorSecondaryBrush", 0xFFEEEEEE, 0xFF1C1C1C},
    {"SolidBackgroundFillColorTertiaryBrush", 0xFFF9F9F9, 0xFF282828},
    {"SolidBackgroundFillColorQuarternaryBrush", 0xFFFFFFFF, 0xFF2C2C2C},
    {"ApplicationPageBackgroundThemeBrush", 0xFFF3F3F3, 0xFF202020},
    {"CardBackgroundFillColorDefaultBrush", 0xB3FFFFFF, 0x0DFFFFFF},
    {"CardBackgroundFillColorSecondaryBrush", 0x80F6F6F6, 0x08FFFFFF},
    {"CardStrokeColorDefaultBrush", 0x0F000000, 0x19000000},
    {"DividerStrokeColorDefaultBrush", 0x0F000000, 0x15FFFFFF},
    {"ControlFillColorDefaultBrush", 0xB3FFFFFF, 0x0FFFFFFF},
    {"ControlFillColorSecondaryBrush", 0x80F9F9F9, 0x15FFFFFF},
    {"ControlStrokeColorDefaultBrush", 0x0F000000, 0x12FFFFFF},
    {"SubtleFillColorSecondaryBrush", 0x09000000, 0x0FFFFFFF},
    {"SystemFillColorCriticalBrush", 0xFFC42B1C, 0xFFFF99A4},
    {"SystemFillColorSuccessBrush", 0xFF0F7B0F, 0xFF6CCB5F},
    {"SystemFillColorCautionBrush", 0xFF9D5D00, 0xFFFCE100},
    {"SystemFillColorAttentionBrush", 0xFF005FB7, 0xFF60CDFF},
};

// Accent names are tried first, then the table, by exact and case-sensitive comparison. An unknown
// key gives nullopt, which lets the caller tell a missing resource from a transparent colour.
std::optional<uint32_t> resource_color(std::string_view key, bool dark) {
    // The position in this array is the index handed to accent_variant, so a name moved here would
    // silently return another shade.
    static constexpr const char* accent_keys[7] = {
        "SystemAccentColor",      "SystemAccentColorLight1", "SystemAccentColorLight2", "SystemAccentColorLight3",
        "SystemAccentColorDark1", "SystemAccentColorDark2",  "SystemAccentColorDark3"};
    for (int i = 0; i < 7; ++i) {
        if (key == accent_keys[i]) return accent_variant(i);
    }
    // A dark theme takes the second lighter shade and a light theme the first darker one. With the
    // standard blue that is 0xFF76B9ED in dark and 0xFF005A9E in light.
    if (key == "AccentFillColorDefaultBrush" || key == "TextControlSelectionHighlightColor") {
        return accent_variant(dark ? 2 : 4);
    }
    // Accent-coloured text goes one step further from the base than fills do: 0xFF99EBFF in dark
    // and 0xFF004275 in light with the standard blue.
    if (key == "AccentTextFillColorPrimaryBrush" || key == "HyperlinkForeground") {
        return accent_variant(dark ? 3 : 5);
    }
    for (const ThemeColor& color : kThemeColors) {
        if (key == color.key) return dark ? color.dark : color.light;
    }
    return std::nullopt;
}

}  // namespace

// Coded 0 for none, 1 for light and 2 for dark. The static is initialised on first use, so it does
// not depend on the initialisation order of other translation units.
int32_t& theme_override() {
    static int32_t value = 0;
    return value;
}

// Uses the same coding as theme_override: 0 leaves the choice to the desktop, 1 is light and 2 is
// dark.
int32_t& app_theme() {
    static int32_t value = 0;
    return value;
}

// Only stores the result, so windows already themed change at the next reapply. An unset variable
// clears any earlier override.
void read_theme_override() {
    const char* value = std::getenv("VYR_THEME");
    int32_t result = 0;
    if (value != nullptr) {
        // At most 16 bytes are scanned, and a result of 16 means the value is too long and is
        // ignored. The match is exact, so "dark" gives 2 while "Dark" gives 0.
        std::size_t length = strnlen(value, 16);
        if (length >= 1 && length <= 15) {
            std::string_view text(value, length);
            if (text == "dark") result = 2;
            else if (text == "light") result = 1;
        }
    }
    theme_override() = result;
}

// The first source that has an opinion wins. With an override of 1 and an application theme of 2
// the answer is light. The codings differ: 2 means dark for the first two sources, while 1 means
// dark for desktop_scheme.
bool effective_dark_theme() {
    if (theme_override() != 0) return theme_override() == 2;
    if (app_theme() != 0) return app_theme() == 2;
    if (desktop_scheme != 0) return desktop_scheme == 1;
    return platform_dark;
}

uint32_t notification_glyph_color() {
    // White unless the desktop says it prefers light.
    return desktop_scheme == 2 ? 0x000000u : 0xFFFFFFu;
}

// A window's own theme is coded 1 for dark and 0 for light. Any other value, and a null window,
// takes the application-wide answer. A window with its own theme thus goes ahead of even
// VYR_THEME.
bool window_is_dark(const HostWindow* window) {
    if (window != nullptr && window->chrome.window_theme == 1) return true;
    if (window != nullptr && window->chrome.window_theme == 0) return false;
    return effective_dark_theme();
}

void apply_window_theme(HostWindow* window) {
    if (window == nullptr) return;
    bool dark = window_is_dark(window);
    window->setPalette(theme_palette(dark));
    // Read after the window's palette is set, so roles the root inherits already carry the new
    // theme. Window is set on the root itself and no longer follows the parent from then on, which
    // is why it has to be renewed at every change.
    QPalette root_palette = window->root->palette();
    root_palette.setColor(QPalette::Window, dark ? grey(0x20) : grey(0xF3));
    window->root->setPalette(root_palette);
    window->root->setAutoFillBackground(true);
    // Set before the container hook runs, so a hook that reads this property sees the new theme.
    window->setProperty("vyr_dark", dark);
    reapply_container_themes(window);
}

void apply_app_palette() {
    // Menus, dialogs and pickers are windows of their own and take this one.
    if (qApp != nullptr) QApplication::setPalette(theme_palette(effective_dark_theme()));
}

// The application palette goes first and the per-window ones after it, so a window with its own
// theme ends up with its own colours.
void reapply_theme_all() {
    apply_app_palette();
    if (HostWindow* main = main_window()) apply_window_theme(main);
    for (HostWindow* window : second_windows()) apply_window_theme(window);
    // Containers not in a window yet follow too.
    reapply_container_themes(nullptr);
}

std::optional<uint32_t> theme_resource_color(std::string_view key, bool dark) { return resource_color(key, dark); }

// Registering does not call the hook. Containers are themed at the next apply_window_theme or
// reapply_theme_all.
void set_container_theme_hook(ContainerThemeHook hook) { container_theme_hook = hook; }

// One tint is shared by the palettes and the accent resources. While its set flag is false the
// standard blue is used instead.
Tint& tint() {
    static Tint value;
    return value;
}

// Once this is true, vyr_xaml_set_tint_colors ignores its input and the tint stays as it is.
bool& tint_frozen() {
    static bool frozen = false;
    return frozen;
}

void watch_desktop_theme() {
    static bool started = false;
    if (started) return;
    started = true;
    // A Window colour with lightness below 128 counts as dark: a grey of 0x20 is 32 and dark, 0xF3
    // is 243 and light. If our own palette were already set, this would measure our choice instead
    // of the platform's.
    platform_dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // Assigned directly instead of through follow_desktop_scheme, so the starting value neither
    // repaints nor calls the application back. The caller has to apply the palettes afterwards.
    desktop_scheme = read_desktop_scheme();
    portal_watch(&desktop_scheme_changed, [] { follow_desktop_scheme(read_desktop_scheme()); });
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" void vyr_xaml_set_app_theme(uint32_t theme) {
    entry_guard([&] {
        // A value other than 1 or 2 clears the application's choice. VYR_THEME and a window's own
        // theme still go ahead of it.
        app_theme() = (theme == 1 || theme == 2) ? static_cast<int32_t>(theme) : 0;
        reapply_theme_all();
    });
}

extern "C" int32_t vyr_xaml_is_dark_theme(void) {
    return entry_guard([] { return effective_dark_theme() ? int32_t{1} : int32_t{0}; });
}

extern "C" int32_t vyr_xaml_element_is_dark(void* element) {
    return entry_guard_or(effective_dark_theme() ? int32_t{1} : int32_t{0}, [&] {
        // When the element has no host window, window_is_dark gets null and answers for the
        // application as a whole.
        HostWindow* window = host_of(handle_widget(element));
        return window_is_dark(window) ? int32_t{1} : int32_t{0};
    });
}

// Returns 1 and writes the colour, or returns 0 and leaves *out untouched for null arguments and
// unknown keys. The theme is the caller's argument, not the one now in effect.
extern "C" int32_t vyr_xaml_theme_resource(const char* key, int32_t dark, uint32_t* out) {
    return entry_guard([&] {
        if (key == nullptr || out == nullptr) return int32_t{0};
        std::optional<uint32_t> color = resource_color(key, dark != 0);
        if (!color) return int32_t{0};
        *out = *color;
        return int32_t{1};
    });
}

extern "C" void vyr_xaml_window_set_theme(void* window, uint32_t theme) {
    entry_guard([&] {
        HostWindow* host = window_from_handle(window);
        if (host == nullptr) return;
        // This coding differs from vyr_xaml_set_app_theme: here 0 is light and 1 is dark, and
        // other values become -1, which follows the application.
        host->chrome.window_theme = theme == 0 ? 0 : theme == 1 ? 1 : -1;
        apply_window_theme(host);
    });
}

extern "C" void vyr_xaml_set_tint_colors(const uint32_t* colors) {
    entry_guard([&] {
        // The caller must supply seven readable entries. Nothing is repainted here, so the colours
        // show at the next reapply.
        if (colors == nullptr || tint_frozen()) return;
        Tint& value = tint();
        // The top byte is dropped because accent_variant adds its own alpha: 0xFF0078D4 is stored
        // as 0x0078D4.
        for (int i = 0; i < 7; ++i) value.colors[i] = colors[i] & 0xFFFFFFu;
        value.set = true;
    });
}
