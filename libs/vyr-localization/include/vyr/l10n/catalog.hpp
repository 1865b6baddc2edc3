#pragma once
// Message catalogs: the framework's own catalogs, the application's, named
// domains of components, locale negotiation and the lookup chain that turns a
// message key into display text. All state is per thread.
//
// The current-locale signal, LocalizedText and l10n_tr live one level up, in
// vyr/l10n_ui/l10n.hpp.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vyr/l10n/fluent.hpp"

namespace vyr::l10n {

inline constexpr std::string_view kLogTarget = "vyr_localization";

// One catalog: a locale tag as its author wrote it ("en", "zh-TW") and its text.
struct CatalogSource {
    std::string locale;
    std::string text;
};

// A component's own catalog set, defined once as static data. Identified by its
// address: two domains may carry the same name.
struct CatalogDomain {
    std::string name;
    std::string default_locale;
    std::vector<CatalogSource> catalogs;
};

// Locale tag, exactly as written in its source, to its bundle.
class BundleMap {
public:
    bool empty() const noexcept { return bundles_.empty(); }
    std::size_t size() const noexcept { return bundles_.size(); }
    const FluentBundle* find(std::string_view tag) const noexcept;
    void insert(std::string tag, FluentBundle bundle);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, FluentBundle, Hash, std::equal_to<>> bundles_;
};

// The framework's catalogs: "en", "fr", "es", "de", "ja", "zh", "ar", in that order.
const std::vector<CatalogSource>& framework_catalogs();

// A bundle per source, with NUMBER, DATETIME and the value formatter; a
// catalog with syntax errors keeps what parsed and logs one warning.
BundleMap bundle_map_build(std::span<const CatalogSource> catalogs);

// The message (or "message.attribute") of the first bundle the tag selects;
// nothing when that bundle lacks it.
std::optional<std::string> bundle_map_format(const BundleMap& map, std::string_view tag, std::string_view id,
                                             const FluentArgs* args);

// The tag cut before its first "-u-".
std::string_view locale_strip_unicode_extension(std::string_view tag);

// The first requested tag (with '_' read as '-') that the candidates hold
// whole, without its extension or by its language, or that is a pseudo-locale;
// else the default locale.
std::string locale_negotiate(std::span<const std::string> requested, const BundleMap& candidates,
                             std::string_view default_locale);

// VYR_LOCALE when it is set and valid UTF-8 (also when empty), as written.
std::optional<std::string> env_requested_locale();

// Accents the vowels of a text (A → Á, …, y → ý); everything else stays.
std::string pseudo_accent(std::string_view text);

// The text without U+2068 and U+2069.
std::string l10n_strip_isolation_marks(std::string_view text);

// Whether the language of a tag is written right to left (ar, dv, fa, he, iw, ku, ps, sd, ug, ur, yi).
bool language_is_rtl(std::string_view tag);

// --- Per-thread catalog state ---

// Appends each tag not yet in the preferred list.
void l10n_set_preferred_languages(std::span<const std::string> tags);
std::vector<std::string> l10n_preferred_languages();

// Replaces the application's catalogs, stores the default locale and answers
// the negotiated locale. The caller publishes it (vyr::l10n_ui does).
std::string l10n_install_catalogs(std::span<const CatalogSource> catalogs, std::string default_locale);

// The locale a thread starts with: VYR_LOCALE with '_' as '-', else "en".
std::string l10n_initial_locale();
std::string l10n_default_locale();

// The text of a key in a locale: application catalogs (locale, then default
// locale), then the framework's (locale, then "en"); "domain::id" keys go to
// the one registered domain of that name. Missing: the key between U+27E8 and U+27E9.
std::string l10n_lookup(std::string_view key, std::string_view locale, const FluentArgs& args);

// Builds the domain's bundles once; later calls do nothing.
void l10n_register_domain(const CatalogDomain& domain);
// The text of an id in a registered domain: the locale, then the domain's default locale.
std::string l10n_domain_format(const CatalogDomain& domain, std::string_view locale, std::string_view id,
                               const FluentArgs& args);

}  // namespace vyr::l10n
