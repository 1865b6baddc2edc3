/*
 * Plain value types for a modal question and its answer, with no behaviour beyond comparison.
 * DialogSpec holds exactly one kind of question and DialogResponse exactly one kind of answer,
 * each in a variant, so code that reads them has to ask which alternative is present.
 */
#pragma once
// The modal questions the framework presents and their answers, as the dialog
// texts of this library and the native answer decoding see them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vyr::spec {

struct DialogButton {
    std::string label;
    std::uint8_t role = 0;  // interpreted by the backend
    friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

// A display name and its patterns (for example "Images" with "*.png", "*.jpg").
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct DialogSpec {
    struct Message {
        std::string title;
        std::vector<DialogButton> buttons;
        // An absent message and an empty one are different values and compare unequal.
        std::optional<std::string> message;
        std::uint8_t kind = 0;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Prompt {
        std::string title;
        std::string placeholder;
        std::string text;
        std::string accept_label;
        std::string cancel_label;
        std::optional<std::string> message;
        friend bool operator==(const Prompt&, const Prompt&) = default;
    };
    struct FileOpen {
        std::string title;
        std::vector<FileFilter> filters;
        bool multiple = false;
        friend bool operator==(const FileOpen&, const FileOpen&) = default;
    };
    struct FolderOpen {
        std::string title;
        friend bool operator==(const FolderOpen&, const FolderOpen&) = default;
    };
    struct FileSave {
        std::string title;
        std::string file_name;
        // It still takes part in the comparison: two specs that differ only here are unequal.
        std::string staged_path;  // not sent to the native picker
        std::vector<FileFilter> filters;
        friend bool operator==(const FileSave&, const FileSave&) = default;
    };

    // The first alternative is the default, so a default-built spec is an empty Message.
    std::variant<Message, Prompt, FileOpen, FolderOpen, FileSave> value;
    // Unequal when the alternatives differ. The defaulted form needs a comparison on each
    // alternative, so a new one must bring its own.
    friend bool operator==(const DialogSpec&, const DialogSpec&) = default;
};

struct DialogResponse {
    struct Button {
        std::uint64_t index = 0;
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Paths {
        std::vector<std::string> paths;
        friend bool operator==(const Paths&, const Paths&) = default;
    };
    // Carries no data, yet stays distinct from an empty text or an empty list of paths.
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };

    // A default-built response holds Button with index 0, so a cancelled dialog has to be stored
    // as Cancelled explicitly.
    std::variant<Button, Text, Paths, Cancelled> value;
    friend bool operator==(const DialogResponse&, const DialogResponse&) = default;
};

}  // namespace vyr::spec
