// The request filter, the blocked-load backlog and the document-start scripts.

#include "vyr/webview/content.hpp"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "vyr/process/log.hpp"
#include "vyr/process/panic.hpp"
#include "vyr/webview/channel.hpp"
#include "vyr/webview/resources.hpp"

namespace vyr::webview {

namespace {

constexpr std::string_view kTarget = "vyr_piece_webview::content";

// Maps number keys to shared filter contexts. Keys count up from 1 and are not reused after a
// removal, so a stale key finds nothing instead of another's context. The lock guards both the
// counter and the map.
struct FilterRegistry {
    std::mutex lock;
    std::uint64_t next = 1;
    std::map<std::uint64_t, std::shared_ptr<RequestFilterContext>> contexts;
};
FilterRegistry& registry() {
    static FilterRegistry value;
    return value;
}

// Scheme and host of an address: what a log line may say of a page's request
// (its path and query are the page's, and may carry anything).
std::string scheme_and_host(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return "(no scheme)";
    std::string out(url.substr(0, colon + 1));
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return out;
    rest.remove_prefix(2);
    // A backslash ends the authority too, as browsers read it like a slash in web addresses.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // Drops a user name and password: "user:pw@host:8080" leaves "host:8080". The last "@" counts,
    // so one inside the password does not leak the rest.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return out + "//" + std::string(authority);
}

// A JSON string literal also serves as a JavaScript one, quotes included, so the text cannot break
// out of the script around it. Text that is not UTF-8 makes dump throw.
std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Builds the page side of the message bridge. Each send takes the next id, parks its promise's
// resolve under that id and posts name, id and payload as JSON. A reply, through __vyrMessageReply
// or a message event, settles the promise and forgets the id, so a second reply is ignored.
// Running the script again in the same window does nothing, and a handler name the window already
// has is left alone.
std::string bridge_text(const std::vector<std::string>& names) {
    std::string text = "(function(){if(window.vyrMessage)return;var NAMES=";
    text += nlohmann::json(names).dump();
    text += R"JS(;var next=1+Math.floor(Math.random()*1000000000);var waiting=new Map();var hooked=new Set();
function settle(id,value){if(!waiting.has(id))return;var r=waiting.get(id);waiting.delete(id);r(value===undefined?null:value);}
Object.defineProperty(window,'__vyrMessageReply',{value:settle,writable:false});
function send(name,text){var w=window.chrome&&window.chrome.webview;if(!w)return Promise.reject(new Error('no host'));
if(!hooked.has(w)){hooked.add(w);w.addEventListener('message',function(e){var d=e.data;
if(d&&typeof d==='object'&&Object.prototype.hasOwnProperty.call(d,'vyrMessageReply'))settle(d.vyrMessageReply,d.value);});}
var id=next;next=next+1;return new Promise(function(resolve,reject){waiting.set(id,resolve);
try{w.postMessage(JSON.stringify({vyrMessage:name,id:id,payload:text}));}catch(e){waiting.delete(id);reject(e);}});}
Object.defineProperty(window,'vyrMessage',{writable:false,value:function(name,payload){
try{return send(String(name),payload===null||payload===undefined?'':String(payload));}catch(e){return Promise.reject(e);}}});
NAMES.forEach(function(n){if(n in window)return;Object.defineProperty(window,n,{writable:false,
value:Object.freeze({postMessage:function(t){send(n,String(t)).catch(function(){});}})});});
)JS";
    // The channel's wake needs no answer: a bare message, without a reply to settle.
    if (std::find(names.begin(), names.end(), kWakeName) != names.end()) {
        // Added inside the same function, so the run-once check covers it. Without a host it
        // throws at once, whereas vyrMessage gives a rejected promise.
        text +=
            "Object.defineProperty(window,'__vyrChannelWake',{writable:false,value:function(){"
            "var w=window.chrome&&window.chrome.webview;if(!w)throw new Error('no host');w.postMessage(";
        text += json_string(kWakeMessage);
        text += ");}});\n";
    }
    text += "})();";
    return text;
}

// At document start there may be no element to hold the style yet; the script then tries once more
// at the first readystatechange. Setting textContent keeps the CSS from being read as markup.
std::string style_text(std::string_view css) {
    return "(function(){var css=" + json_string(css) +
           ";function add(){var p=document.head||document.documentElement;if(!p)return false;"
           "var s=document.createElement('style');s.setAttribute('data-vyr-user-style','');s.textContent=css;"
           "p.appendChild(s);return true;}"
           "if(!add())document.addEventListener('readystatechange',function(){add();},{once:true});})();";
}

}  // namespace

