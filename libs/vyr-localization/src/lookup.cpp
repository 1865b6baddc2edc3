// The per-thread catalog state and the lookup chain.

#include <algorithm>

#include "vyr/l10n/catalog.hpp"
#include "vyr/process/borrow.hpp"

namespace vyr::l10n {

namespace {

// Turns a message key and a locale tag into text by trying bundles in a fixed order, and gives the
// key back in brackets when none of them has it. The bundles live in per-thread state, so what one
// thread installs or registers is not seen by another. Preferred languages have to be added before
// catalogs are installed, because installing reads them to negotiate a locale. That locale is
// returned, not stored; lookups take theirs as an argument. A key with "::" goes to a registered
// domain, and other keys go to the app bundles and then the framework ones.
constexpr std::string_view Open = "\xE2\x9F\xA8";                                               // U+27E8
constexpr std::string_view Close = "\xE2\x9F\xA9";                                              // U+27E9
constexpr std::string_view PseudoSuffix = " \xE3\x83\xBB\xE3\x83\xAD\xE3\x83\xB3\xE3\x82\xB0";  // " ・ロング"

struct DomainEntry {
    const CatalogDomain* domain;
    BundleMap bundles;
};

struct L10nState {
    std::string default_locale = "en";
    std::vector<DomainEntry> domains;
    BundleMap app_bundles;
    BundleMap framework_bundles = bundle_map_build(framework_catalogs());
};

vyr::process::BorrowCell<L10nState>& state_cell() {
    thread_local vyr::process::BorrowCell<L10nState> cell("vyr-localization state");
    return cell;
}

vyr::process::BorrowCell<std::vector<std::string>>& preferred_cell() {
    thread_local vyr::process::BorrowCell<std::vector<std::string>> cell("vyr-localization preferred languages");
    return cell;
}

std::string bracketed(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string out;
    // The 6 is the two brackets at three UTF-8 bytes each.
    out.reserve(a.size() + b.size() + c.size() + 6);
    ((((out += Open) += a) += b) += c) += Close;
    return out;
}

// Cuts a trailing "-XA" and answers whether it was there.
bool take_pseudo(std::string_view& locale) {
    // "en-XA" becomes "en", so the bundles are searched with the real locale and only the result
    // is altered.
    if (locale.size() >= 3 && locale.ends_with("-XA")) {
        locale.remove_suffix(3);
        return true;
    }
    return false;
}

std::string pseudo_text(std::string_view text) {
    std::string out = pseudo_accent(text);
    out += PseudoSuffix;
    return out;
}

// Compares addresses, so two domains with the same name are separate entries. Only the pointer is
// kept, so a registered domain must outlive this thread's state.
const DomainEntry* find_domain(const L10nState& s, const CatalogDomain* d) {
    for (const auto& e : s.domains)
        if (e.domain == d) return &e;
    return nullptr;
}

std::string domain_format(const DomainEntry& entry, std::string_view locale, std::string_view id,
                          const FluentArgs& args) {
    bool pseudo = take_pseudo(locale);
    std::optional<std::string> text = bundle_map_format(entry.bundles, locale, id, &args);
    // The domain's own default locale is the fallback here, not the one passed to
    // l10n_install_catalogs.
    if (!text) text = bundle_map_format(entry.bundles, entry.domain->default_locale, id, &args);
    if (!text) return bracketed(entry.domain->name, "::", id);
    return pseudo ? pseudo_text(*text) : std::move(*text);
}

}  // namespace

// Appends to this thread's list instead of replacing it; a tag already present keeps its earlier
// place.
void l10n_set_preferred_languages(std::span<const std::string> tags) {
    preferred_cell().with([&](std::vector<std::string>& list) {
        for (const auto& t : tags)
            if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    });
}

std::vector<std::string> l10n_preferred_languages() {
    return preferred_cell().with([](const std::vector<std::string>& list) { return list; });
}

std::string l10n_initial_locale() {
    auto env = env_requested_locale();
    if (!env) return "en";
    std::replace(env->begin(), env->end(), '_', '-');
    return *env;
}

std::string l10n_install_catalogs(std::span<const CatalogSource> catalogs, std::string default_locale) {
    BundleMap app = bundle_map_build(catalogs);
    std::vector<std::string> requested;
    // A locale from the environment replaces the preferred list entirely; the two are not merged.
    if (auto env = env_requested_locale()) requested.push_back(*env);
    else requested = l10n_preferred_languages();
    return state_cell().with([&](L10nState& s) {
        s.app_bundles = std::move(app);
        s.default_locale = std::move(default_locale);
        // With no app catalogs, the framework's locales are the ones to negotiate among. The
        // parameter was moved from just above, so the default must be read from the state.
        const BundleMap& candidates = s.app_bundles.empty() ? s.framework_bundles : s.app_bundles;
        return locale_negotiate(requested, candidates, s.default_locale);
    });
}

std::string l10n_default_locale() {
    return state_cell().with([](const L10nState& s) { return s.default_locale; });
}

std::string l10n_lookup(std::string_view key, std::string_view locale, const FluentArgs& args) {
    auto guard = state_cell().borrow();
    const L10nState& s = *guard;
    // Splits at the last "::", so "a::b::c" is id "c" in domain "a::b". Such a key never reaches
    // the app or framework bundles.
    if (std::size_t sep = key.rfind("::"); sep != std::string_view::npos) {
        std::string_view name = key.substr(0, sep);
        const DomainEntry* only = nullptr;
        std::size_t count = 0;
        for (const auto& e : s.domains) {
            if (e.domain->name == name) {
                only = &e;
                ++count;
            }
        }
        // An unknown name and a name shared by several domains both end here; l10n_domain_format
        // can still reach the latter, as it finds the domain by address.
        if (count != 1) return bracketed(key);
        return domain_format(*only, locale, key.substr(sep + 2), args);
    }
    bool pseudo = take_pseudo(locale);
    const FluentArgs* a = &args;
    std::optional<std::string> text = bundle_map_format(s.app_bundles, locale, key, a);
    // App text in the default locale wins over framework text in the requested locale.
    if (!text) text = bundle_map_format(s.app_bundles, s.default_locale, key, a);
    if (!text) text = bundle_map_format(s.framework_bundles, locale, key, a);
    if (!text) text = bundle_map_format(s.framework_bundles, "en", key, a);
    if (!text) return bracketed(key);
    return pseudo ? pseudo_text(*text) : std::move(*text);
}

void l10n_register_domain(const CatalogDomain& domain) {
    state_cell().with([&](L10nState& s) {
        // Registering the same object again does nothing, and its bundles are not rebuilt.
        if (find_domain(s, &domain)) return;
        s.domains.push_back(DomainEntry{&domain, bundle_map_build(domain.catalogs)});
    });
}

std::string l10n_domain_format(const CatalogDomain& domain, std::string_view locale, std::string_view id,
                               const FluentArgs& args) {
    auto guard = state_cell().borrow();
    const DomainEntry* entry = find_domain(*guard, &domain);
    if (!entry) return bracketed(domain.name, "::", id);
    return domain_format(*entry, locale, id, args);
}

}  // namespace vyr::l10n
