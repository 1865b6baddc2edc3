#include "drops.hpp"

#include <string_view>

namespace vyr::editor {

std::vector<std::string> dropped_files(const vyr::spec::TransferPayload& payload) {
    std::vector<std::string> paths;
    for (const auto& item : payload.items) {
        for (const auto& entry : item.entries) {
            if (entry.mime != "text/uri-list") continue;
            auto bytes = entry.bytes();
            auto listed = vyr::spec::transfer_file_urls(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            // A list with anything but local files in it is not a drop of files.
            if (!listed) continue;
            paths.insert(paths.end(), listed->begin(), listed->end());
        }
    }
    return paths;
}

std::shared_ptr<const vyr::core::DropTarget> file_drop_target(std::function<void(std::vector<std::string>)> open) {
    auto target = std::make_shared<vyr::core::DropTarget>();
    target->accepted_types = {"text/uri-list"};
    target->on_drop = [open = std::move(open)](vyr::spec::TransferPayload payload, double, double, std::uint8_t,
                                               std::uint8_t operation) -> std::uint8_t {
        std::vector<std::string> paths = dropped_files(payload);
        if (paths.empty()) return 0;
        open(std::move(paths));
        return operation;
    };
    return target;
}

}  // namespace vyr::editor
