// Bundle maps and locale negotiation.

#include <algorithm>
#include <cstdlib>

#include "vyr/l10n/catalog.hpp"
#include "vyr/l10n/format.hpp"
#include "vyr/process/log.hpp"
#include "vyr/process/utf8.hpp"

namespace vyr::l10n {

namespace {

// Without a '-' find answers npos and the whole tag is returned: "zh-TW" gives "zh", "fr" stays
// "fr". An underscore does not separate here.
std::string_view language_subtag(std::string_view tag) { return tag.substr(0, tag.find('-')); }

// Maps script-based Chinese tags to the region tags catalogs may use. It expects a tag without its
// extension, and the views point to literals, so they outlive the call.
std::optional<std::string_view> chinese_alias(std::string_view tag) {
    if (tag == "zh-SG" || tag == "zh-Hans" || tag == "zh-Hans-CN") return "zh-CN";
    if (tag == "zh-Hant" || tag == "zh-Hant-TW") return "zh-TW";
    return std::nullopt;
}

}  // namespace

// The match is exact, including case. The pointer refers to the map's own element and stays valid
// when other tags are inserted.
const FluentBundle* BundleMap::find(std::string_view tag) const noexcept {
    auto it = bundles_.find(tag);
    return it == bundles_.end() ? nullptr : &it->second;
}

// A repeated tag replaces the earlier bundle whole; their messages are not merged.
void BundleMap::insert(std::string tag, FluentBundle bundle) {
    bundles_.insert_or_assign(std::move(tag), std::move(bundle));
}

BundleMap bundle_map_build(std::span<const CatalogSource> catalogs) {
    BundleMap map;
    for (const auto& source : catalogs) {
        FluentBundle bundle(source.locale);
        bundle.add_function("NUMBER", number_function);
        bundle.add_function("DATETIME", datetime_function);
        bundle.set_formatter(value_formatter);
        auto resource = FluentResource::parse(source.text);
        // Counted before the resource is moved into the bundle, since the pointer is empty
        // afterwards.
        if (std::size_t errors = resource->ast().junk.size(); errors > 0)
            vyr::process::log_warn(kLogTarget, "vyr-localization: {}: {} syntax error(s)", source.locale, errors);
        bundle.add_resource(std::move(resource));  // a repeated id keeps its first definition
        // The key is the tag as written, even where the bundle itself fell back to "en" for an
        // unparsable one.
        map.insert(source.locale, std::move(bundle));
    }
    return map;
}

std::string_view locale_strip_unicode_extension(std::string_view tag) { return tag.substr(0, tag.find("-u-")); }

std::optional<std::string> bundle_map_format(const BundleMap& map, std::string_view tag, std::string_view id,
                                             const FluentArgs* args) {
    if (map.empty()) return std::nullopt;
    const std::string_view bare = locale_strip_unicode_extension(tag);
    // Goes from the most to the least specific tag: "zh-TW-u-nu-latn" tries itself, then "zh-TW",
    // then "zh". The alias comes last, so "zh-Hant" reaches "zh-TW" only when there is no "zh"
    // bundle. Once a bundle is chosen, a missing message does not move on to the next one; further
    // fallback is up to the caller.
    const FluentBundle* bundle = map.find(tag);
    if (!bundle) bundle = map.find(bare);
    if (!bundle) bundle = map.find(language_subtag(tag));
    if (!bundle)
        if (auto alias = chinese_alias(bare)) bundle = map.find(*alias);
    if (!bundle) return std::nullopt;

    // Only the first dot splits, so "a.b.c" means attribute "b.c" of message "a".
    std::size_t dot = id.find('.');
    std::string_view message_id = id.substr(0, dot);
    const ast::Message* message = bundle->get_message(message_id);
    if (!message) return std::nullopt;
    const ast::Pattern* pattern = nullptr;
    if (dot != std::string_view::npos) {
        const ast::Attribute* attribute = message->attribute(id.substr(dot + 1));
        if (!attribute) return std::nullopt;
        pattern = &attribute->value;
    } else {
        // A message may consist of attributes alone and then has no text of its own.
        if (!message->value) return std::nullopt;
        pattern = &*message->value;
    }
    std::string out;
    out.reserve(64);
    // No error list is passed, so resolver errors are dropped and whatever text was produced is
    // returned.
    bundle->format_pattern(*pattern, args && !args->empty() ? args : nullptr, out);
    return out;
}

std::string locale_negotiate(std::span<const std::string> requested, const BundleMap& candidates,
                             std::string_view default_locale) {
    for (const auto& raw : requested) {
        std::string tag = raw;
        std::replace(tag.begin(), tag.end(), '_', '-');
        // The answer is the request, not the matching candidate: "fr_CA" with only an "fr" bundle
        // gives "fr-CA", which keeps the region.
        if (!candidates.empty() && (candidates.find(tag) || candidates.find(locale_strip_unicode_extension(tag)) ||
                                    candidates.find(language_subtag(tag))))
            return tag;
        // Needs no candidate, so "en-XA" is accepted even with an empty map.
        if (tag.size() > 2 && tag.ends_with("-XA")) return tag;
    }
    // The default is returned as given, without checking that a bundle exists for it.
    return std::string(default_locale);
}

std::optional<std::string> env_requested_locale() {
    const char* value = std::getenv("VYR_LOCALE");
    if (!value) return std::nullopt;
    std::string_view v(value);
    // Invalid UTF-8 is treated like an unset variable.
    if (!vyr::process::utf8_valid(v)) return std::nullopt;
    return std::string(v);
}

std::string pseudo_accent(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    // Works on bytes: those of multi-byte UTF-8 characters are never ASCII letters, so they pass
    // through intact. Each accented vowel takes two bytes, hence the extra reserve.
    for (char c : text) {
        switch (c) {
            case 'A': out += "\xC3\x81"; break;
            case 'E': out += "\xC3\x89"; break;
            case 'I': out += "\xC3\x8D"; break;
            case 'O': out += "\xC3\x93"; break;
            case 'U': out += "\xC3\x9A"; break;
            case 'Y': out += "\xC3\x9D"; break;
            case 'a': out += "\xC3\xA1"; break;
            case 'e': out += "\xC3\xA9"; break;
            case 'i': out += "\xC3\xAD"; break;
            case 'o': out += "\xC3\xB3"; break;
            case 'u': out += "\xC3\xBA"; break;
            case 'y': out += "\xC3\xBD"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string l10n_strip_isolation_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both marks are three bytes, E2 81 followed by A8 or A9. The bound keeps the look-ahead
        // inside the text, and adding 2 plus the loop's own step skips the whole mark.
        if (i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x81' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool language_is_rtl(std::string_view tag) {
    // Takes both separators, since the tag need not be normalized: "AR_eg" becomes "ar". Lowering
    // only ASCII letters keeps the result independent of the C locale.
    std::string lang(tag.substr(0, tag.find_first_of("-_")));
    for (char& c : lang)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view rtl : {"ar", "dv", "fa", "he", "iw", "ku", "ps", "sd", "ug", "ur", "yi"})
        if (lang == rtl) return true;
    return false;
}

}  // namespace vyr::l10n
