// Wiping secrets: a prompt's password and every command that carries an answer.

#include <string.h>

#include "vyr/webview/prompts.hpp"
#include "vyr/webview/state.hpp"

namespace vyr::webview {

void secret_wipe(std::string& text) noexcept {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

namespace cmd {
Answer::~Answer() { secret_wipe(answer); }
}  // namespace cmd

}  // namespace vyr::webview
