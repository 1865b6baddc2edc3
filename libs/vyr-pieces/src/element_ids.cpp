// The element IDs the ready-made pieces put on their views, declared once for
// the registry that checks them and the automation catalog.

#include "vyr/core/tree/element_id.hpp"

namespace {
using vyr::core::ElementIdDecl;
using vyr::core::ElementIdDeclarations;
}  // namespace

// Every line here adds one declaration to the ElementIdDeclarations list, at namespace scope and
// outside any function. The first string is the id and has to match, character for character, what
// the view uses, including a "vyr::" prefix where there is one. Some ids, such as "sidebar" and
// "nav_menu", stand on two lines with identical fields; a change to one of them has to be made to
// its twin as well, or the two declarations disagree. The final flag differs between ids, so a new
// line needs its own value rather than one copied from a neighbour.
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"sidebar", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"nav_menu", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"sidebar", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"nav_reorder_list", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"nav_menu", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"nav_reorder_list", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"nav_sections", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr::search", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr::search", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"document_tab", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"document_close", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"document_new", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"document_strip", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr_menu_item", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr_inspector_done", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr::sidebar_toggle", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_presets", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_shade", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_opacity", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_cancel", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_panel", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_done", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_value", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"color_picker_hue", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"vyr_split_divider", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"number_field", "vyr-pieces", "0.8.6", "", 0, false})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"stepper_decrement", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"stepper_increment", "vyr-pieces", "0.8.6", "", 0, true})
VYR_REGISTER(ElementIdDeclarations, ElementIdDecl{"stepper", "vyr-pieces", "0.8.6", "", 0, false})
