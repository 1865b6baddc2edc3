/*
 * Turns a drop of files into a list of paths for the editor to open. The target from
 * file_drop_target passes the payload to dropped_files, then either calls open with the paths or
 * refuses the drop, so open never gets a part of an oversized drop. tell_drop_refused sends a
 * message key to the page.
 */
#include "drops.hpp"

#include <string_view>

#include "vyr/process/log.hpp"

namespace vyr::editor {

DroppedFiles dropped_files(const vyr::spec::TransferPayload& payload) {
    DroppedFiles dropped;
    for (const auto& item : payload.items) {
        for (const auto& entry : item.entries) {
            if (entry.mime != "text/uri-list") continue;
            // Kept in a local because the string_view below points into it.
            auto bytes = entry.bytes();
            auto listed = vyr::spec::transfer_file_urls(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (!listed && listed.error() == vyr::spec::FileUrlError::TooManyPaths) dropped.too_many = true;
            // A list with anything but local files in it is not a drop of files.
            if (!listed) continue;
            dropped.paths.insert(dropped.paths.end(), listed->begin(), listed->end());
        }
    }
    // The limit holds for the whole drop: two lists can each be within it and still exceed it
    // together.
    if (dropped.paths.size() > vyr::spec::kFileUrlMaxPaths) dropped.too_many = true;
    if (dropped.too_many) dropped.paths.clear();
    return dropped;
}

std::shared_ptr<const vyr::core::DropTarget> file_drop_target(std::function<void(std::vector<std::string>)> open,
                                                              std::function<void(std::string_view key)> refused) {
    auto target = std::make_shared<vyr::core::DropTarget>();
    target->accepted_types = {"text/uri-list"};
    target->on_drop = [open = std::move(open), refused = std::move(refused)](vyr::spec::TransferPayload payload, double,
                                                                             double, std::uint8_t,
                                                                             std::uint8_t operation) -> std::uint8_t {
        DroppedFiles dropped = dropped_files(payload);
        if (dropped.too_many) {
            vyr::process::log_warn("vyr_editor::files", "a drop of more than {} files was refused",
                                   vyr::spec::kFileUrlMaxPaths);
            if (refused) refused("drop_limit");
            return 0;
        }
        // Nothing usable was dropped, so 0 is returned without calling refused, which is kept for
        // drops over the limit.
        if (dropped.paths.empty()) return 0;
        open(std::move(dropped.paths));
        return operation;
    };
    return target;
}

vyr::core::Task<void> tell_drop_refused(SharedPage page, std::string key) {
    PageReply ignored = co_await page->call("error", Json(std::move(key)), kPageCallMs);
    (void)ignored;
}

}  // namespace vyr::editor
