#pragma once
// Files dropped on the editor's window: opened in tabs of their own through the
// same routine as the files the Open dialog or the system hands over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vyr/core/drag_drop.hpp"

namespace vyr::editor {

// The local files a drop carries, in order; none when it carries no file list.
std::vector<std::string> dropped_files(const vyr::spec::TransferPayload& payload);

// A drop target that takes file lists only, and hands their paths to `open`.
std::shared_ptr<const vyr::core::DropTarget> file_drop_target(std::function<void(std::vector<std::string>)> open);

}  // namespace vyr::editor