// Returns true when the request must be blocked. A filter sees the request with its page filled in
// where known; a blocked one goes to the backlog, if there is one, and an allowed main-frame
// document becomes the page for later requests.
bool content_filter_run(RequestFilterContext& context, FilterRequest request) {
    // Leaves before the filter and before the page is remembered, so a bypassed resource address
    // does not become the current page.
    if (context.bypass_resources && resource_url_kind(request.url)) return false;
    if (!request.page_url) {
        // The lock covers only the copy and is released before the filter runs, so a slow filter
        // does not hold up other requests here.
        std::lock_guard guard(context.page_lock);
        if (!context.page_url.empty()) request.page_url = context.page_url;
    }
    bool blocked = true;
    try {
        // With no filter set the expression is false and the request passes; only a filter's own
        // true, or an exception, blocks it.
        blocked = context.filter && *context.filter && (*context.filter)(request);
    } catch (...) {
        // A filter that cannot decide must not let the request through.
        vyr::process::log_warn(kTarget, "vyr-piece-webview: a request filter panicked; blocking a request to {}",
                               scheme_and_host(request.url));
        blocked = true;
    }
    if (blocked) {
        if (context.backlog) {
            // The page named in the backlog is the request's source, else its page, else its own
            // address, as for a first navigation with no page yet.
            std::string page = request.source_url ? *request.source_url
                               : request.page_url ? *request.page_url
                                                  : request.url;
            blocked_load_backlog(*context.backlog,
                                 BlockedLoad{request.url, std::move(page), static_cast<BlockedLoadKind>(request.kind)});
        }
        return true;
    }
    // Reached only by allowed requests, so a blocked navigation leaves the old page address in
    // place. Subframes and other kinds do not change it.
    if (request.main_frame && request.kind == static_cast<std::uint8_t>(BlockedLoadKind::Document)) {
        std::lock_guard guard(context.page_lock);
        if (context.page_url != request.url) context.page_url = request.url;
    }
    return false;
}

std::uint64_t request_filter_register(std::shared_ptr<RequestFilterContext> context) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    const std::uint64_t key = r.next++;
    r.contexts[key] = std::move(context);
    return key;
}

void request_filter_remove(std::uint64_t key) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    // Erasing an unknown key does nothing. A request that already found the context holds a share
    // of it and can finish.
    r.contexts.erase(key);
}

// Returns a shared owner rather than a reference, so the context outlives a removal on another
// thread; null for an unknown key.
std::shared_ptr<RequestFilterContext> request_filter_find(std::uint64_t key) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.contexts.find(key);
    return it == r.contexts.end() ? nullptr : it->second;
}

BlockedLoadKind resource_kind_of_context(std::int32_t context, bool main_frame) {
    using K = BlockedLoadKind;
    using C = ResourceContext;
    switch (static_cast<C>(context)) {
        // The same context value covers pages and frames; only main_frame tells them apart.
        case C::Document: return main_frame ? K::Document : K::Subdocument;
        case C::Stylesheet: return K::Stylesheet;
        case C::Image: return K::Image;
        case C::Media: return K::Media;
        case C::Font: return K::Font;
        case C::Script: return K::Script;
        case C::XmlHttpRequest:
        case C::EventSource: return K::Xhr;
        case C::Fetch: return K::Fetch;
        case C::WebSocket: return K::WebSocket;
        case C::Ping:
        case C::CspViolationReport: return K::Ping;
        case C::TextTrack:
        case C::Manifest:
        case C::SignedExchange:
        case C::Other: return K::Other;
        case C::All: return K::Unknown;
    }
    return K::Unknown;  // above Other
}

// The order is bridge, styles, then user scripts, so a user script listed later can find the
// bridge's functions already defined. Without handler names no bridge is added at all.
std::vector<DocumentScript> bridge_script(const ScriptConfig& config, bool skip_styles) {
    std::vector<DocumentScript> out;
    if (!config.handler_names.empty()) out.push_back({bridge_text(config.handler_names), false, false});
    if (!skip_styles)
        for (const std::string& css : config.user_styles) out.push_back({style_text(css), false, false});
    for (const DocumentScript& script : config.user_scripts) out.push_back(script);
    return out;
}

// An entry with neither flag is written as a bare string, any other as an object:
// ["a",{"source":"b","wait_for_document":true,"top_frame_only":false}].
std::string document_scripts_json(const std::vector<DocumentScript>& scripts) {
    try {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const DocumentScript& entry : scripts) {
            if (!entry.wait_for_document && !entry.top_frame_only) {
                array.push_back(entry.text);
                continue;
            }
            nlohmann::ordered_json object;
            object["source"] = entry.text;
            object["wait_for_document"] = entry.wait_for_document;
            object["top_frame_only"] = entry.top_frame_only;
            array.push_back(std::move(object));
        }
        return array.dump();
    } catch (...) {
        // No scripts give "[]", so an empty result means that the conversion failed, for example
        // on text that is not UTF-8.
        return {};
    }
}

}  // namespace vyr::webview
