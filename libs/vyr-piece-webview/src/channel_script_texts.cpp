// Page script texts: the channel's install call and the guard around every
// evaluation of the pump.

#include "vyr/webview/channel.hpp"
#include "vyr/webview/eval.hpp"

namespace vyr::webview {

std::string channel_install_text(std::uint64_t epoch, std::string_view menu_json) {
    std::string text(channel_script());
    text += "(";
    text += std::to_string(epoch);
    text += ",";
    text += menu_json;
    text += ",'";
    text += kWakeName;
    text += "')";
    return text;
}

std::string channel_guard_script(std::string_view page_prefix, std::string_view script) {
    std::string text;
    text.reserve(script.size() + page_prefix.size() + 640);
    text += "/*vyr-channel*/(function(){var p=";
    text += js_string_literal(page_prefix);
    text += R"JS(;var h=String(window.location.href);if(h.length<p.length)return "1\u001fnull";)JS"
            R"JS(for(var i=0;i<p.length;i++){if(h.charCodeAt(i)!==p.charCodeAt(i))return "1\u001fnull";})JS"
            "return ";
    text += eval_expression_form(script);
    text += ";})()";
    return text;
}

void reserve_channel_signal_name(std::vector<std::string>& names) {
    std::erase(names, std::string(kWakeName));
    names.emplace_back(kWakeName);
}

}  // namespace vyr::webview
