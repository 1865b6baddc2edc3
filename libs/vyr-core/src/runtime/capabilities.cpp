#include "vyr/core/runtime/capabilities.hpp"

#include <array>

#include "vyr/core/tree/tree_driver.hpp"

namespace vyr::core {

namespace {

constexpr std::array<std::string_view, kCapCount> kCapNames = {
    "SearchField", "ComboBox", "Stepper", "DateTimePicker", "ColorPicker", "PullRefresh", "Pager",
    "PullRefreshGesture", "DragDrop", "DragExternalImport", "DragExternalExport", "DragMultipleItems",
    "DragFileReferences", "DragDeferredReceipt", "DragFilePromises", "DragExternalMove", "ListRecycling",
    "UndoBridge", "EditBridge", "ListReorder", "NavReorder", "ListDelete", "ListSwipeActions", "ListEditing",
    "ListItem", "Tree", "TreeMove", "TreeSections", "BaselineAlignment", "TextRuns", "TextLinks", "Lottie",
    "NativeSymbols", "Snapshot", "NavSplit", "NavTabs", "NavTabsAdaptive", "NavRepresent", "NavContentList",
    "NavHeader", "Appearance", "AppMenu", "Dialogs", "FileDialogs", "FolderDialog", "Animation", "Cover",
    "CoverSheet", "StatusBarHidden", "TextEditable", "TextSelectable", "LabelSelection", "TextSpellCheck",
    "MultiWindow", "AppBadgeCount", "AppBadgeText", "AppBadgeDot", "Toolbar", "ToolbarSearch", "Inspector",
    "Split", "Cursor", "FontList", "ReduceMotion", "Announce", "ImageDecode", "ImageEncode", "ImageProperties",
    "CanvasBitmap", "CanvasPdf", "WindowStates", "WindowFullscreen", "ContentProtection", "WindowTabbing",
    "DockMenu", "WindowGeometry", "WindowPosition", "WindowLevel", "WindowAppearance", "RequestAttention",
    "FramelessWindow", "OverlayTitleBar", "TransparentWindow", "WindowMaterial", "DragRegion", "StatusItem",
    "AppProgress", "DockVisibility", "Monitors", "DynamicShortcuts", "ListSections", "ShareActions",
    "ScrollOffset", "ScrollPhases", "ScrollSnap", "ScrollZoom", "ScrollKeyboardDismiss", "PagerProgress",
    "ListViewport", "ListReaderScroll", "DisclosureGroup", "ListScrollAlign", "Focusable", "KeyPhases",
    "HitSlop", "NavDrawer", "FormTrailing", "FieldLabel", "NavLargeTitle",
};

}  // namespace

std::string_view cap_name(std::uint8_t code) { return code < kCapNames.size() ? kCapNames[code] : std::string_view{}; }

std::uint8_t with_tree_capability(std::uint8_t code) {
    std::optional<std::uint8_t> level = try_with_tree([&](TreeOps& tree) { return tree.tree_capability(code); });
    return level.value_or(2);
}

}  // namespace vyr::core
