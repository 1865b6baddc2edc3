// The current-locale signal, localized texts and catalog start-up.

#include <optional>

#include "vyr/l10n_ui/l10n.hpp"
#include "vyr/process/log.hpp"
#include "vyr/reactive/owner.hpp"

namespace vyr::l10n_ui {

namespace {

// State behind the locale functions. The published text outlives the signal handle: when the
// signal has to be remade, it starts from the last published locale and not from the initial one.
struct UiState {
    std::optional<TextSignal> locale;
    std::optional<std::string> published;  // what the signal was last given
    std::function<void(bool)> rtl_hook;
    bool rtl_missing_logged = false;
};

UiState& ui_state() {
    // One state per thread, so the hook has to be set on the thread that calls l10n_startup, and a
    // locale installed on one thread does not change another's signal.
    thread_local UiState state;
    return state;
}

// Creates the signal under the root owner, so it does not belong to whichever view happens to read
// the locale first.
TextSignal make_locale_signal(std::string value) {
    return vyr::reactive::reactive_with_owner(vyr::reactive::reactive_root_owner(),
                                              [&] { return vyr::reactive::signal_new_core_a(std::move(value)); });
}

// A locale read through the signal; remade when its node is gone.
std::string read_locale(bool tracked) {
    TextSignal s = l10n_current_locale();
    // An empty result means the signal's node is gone. The untracked form lets start-up read the
    // locale without subscribing the caller.
    std::optional<std::string> v = tracked ? s.try_get() : vyr::reactive::untrack_core([&] { return s.try_get(); });
    if (v) return *v;
    UiState& st = ui_state();
    // Drops just the handle and keeps published, from which l10n_current_locale builds the
    // replacement. The read below then subscribes to the new node when tracked.
    st.locale.reset();
    s = l10n_current_locale();
    return tracked ? s.get() : s.get_untracked();
}

}  // namespace

// Adds without looking for an earlier argument of the same name; l10n_convert_args settles
// repeats. The index picks the text alternative explicitly.
LocalizedText& LocalizedText::arg(std::string name, std::string text) & {
    arguments.emplace_back(std::move(name), LocalizedArg(std::in_place_index<0>, std::move(text)));
    return *this;
}
LocalizedText& LocalizedText::arg(std::string name, double number) & {
    arguments.emplace_back(std::move(name), LocalizedArg(std::in_place_index<1>, number));
    return *this;
}
// Stores the signal and not its current value, so it is read when the text is resolved.
LocalizedText& LocalizedText::arg(std::string name, TextSignal signal) & {
    arguments.emplace_back(std::move(name), LocalizedArg(signal));
    return *this;
}
LocalizedText& LocalizedText::arg(std::string name, IntSignal signal) & {
    arguments.emplace_back(std::move(name), LocalizedArg(signal));
    return *this;
}
LocalizedText& LocalizedText::arg(std::string name, FloatSignal signal) & {
    arguments.emplace_back(std::move(name), LocalizedArg(signal));
    return *this;
}

LocalizedText l10n_text_new(std::string key) { return LocalizedText{std::move(key), {}, nullptr}; }

// Keeps a pointer to the domain, so the domain must outlive the text and its copies.
LocalizedText l10n_text_domain(const CatalogDomain& domain, std::string key) {
    return LocalizedText{std::move(key), {}, &domain};
}

vyr::l10n::FluentValue l10n_arg_value(const LocalizedArg& arg) {
    using vyr::l10n::fluent_number;
    using vyr::l10n::FluentValue;
    // The cases follow the order of alternatives in LocalizedArg; a change there must be made here
    // too. The default case is the FloatSignal.
    switch (arg.index()) {
        case 0: return FluentValue(std::get<0>(arg));
        case 1: return fluent_number(std::get<1>(arg));
        case 2: return FluentValue(std::get<2>(arg).get());
        // The formatter takes a double, which holds whole numbers exactly up to 2^53.
        case 3: return fluent_number(static_cast<double>(std::get<3>(arg).get()));
        default: return fluent_number(std::get<4>(arg).get());
    }
}

vyr::l10n::FluentArgs l10n_convert_args(const LocalizedArgs& args) {
    vyr::l10n::FluentArgs out;
    out.reserve(args.size());
    // Sets in the order added, so for a repeated name the last value remains.
    for (const auto& [name, value] : args) out.set(name, l10n_arg_value(value));
    return out;
}

TextSignal l10n_current_locale() {
    UiState& st = ui_state();
    if (!st.locale) {
        // Asks for the initial locale only when nothing has been published on this thread.
        if (!st.published) st.published = vyr::l10n::l10n_initial_locale();
        st.locale = make_locale_signal(*st.published);
    }
    return *st.locale;
}

void l10n_install_app_catalogs(std::span<const CatalogSource> catalogs, std::string default_locale) {
    std::string locale = vyr::l10n::l10n_install_catalogs(catalogs, std::move(default_locale));
    TextSignal s = l10n_current_locale();
    // Copies the locale before it is moved into the signal, so a signal remade later starts with
    // the installed locale.
    ui_state().published = locale;
    s.set(std::move(locale));
}

std::string l10n_tr(std::string_view key) {
    std::string locale = read_locale(true);
    return vyr::l10n::l10n_lookup(key, locale, {});
}

// The locale comes from the caller, so the only signals read here are those among the arguments.
std::string l10n_tr_args(std::string_view locale, std::string_view key, const LocalizedArgs& args) {
    return vyr::l10n::l10n_lookup(key, locale, l10n_convert_args(args));
}

std::string l10n_tr_domain(const CatalogDomain& domain, std::string_view locale, std::string_view id,
                           const LocalizedArgs& args) {
    vyr::l10n::FluentArgs converted = l10n_convert_args(args);
    // Registers the domain ahead of formatting, so callers need no separate step for it.
    vyr::l10n::l10n_register_domain(domain);
    return vyr::l10n::l10n_domain_format(domain, locale, id, converted);
}

std::string l10n_text_resolve(const LocalizedText& text) {
    // The tracked locale read, together with the tracked argument reads, makes an effect that
    // shows the text run again when one of them changes.
    std::string locale = read_locale(true);
    if (text.domain) return l10n_tr_domain(*text.domain, locale, text.key, text.arguments);
    return l10n_tr_args(locale, text.key, text.arguments);
}

void l10n_set_rtl_flag_hook(std::function<void(bool)> hook) { ui_state().rtl_hook = std::move(hook); }

void l10n_startup(std::span<const CatalogSource> catalogs, std::string default_locale) {
    l10n_install_app_catalogs(catalogs, std::move(default_locale));
    // Reads back the locale that was negotiated, which can differ from the default passed in, to
    // choose the direction.
    std::string locale = read_locale(false);
    UiState& st = ui_state();
    bool rtl = language_is_rtl(locale);
    if (st.rtl_hook) {
        st.rtl_hook(rtl);
    } else if (!st.rtl_missing_logged) {
        // Set before logging, so repeated start-ups without a hook warn once per thread.
        st.rtl_missing_logged = true;
        vyr::process::log_warn(vyr::l10n::kLogTarget, "rtl_flag_set is not built yet: layout direction not set");
    }
}

}  // namespace vyr::l10n_ui
