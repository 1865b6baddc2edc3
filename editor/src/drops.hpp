#pragma once
// Files dropped on the editor's window: opened in tabs of their own through the
// same routine as the files the Open dialog or the system hands over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page.hpp"
#include "vyr/core/tree/drag_drop.hpp"

namespace vyr::editor {

// The local files a drop carries, in order; none when it carries no file list.
// `too_many` when its lists name more files than one drop takes (256): then
// none of them is given.
struct DroppedFiles {
    std::vector<std::string> paths;
    bool too_many = false;
};
DroppedFiles dropped_files(const vyr::spec::TransferPayload& payload);

// A drop target that takes file lists only, and hands their paths to `open`; a
// drop of too many files opens none and calls `refused` with the page's
// catalog key that says why.
std::shared_ptr<const vyr::core::DropTarget> file_drop_target(std::function<void(std::vector<std::string>)> open,
                                                              std::function<void(std::string_view key)> refused);

// Shows the page's notice for a refused drop; its outcome is dropped.
vyr::core::Task<void> tell_drop_refused(SharedPage page, std::string key);

}  // namespace vyr::editor
