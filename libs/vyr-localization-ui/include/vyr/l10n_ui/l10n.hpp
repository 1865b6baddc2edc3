#pragma once
// Localized text for views: the current locale as a reactive signal, texts
// looked up in it (read tracked, so an effect that shows one re-runs when the
// locale or a signal argument changes), and the application's catalog start-up.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vyr/l10n/catalog.hpp"
#include "vyr/reactive/signal.hpp"

namespace vyr::l10n_ui {

using vyr::l10n::CatalogDomain;
using vyr::l10n::CatalogSource;
using vyr::l10n::l10n_set_preferred_languages;
using vyr::l10n::l10n_strip_isolation_marks;
using vyr::l10n::language_is_rtl;

using TextSignal = vyr::reactive::Signal<std::string>;
using IntSignal = vyr::reactive::Signal<std::int64_t>;
using FloatSignal = vyr::reactive::Signal<double>;

// An argument: a text, a number, or a signal read when the text is resolved.
using LocalizedArg = std::variant<std::string, double, TextSignal, IntSignal, FloatSignal>;
using LocalizedArgs = std::vector<std::pair<std::string, LocalizedArg>>;

// A message key with its arguments, resolved when shown.
struct LocalizedText {
    std::string key;
    LocalizedArgs arguments;  // in the order added; a repeated name is appended again
    const CatalogDomain* domain = nullptr;

    LocalizedText& arg(std::string name, std::string text) &;
    LocalizedText& arg(std::string name, const char* text) & { return arg(std::move(name), std::string(text)); }
    LocalizedText& arg(std::string name, double number) &;
    LocalizedText& arg(std::string name, TextSignal signal) &;
    LocalizedText& arg(std::string name, IntSignal signal) &;
    LocalizedText& arg(std::string name, FloatSignal signal) &;
    template <class T>
    LocalizedText&& arg(std::string name, T&& value) && {
        arg(std::move(name), std::forward<T>(value));
        return std::move(*this);
    }
};

LocalizedText l10n_text_new(std::string key);
// A text of a component's catalog domain.
LocalizedText l10n_text_domain(const CatalogDomain& domain, std::string key);

// The current locale, resolved with the tracked read of the current locale.
std::string l10n_text_resolve(const LocalizedText& text);

// The formatter value of an argument; a signal is read tracked.
vyr::l10n::FluentValue l10n_arg_value(const LocalizedArg& arg);
// The arguments as the formatter takes them: sorted by name, a later one replacing an earlier one.
vyr::l10n::FluentArgs l10n_convert_args(const LocalizedArgs& args);

// The signal holding the current locale, created in the root owner on first use:
// VYR_LOCALE (with '_' as '-') when set, else "en", until catalogs are installed.
TextSignal l10n_current_locale();

// Replaces the application's catalogs, stores the default locale, negotiates the
// locale and writes it to the current-locale signal.
void l10n_install_app_catalogs(std::span<const CatalogSource> catalogs, std::string default_locale);

// The text of a key in the current locale (read tracked), without arguments.
std::string l10n_tr(std::string_view key);
std::string l10n_tr_args(std::string_view locale, std::string_view key, const LocalizedArgs& args);
std::string l10n_tr_domain(const CatalogDomain& domain, std::string_view locale, std::string_view id,
                           const LocalizedArgs& args);

// Start-up with the application's catalogs: installs them and passes the
// negotiated locale's direction to the right-to-left hook, subscribing nothing.
void l10n_startup(std::span<const CatalogSource> catalogs, std::string default_locale);

// Where l10n_startup sends the right-to-left flag: the application runtime
// installs its rtl_flag_set here.
void l10n_set_rtl_flag_hook(std::function<void(bool)> hook);

}  // namespace vyr::l10n_ui
