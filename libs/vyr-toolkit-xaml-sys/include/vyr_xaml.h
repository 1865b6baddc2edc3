/*
 * vyr_xaml.h: the flat C interface of the native layer.
 *
 * Conventions for every entry:
 * - Every entry runs on the UI thread (the thread that called vyr_xaml_window_new),
 *   except vyr_xaml_post and vyr_xaml_post_delayed, which any thread may call.
 *   Every callback is called on the UI thread.
 * - No failure crosses the interface: a failing entry returns its neutral value
 *   (null, 0, 0.0 or nothing).
 * - Text in is NUL-terminated UTF-8 (`const char*`); a null pointer reads as "".
 *   Text handed to a callback is valid only for the call. Text and buffers returned
 *   by an entry are released by the caller with the C runtime's free().
 * - Booleans and flags are 32-bit integers, 0 false and anything else true.
 * - Colours are packed 0xAARRGGBB (alpha in the high byte) unless said otherwise.
 * - Handles are untyped pointers owned by the caller. Element handles are freed only
 *   by vyr_xaml_destroy; window handles by their own free entries.
 * - A callback given with an entry gets the caller's 64-bit token first; the drag
 *   and drop callbacks get the element handle first instead. Global callbacks have
 *   one slot each: the next set replaces the previous one, null clears it.
 */
#ifndef VYR_XAML_H
#define VYR_XAML_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ===================================================================== */
/* Shared structs                                                          */
/* ===================================================================== */

/* Window chrome, read only during vyr_xaml_window_new / vyr_xaml_window_new2. */
typedef struct VyrXamlChrome {
    int32_t title_bar_mode; /* 0 standard, 1 extended with system caption, 2 no caption; other = 0 */
    int32_t backdrop;       /* 2 applies backdrop_kind */
    int32_t backdrop_kind;  /* 1 tabbed, 2 transient, other main window */
    int32_t flag;           /* with mode 2: 0 no non-client rendering, else 1-pixel frame margin */
    int32_t resizable;      /* non-zero resizable */
    int32_t placement;      /* 0 system default, 1 centred on a work area, other: at x, y */
    double x;               /* device-independent pixels */
    double y;
} VyrXamlChrome;

/* Animation of the animated setters, valid for the call only. */
typedef struct VyrAnim {
    int32_t delay_ms;
    int32_t duration_ms;
    uint32_t repeat;  /* 0xFFFFFFFF forever, else n means n + 1 passes */
    uint32_t reverse; /* non-zero plays back and forth */
    int32_t sample_count;
    const double* samples; /* progress at equal time steps, 0 start value .. 1 end value */
} VyrAnim;

#define VYR_ANIM_REPEAT_FOREVER 0xFFFFFFFFu

/* One monitor, filled by vyr_xaml_monitors; 368 bytes. */
typedef struct VyrMonitorRecord {
    double x, y, width, height;                     /* device-independent pixels */
    double work_x, work_y, work_width, work_height; /* work area, same units */
    double scale;                                   /* effective DPI / 96 */
    int32_t primary;                                /* 1 for the primary monitor */
    char device_id[160];                            /* NUL-terminated UTF-8 */
    char name[128];                                 /* NUL-terminated UTF-8 */
} VyrMonitorRecord;

/* Element facts, filled by vyr_xaml_query_element; the result's bits say which groups hold. */
typedef struct VyrElementFacts {
    double opacity;                  /* bit 1 */
    double translate_x, translate_y; /* bit 2 */
    double x, y, width, height;      /* bit 4: in the window root's coordinates */
    double red, green, blue, alpha;  /* bit 8: background, each 0..1 */
} VyrElementFacts;

/* An element's role for a screen reader; a heading also has a level. */
enum VyrAccessibilityRole {
    VYR_ROLE_NONE = 0,
    VYR_ROLE_BUTTON = 1,
    VYR_ROLE_TOGGLE_SWITCH = 2,
    VYR_ROLE_SLIDER = 3,
    VYR_ROLE_TEXT_BOX = 4,
    VYR_ROLE_HEADING = 5,
    VYR_ROLE_IMAGE = 6,
    VYR_ROLE_PROGRESS_BAR = 7,
    VYR_ROLE_GROUP = 8,
    VYR_ROLE_TREE = 9,
    VYR_ROLE_TREE_ITEM = 10,
    VYR_ROLE_TAB = 11,
    VYR_ROLE_TAB_LIST = 12 /* the last */
};

/* Accessibility facts, filled by vyr_xaml_query_texts; the caller free()s every non-null text. */
typedef struct VyrAccessibilityFacts {
    int32_t filled;        /* 1 once the texts were read */
    int32_t role;          /* a VyrAccessibilityRole */
    int32_t heading_level; /* 0 none, 1..9 */
    char* name;
    char* status;
    char* automation_id;
    char* value_text;
    int32_t has_number;
    double number;
    int32_t toggled; /* -1 not a toggle, else 0 or 1 */
    int32_t enabled; /* -1 not a control or picker, else 0 or 1 */
    int32_t shown;   /* -1 not in a window, 0 hidden, 1 shown */
    int32_t has_bounds;
    double x, y, width, height;
} VyrAccessibilityFacts;

/* Text metrics, filled by vyr_xaml_measure_text. */
typedef struct VyrTextMetrics {
    double width, height; /* layout bounds */
    double baseline;      /* top to the first line's baseline; 0 without lines */
    double cap_height;    /* ink height of "H" */
    double ink_x, ink_y, ink_width, ink_height;
} VyrTextMetrics;

/* One bound cell of a native list, written by vyr_winui_list_fetch_visible; 40 bytes. */
typedef struct WinuiListVisibleRow {
    uint64_t key; /* element handle of the cell's content canvas, as an integer */
    int64_t row;
    uint64_t binding; /* grows each time the cell is bound or freed */
    double width;
    uint32_t visible; /* 1 when the cell overlaps the viewport */
    uint32_t padding_;
} WinuiListVisibleRow;

/* A civil date, passed by value. */
typedef struct VyrCivilDate {
    int32_t year;
    int32_t month; /* 1..12 */
    int32_t day;   /* date within the month */
} VyrCivilDate;

/* The token of the main window in window callbacks (all bits set). */
#define VYR_XAML_MAIN_WINDOW_TOKEN UINT64_MAX

/* ===================================================================== */
/* Callback types                                                          */
/* ===================================================================== */

typedef void (*VyrPostFn)(void* data); /* owns its data */
typedef void (*VyrVoidFn)(void);
typedef void (*VyrTokenFn)(uint64_t token);

typedef void (*VyrMainActivateFn)(int32_t state); /* 2 activated, 3 deactivated */
typedef void (*VyrInsetFn)(uint64_t token, double inset);
/* What the window-state callback reports and vyr_xaml_window_set_immersive asks for. */
enum VyrWindowState {
    VYR_WINDOW_STATE_NORMAL = 0,
    VYR_WINDOW_STATE_MINIMIZED = 1,
    VYR_WINDOW_STATE_MAXIMIZED = 2,
    VYR_WINDOW_STATE_FULL_SCREEN = 3
};
typedef void (*VyrWindowStateFn)(uint64_t token, uint32_t state); /* a VyrWindowState */
typedef void (*VyrWindowSizeFn)(uint64_t token, uint32_t width, uint32_t height);
typedef void (*VyrWindowActivateFn)(uint64_t token, int32_t active);
typedef void (*VyrContentSizeFn)(uint32_t width, uint32_t height);
typedef void (*VyrForwardFn)(const char* bytes, uint32_t length); /* NUL-separated arguments */
typedef void (*VyrPresentFn)(uint64_t token, int32_t kind, uint64_t index, const char* text);
/* What a status icon reports: an action's id to run (its own action, or an entry of its
   menu), or the menu's quit entry, which closes every window. */
enum VyrStatusIconKind { VYR_STATUS_ICON_ACTION = 0, VYR_STATUS_ICON_CLOSE_ALL = 1 };
typedef void (*VyrStatusIconFn)(int32_t kind, uint64_t value); /* a VyrStatusIconKind */
typedef void (*VyrMenuFn)(uint64_t id);
typedef void (*VyrViewMenuFn)(uint64_t token, uint64_t id); /* an item of one element's menus */
typedef void (*VyrToolbarFn)(uint64_t action, uint64_t kind, uint64_t value, const char* text);

/* Drag and drop: the element handle comes first. */
typedef uint8_t* (*VyrDragPayloadFn)(void* element, double x, double y, uint64_t* length);
typedef void (*VyrDragFreeFn)(uint8_t* buffer, uint64_t length);
typedef int32_t (*VyrDropOverFn)(void* element, double x, double y, const char* types, int32_t inside);
typedef int32_t (*VyrDropFn)(void* element, double x, double y, const uint8_t* data, uint64_t length, int32_t inside);
typedef void (*VyrDropLeaveFn)(void* element);

/* Element callbacks: the caller's token first. */
typedef void (*VyrFrameFn)(uint64_t token, double seconds);
typedef int32_t (*VyrPredicateFn)(uint64_t token);
typedef void (*VyrKeyFn)(uint64_t token, const char* key, const char* text, int32_t modifiers);
enum VyrFocusState { VYR_FOCUS_LOST = 0, VYR_FOCUS_GAINED = 1, VYR_FOCUS_ENTER = 2 };
typedef void (*VyrFocusFn)(uint64_t token, int32_t state); /* a VyrFocusState */
typedef int32_t (*VyrNavKeyFn)(uint64_t token, const char* key, int32_t modifiers);
typedef void (*VyrGestureFn)(uint64_t token, int32_t phase, double a, double b, double c, double d);
typedef void (*VyrTraceFn)(uint64_t token, const char* text);
enum VyrPointerKind { VYR_POINTER_TOUCH = 0, VYR_POINTER_MOUSE = 1, VYR_POINTER_PEN = 2 };
typedef void (*VyrPointerKindFn)(int32_t kind); /* a VyrPointerKind */
/* What a scroll callback reports: the offsets in a and b, the phase in a, or the zoom in a. */
enum VyrScrollReport { VYR_SCROLL_OFFSETS = 0, VYR_SCROLL_PHASE = 1, VYR_SCROLL_ZOOM = 2 };
/* A scroll phase: at rest, moved by a person (a drag or the wheel), or snapping into place. */
enum VyrScrollPhase { VYR_SCROLL_IDLE = 0, VYR_SCROLL_INTERACTING = 1, VYR_SCROLL_SNAPPING = 2 };
typedef void (*VyrScrollFn)(uint64_t token, int32_t kind, double a, double b); /* a VyrScrollReport */

/* Control callbacks: the caller's token first. */
typedef void (*VyrIndexFn)(uint64_t token, int32_t index);
typedef void (*VyrStateFn)(uint64_t token, int32_t state);
typedef void (*VyrSliderFn)(uint64_t token, double value, int32_t phase); /* 0 changing, 1 let go */
typedef void (*VyrTextFn)(uint64_t token, const char* text);
typedef void (*VyrLinkFn)(uint64_t token, const char* url);
typedef void (*VyrRangeFn)(uint64_t token, int32_t start, int32_t end);
/* The part whose size a VyrPartSizeFn reports: a navigation view's pages (all of them,
   or only the one shown), or an inspector's content or its pane. */
enum VyrNavPages { VYR_NAV_ALL_PAGES = 0, VYR_NAV_CURRENT_PAGE = 1 };
enum VyrInspectorPart { VYR_INSPECTOR_CONTENT = 0, VYR_INSPECTOR_PANE = 1 };
typedef void (*VyrPartSizeFn)(uint64_t token, int32_t part, int32_t width, int32_t height);
/* A tab strip's command: the add button (value 0), a tab's close (value 0, text its key),
   or a tab dragged to a new place (value the new index, text its key). */
enum VyrTabCommand { VYR_TAB_NEW = 0, VYR_TAB_CLOSE = 1, VYR_TAB_MOVE = 2 };
typedef void (*VyrTabCommandFn)(uint64_t token, int32_t kind, int32_t value, const char* text); /* a VyrTabCommand */
typedef void (*VyrTreeExpandFn)(uint64_t token, uint64_t id, int32_t expanded);
typedef void (*VyrTreeSelectFn)(uint64_t token, const uint64_t* ids, int32_t count);
typedef void (*VyrTreeRowsFn)(void* tree);
typedef void (*VyrColorFn)(uint64_t token, double red, double green, double blue, double alpha);
typedef void (*VyrDateFn)(uint64_t token, int32_t year, int32_t month, int32_t day);
typedef void (*VyrTimeFn)(uint64_t token, int64_t seconds);

/* Native list callbacks: the list handle first. */
typedef void (*WinuiListFn)(void* list);
/* What a row-invoked call asks, in its code: a click or key sends its Ctrl and Shift bits. */
enum WinuiListRowCode {
    WINUI_LIST_ROW_TOGGLE = 1, /* Ctrl: the row in or out of the selection */
    WINUI_LIST_ROW_RANGE = 2,  /* Shift: the rows from the anchor to this one */
    WINUI_LIST_ROW_ACTIVATE = 4,
    WINUI_LIST_ROW_SELECT_ALL = 16,
    WINUI_LIST_ROW_ADD = 32,   /* the row into the selection */
    WINUI_LIST_ROW_REMOVE = 64 /* the row out of the selection */
};
typedef void (*WinuiListRowInvokedFn)(void* list, int32_t row, int32_t code); /* a WinuiListRowCode */
typedef void (*WinuiListRowActionsFn)(void* list, uint64_t cell_key, int32_t row);
typedef void (*WinuiListActionInvokedFn)(void* list, int32_t row, uint64_t row_key, int32_t side, int32_t index);
typedef int32_t (*WinuiListMoveTargetFn)(void* list, int32_t from, int32_t to);
typedef void (*WinuiListRowMovedFn)(void* list, int32_t from, int32_t to);

/* Web view host callbacks: the view token first (the request filter gets the content key). */
typedef void (*VyrWebUrlFn)(uint64_t token, const char* url);
typedef void (*VyrWebPolicyFn)(uint64_t token, const char* url, uint8_t background);
typedef void (*VyrWebMenuFn)(uint64_t token, const char* id, const char* url, const char* page_url);
typedef uint8_t (*VyrWebFilterFn)(uint64_t content_key, const char* uri, const char* unused, int32_t context,
                                  uint8_t main_document, const char* method); /* non-zero blocks */
typedef void (*VyrWebMessageFn)(uint64_t token, const char* message, const char* source);
typedef void (*VyrWebEvalFn)(uint64_t token, uint64_t request, const char* reply);
typedef void (*VyrWebStateFn)(uint64_t token, const char* state);
typedef void (*VyrWebFilesFn)(uint64_t token, uint64_t request, const char* accept, uint8_t multiple);
/* notice: the JSON of a load error or a lost renderer. */
typedef void (*VyrWebNoticeFn)(uint64_t token, const char* notice);
/* The page's own script dialog opened (1) or closed (0). */
typedef void (*VyrWebDialogFn)(uint64_t token, uint8_t open);
/* Prompts that wait for vyr_webview_xaml_prompt_answer with their request number: a page's
   script dialog (kind 0 alert, 1 confirm, 2 prompt), a request for credentials, a download
   (size negative when unknown). */
typedef void (*VyrWebDialogPromptFn)(uint64_t token, uint64_t request, uint8_t kind, const char* message,
                                     const char* default_text, const char* url);
typedef void (*VyrWebAuthPromptFn)(uint64_t token, uint64_t request, const char* host, const char* realm, uint8_t proxy,
                                   uint32_t failures);
typedef void (*VyrWebDownloadPromptFn)(uint64_t token, uint64_t request, const char* url, const char* name,
                                       const char* mime, int64_t size);
/* A load of the top document ended: loaded (1) or not, the engine's number (0, an HTTP
   status or a network error), the address and the engine's text. */
typedef void (*VyrWebNavigationFn)(uint64_t token, const char* url, const char* text, uint64_t value, uint8_t loaded);
/* The view's history: address, title and "1" (the current entry) or "0" of each entry,
   every field joined to the next by U+001F. */
typedef void (*VyrWebHistoryFn)(uint64_t token, const char* entries);

/* ===================================================================== */
/* Application start and the main window                                   */
/* ===================================================================== */

/* Seven 0xRRGGBB accent tints (accent, light 1-3, dark 1-3); only before the first window. */
void vyr_xaml_set_tint_colors(const uint32_t* colors);
/* Starts the application and opens the main window; null when start failed. Sizes in device-independent pixels. */
void* vyr_xaml_window_new(const char* title, int32_t width, int32_t height, int32_t min_width, int32_t min_height,
                          const VyrXamlChrome* chrome);
/* A new element handle of the main window's content canvas. */
void* vyr_xaml_window_root(void* window);

/* ===================================================================== */
/* Message loop, post queue and timers                                     */
/* ===================================================================== */

/* Runs the message loop until vyr_xaml_quit. */
void vyr_xaml_run(void* window);
/* Ends the message loop: vyr_xaml_run returns. */
void vyr_xaml_quit(void);
/* Any thread: runs fn(data) once on the UI thread. */
void vyr_xaml_post(VyrPostFn fn, void* data);
/* Any thread: runs fn(data) once on the UI thread, no earlier than delay_ms from now. */
void vyr_xaml_post_delayed(uint32_t delay_ms, VyrPostFn fn, void* data);
/* Non-zero keeps a hidden shell window so posts survive the main window. */
void vyr_xaml_set_keep_shell(int32_t flag);
/* Tears down the main window; the post queue stays alive. */
void vyr_xaml_destroy_main_window(void);

/* ===================================================================== */
/* Window events and chrome                                                */
/* ===================================================================== */

void vyr_xaml_set_main_activate_callback(VyrMainActivateFn callback);
void vyr_xaml_set_request_close_callback(VyrVoidFn callback);
void vyr_xaml_set_appearance_callback(VyrVoidFn callback);
void vyr_xaml_set_inset_callback(VyrInsetFn callback);
void vyr_xaml_set_window_state_callback(VyrWindowStateFn callback);
/* Second windows: content size, close (the window is only hidden), activate. */
void vyr_xaml_set_window_callbacks(VyrWindowSizeFn size, VyrTokenFn close, VyrWindowActivateFn activate);
/* Main window content size; the window argument is not used. Reports the current size at once. */
void vyr_xaml_set_content_size_callback(void* window, VyrContentSizeFn callback);
/* Marks (non-zero) or unmarks the element as a window drag area. */
void vyr_xaml_set_drag_region(void* element, int32_t flag);

/* ===================================================================== */
/* Window operations, second windows and monitors                          */
/* ===================================================================== */

void vyr_xaml_window_show(void* window);
void vyr_xaml_window_raise(void* window);
/* Non-zero: flash until foreground; zero: flash three times. */
void vyr_xaml_window_flash(void* window, int32_t flag);
void vyr_xaml_window_set_title(void* window, const char* title);
/* Position (x, y) and/or content size (width, height), device-independent pixels. */
void vyr_xaml_window_place(void* window, int32_t has_position, double x, double y, int32_t has_size, double width,
                           double height);
/* Content size limits in device-independent pixels, 0 for none. */
void vyr_xaml_window_set_content_limits(void* window, double min_width, double min_height, double max_width,
                                        double max_height);
/* What vyr_xaml_window_set_controls sets. */
enum VyrWindowControl {
    VYR_WINDOW_TOPMOST = 0,
    VYR_WINDOW_HIDDEN_FROM_TASKBAR = 1,
    VYR_WINDOW_RESIZABLE = 2,
    VYR_WINDOW_MAXIMIZE_BOX = 3,
    VYR_WINDOW_MINIMIZE_BOX = 4,
    VYR_WINDOW_CLOSABLE = 5,
    VYR_WINDOW_SHOWN = 6
};
/* which: a VyrWindowControl. */
void vyr_xaml_window_set_controls(void* window, int32_t which, int32_t flag);
/* 0 light, 1 dark, anything else follows the application. */
void vyr_xaml_window_set_theme(void* window, uint32_t theme);
/* mode: a VyrWindowState; others do nothing. */
void vyr_xaml_window_set_immersive(void* window, uint32_t mode);
void vyr_xaml_window_set_hidden_from_capture(void* window, int32_t flag);
/* Second windows: the menu bar from menu record text. */
void vyr_xaml_window_set_menu(void* window, const char* menu);
/* Main window (null = main): content width and height in device-independent pixels. */
void vyr_xaml_window_get_size(void* window, double* width, double* height);
/* Outer rectangle x, y, width, height into out[4]; 1 on success, else 0. */
int32_t vyr_xaml_window_metrics(void* window, double* out);
/* Second windows: a new element handle of the content canvas. */
void* vyr_xaml_window_handle(void* window);
/* Second windows: frees the window and its records. */
void vyr_xaml_window_free(void* window);
/* A second window; sizes in device-independent pixels; token goes to the second-window callbacks. */
void* vyr_xaml_window_new2(const char* title, int32_t width, int32_t height, uint64_t token, int32_t owned,
                           const VyrXamlChrome* chrome);
/* Fills at most capacity records (records may be null); answers the monitor count. */
int32_t vyr_xaml_monitors(VyrMonitorRecord* records, int32_t capacity);
/* 1 on a recent enough platform for the modern chrome, else 0. */
int32_t vyr_xaml_modern_windows(void);
/* The cursors vyr_xaml_set_cursor shows; any other kind shows the arrow. */
enum VyrCursorKind {
    VYR_CURSOR_DEFAULT = 0, /* the element's own cursor again */
    VYR_CURSOR_ARROW = 1,
    VYR_CURSOR_IBEAM = 2,
    VYR_CURSOR_WAIT = 3,
    VYR_CURSOR_CROSS = 4,
    VYR_CURSOR_UP_ARROW = 5,
    VYR_CURSOR_RESIZE_NW_SE = 6,
    VYR_CURSOR_RESIZE_NE_SW = 7,
    VYR_CURSOR_RESIZE_W_E = 8,
    VYR_CURSOR_RESIZE_N_S = 9,
    VYR_CURSOR_MOVE = 10,
    VYR_CURSOR_NOT_ALLOWED = 11,
    VYR_CURSOR_HAND = 12,
    VYR_CURSOR_APP_STARTING = 13,
    VYR_CURSOR_HELP = 14,
    VYR_CURSOR_PIN = 15,
    VYR_CURSOR_PERSON = 16,
    VYR_CURSOR_HIDDEN = 17
};
/* kind: a VyrCursorKind. */
void vyr_xaml_set_cursor(void* element, int32_t kind);

/* ===================================================================== */
/* Single-instance hand-over                                               */
/* ===================================================================== */

/* 0 when a running instance took this command line (exit with 0); 1 otherwise. */
int32_t vyr_xaml_claim_instance(const char* app_id);
void vyr_xaml_set_forward_callback(VyrForwardFn callback);

/* ===================================================================== */
/* Theme and accent colours                                                */
/* ===================================================================== */

/* 1 light, 2 dark, other follow the system. */
void vyr_xaml_set_app_theme(uint32_t theme);
int32_t vyr_xaml_is_dark_theme(void);
/* 1 when the element's window shows dark. */
int32_t vyr_xaml_element_is_dark(void* element);
/* Theme colour of key for the light or dark theme into *out; 1 when found. */
int32_t vyr_xaml_theme_resource(const char* key, int32_t dark, uint32_t* out);

/* ===================================================================== */
/* Window capture                                                          */
/* ===================================================================== */

/* PNG bytes of the element as it is drawn (its children included), fitted into max_width x
 * max_height without enlarging (0 for either: natural size); free() it. Null with length 0 when
 * the element is unknown or has no pixels. */
uint8_t* vyr_xaml_capture_element(void* element, int32_t max_width, int32_t max_height, int32_t* length);
/* Writes a PNG of the main window; 0 on success, else a status code (1 null window, 9 failure). */
int32_t vyr_xaml_snapshot_window(void* window, const char* path);
int32_t vyr_xaml_snapshot_second_window(void* window, const char* path);
/* Snapshot offset (x, y) into out[2]; 0 on success, 1 for a null pointer. */
int32_t vyr_xaml_snapshot_offset(void* window, double* out);

/* ===================================================================== */
/* Menu bar, menus and popovers                                            */
/* ===================================================================== */

/* Replaces the main window's menu bar and accelerator table (menu record text). */
void vyr_xaml_set_app_menu(void* window, const char* menu);
void vyr_xaml_set_menu_callback(VyrMenuFn callback);
/* The name and version the about box of a standard about item shows (UTF-8, may be null). */
void vyr_xaml_set_about_info(const char* name, const char* version);
/* Sets (or with empty text removes) the element's context menu. */
void vyr_xaml_set_context_menu(void* element, const char* menu);
/* Opens the menu below the element now. */
void vyr_xaml_show_context_menu(void* element, const char* menu);
/* The action items of the element's context menu and of the menus opened below it call
 * callback(token, id) instead of the menu callback; a null callback gives them back to it. */
void vyr_xaml_set_view_menu_callback(void* element, uint64_t token, VyrViewMenuFn callback);
/* Shows content in a popover at anchor; callback(token) on user dismissal. 1 when shown. */
int32_t vyr_xaml_popover(void* anchor, void* content, double width, double height, uint64_t token, VyrTokenFn callback);
/* Closes the popover showing content (given to vyr_xaml_popover); no callback. */
void vyr_xaml_close_popover(void* content);

/* ===================================================================== */
/* Window toolbar                                                          */
/* ===================================================================== */

/* Inserts toolbar item records at index; second non-zero: window is a second window. */
void vyr_xaml_toolbar_insert(void* window, int32_t second, int32_t index, const char* records);
/* Attaches (or drops) the window's toolbar and relays the window out. */
void vyr_xaml_toolbar_sync(void* window, int32_t second);
/* The kind a toolbar callback reports, with what value and text carry. */
enum VyrToolbarEvent {
    VYR_TOOLBAR_TOGGLED = 0,       /* value: 1 checked, 0 not */
    VYR_TOOLBAR_TEXT_CHANGED = 1,  /* text: the search box's text */
    VYR_TOOLBAR_SEGMENT = 2,       /* value: the selected segment's index */
    VYR_TOOLBAR_TEXT_SUBMITTED = 3 /* text: the search box's text */
};
/* kind: a VyrToolbarEvent. */
void vyr_xaml_set_toolbar_callback(VyrToolbarFn callback);
void vyr_xaml_toolbar_focus_item(void* window, const char* id);
void vyr_xaml_toolbar_set_text(void* window, const char* id, const char* text);
void vyr_xaml_toolbar_set_checked(void* window, const char* id, int32_t on);
void vyr_xaml_toolbar_set_selected(void* window, const char* id, int32_t index);
void vyr_xaml_toolbar_set_item_enabled(void* window, const char* id, int32_t on);
/* Suggestions separated by U+001F. */
void vyr_xaml_toolbar_set_suggestions(void* window, const char* id, const char* list);
/* tooltip may be null. */
void vyr_xaml_toolbar_set_label(void* window, const char* id, const char* label, const char* tooltip);
void vyr_xaml_toolbar_remove(void* window, const char* id);
/* Toggles the first live navigation pane; 1 when toggled. */
int32_t vyr_xaml_toggle_sidebar(void);

/* ===================================================================== */
/* Dialogs and pickers: answers arrive through the present callback        */
/* ===================================================================== */

/* kind 1 button index, 2 prompt text, 3 paths joined by U+001F, other cancelled. */
void vyr_xaml_set_present_callback(VyrPresentFn callback);
/* buttons: up to three labels joined by U+001F; codes: decimal, joined by ",". */
void vyr_xaml_present_dialog(uint64_t token, const char* title, const char* message, const char* buttons,
                             const char* codes, void* window);
void vyr_xaml_present_prompt(uint64_t token, const char* title, const char* message, const char* placeholder,
                             const char* initial, const char* ok_label, const char* cancel_label, void* window);
/* filters: "Label|ext,ext" items joined by U+001F. */
void vyr_xaml_present_file_open(uint64_t token, const char* title, const char* filters, int32_t multiple, void* window);
void vyr_xaml_present_file_save(uint64_t token, const char* title, const char* suggested_name, const char* filters,
                                void* window);
void vyr_xaml_present_folder_open(uint64_t token, const char* title, void* window);
/* Closes the request's dialog or picker; its completion answers. */
void vyr_xaml_dismiss_dialog(uint64_t token);

/* ===================================================================== */
/* Taskbar, window icon, jump list, toast                                  */
/* ===================================================================== */

/* kind 0 none, 1 count, other dot. */
void vyr_xaml_set_app_badge(int32_t kind, uint32_t count);
/* The application's progress on its launcher: none, under way for an unknown time, or a
 * value shown as under way, paused or failed. */
enum VyrAppProgress {
    VYR_APP_PROGRESS_NONE = 0,
    VYR_APP_PROGRESS_INDETERMINATE = 1,
    VYR_APP_PROGRESS_NORMAL = 2,
    VYR_APP_PROGRESS_PAUSED = 3,
    VYR_APP_PROGRESS_ERROR = 4
};
/* state: a VyrAppProgress, any other none; value 0..1. */
void vyr_xaml_set_app_progress(int32_t state, double value);
void vyr_xaml_set_app_icon(void* window, const char* path);
/* entries: LF-separated lines of title TAB URL. */
void vyr_xaml_set_jump_list(const char* app_id, const char* entries);
/* A short feedback text shown over the element's window. */
void vyr_xaml_toast(void* element, const char* text);

/* ===================================================================== */
/* System queries and settings watchers                                    */
/* ===================================================================== */

/* Font families joined by U+001E, faces by U+001F fields; never null; free() it. */
char* vyr_xaml_font_families(void);
double vyr_xaml_system_text_scale(void);
int32_t vyr_xaml_reduce_motion(void);
void vyr_xaml_watch_text_scale(VyrVoidFn callback);
void vyr_xaml_watch_reduce_motion(VyrVoidFn callback);
void vyr_xaml_open_url(const char* url);

/* ===================================================================== */
/* Drag and drop                                                           */
/* ===================================================================== */

/* The payload callback answers a transfer blob (or null); free is called once per buffer. */
void vyr_xaml_drag_source(void* element, VyrDragPayloadFn payload, VyrDragFreeFn free_buffer);
void vyr_xaml_drop_target(void* element, VyrDropOverFn over, VyrDropFn drop, VyrDropLeaveFn leave);

/* ===================================================================== */
/* Notification-area icons                                                 */
/* ===================================================================== */

/* Adds or updates the icon with this id. */
void vyr_xaml_status_icon_set(const char* id, const char* tooltip, const char* glyph, const char* image_path,
                              int32_t template_image, uint64_t token, const char* menu);
/* Removes every icon whose id is not among the LF-separated ids. */
void vyr_xaml_status_icon_retain(const char* ids);
void vyr_xaml_set_status_icon_callback(VyrStatusIconFn callback);

/* ===================================================================== */
/* Element handles and the element tree                                    */
/* ===================================================================== */

void vyr_xaml_add_child(void* parent, void* child);
void vyr_xaml_remove_child(void* parent, void* child);
/* Moves element from its parent to the end of new_parent. */
void vyr_xaml_reparent(void* new_parent, void* element);
/* Forgets the handle in every table and frees it; never pass it again. */
void vyr_xaml_destroy(void* element);
/* A new handle of the main window's root canvas. */
void* vyr_xaml_window_root_canvas(void* window);
void vyr_xaml_resize(void* element, double width, double height);
void vyr_xaml_set_visible(void* element, int32_t visible);
void vyr_xaml_set_enabled(void* element, int32_t enabled);
void vyr_xaml_set_flow_direction(void* element, int32_t right_to_left);
/* Makes the element receive pointer input. */
void vyr_xaml_hit_testable(void* element);
/* Lets pointer input pass through until something makes the element hit-testable again. */
void vyr_xaml_set_not_hit_testable(void* element);
/* callback(token) each time the control is loaded. */
void vyr_xaml_on_control_loaded(void* element, uint64_t token, VyrTokenFn callback);

/* ===================================================================== */
/* Containers, backgrounds and surfaces                                    */
/* ===================================================================== */

void* vyr_xaml_container_new(void);
/* Background colour, animated from the current one when anim is not null. */
void vyr_xaml_container_animate_background(void* element, uint32_t color, const VyrAnim* anim);
void vyr_xaml_container_set_background(void* element, uint32_t color);
/* width <= 0 removes the border. */
void vyr_xaml_container_set_border(void* element, uint32_t color, double width);
void vyr_xaml_container_set_card(void* element, double radius);
void vyr_xaml_container_set_corner(void* element, double radius);
/* points: start x, start y, end x, end y as fractions of the size; count stops. */
void vyr_xaml_container_set_linear_gradient(void* element, const double* points, const double* offsets,
                                            const uint32_t* colors, int32_t count);
void vyr_xaml_container_set_radial_gradient(void* element, double center_x, double center_y, double radius,
                                            const double* offsets, const uint32_t* colors, int32_t count);
void vyr_xaml_container_set_conic_gradient(void* element, double center_x, double center_y, double start_angle,
                                           const double* offsets, const uint32_t* colors, int32_t count);
void vyr_xaml_container_set_shadow(void* element, uint32_t color, double blur, double offset_x, double offset_y);
/* The corners a surface rounds. */
enum VyrCorner {
    VYR_CORNER_TOP_LEFT = 1,
    VYR_CORNER_TOP_RIGHT = 2,
    VYR_CORNER_BOTTOM_RIGHT = 4,
    VYR_CORNER_BOTTOM_LEFT = 8,
    VYR_CORNERS_ALL = 15
};
/* corner_mask: VyrCorner bits. */
void vyr_xaml_container_set_surface(void* element, double radius, int32_t corner_mask, int32_t clip);
void vyr_xaml_default_background(void* element);
/* callback(token) when Escape is pressed inside the cover. */
void vyr_xaml_cover_escape(void* element, uint64_t token, VyrTokenFn callback);
void vyr_xaml_cover_capture_focus(void* element, int32_t capture);

/* ===================================================================== */
/* Geometry, transforms, opacity, animation and frames                     */
/* ===================================================================== */

void vyr_xaml_set_geometry(void* element, int32_t x, int32_t y, int32_t width, int32_t height);
/* anim is never null here. */
void vyr_xaml_set_geometry_animated(void* element, double x, double y, double width, double height,
                                    const VyrAnim* anim);
/* Rotation in degrees about the centre; anim null sets at once. */
void vyr_xaml_set_transform(void* element, double translate_x, double translate_y, double scale_x, double scale_y,
                            double rotation, const VyrAnim* anim);
void vyr_xaml_set_opacity(void* element, double opacity, const VyrAnim* anim);
/* callback(token, seconds) once at the next frame. */
void vyr_xaml_request_frame(uint64_t token, VyrFrameFn callback);
void vyr_xaml_cancel_frame(uint64_t token);

/* ===================================================================== */
/* Keyboard input and focus                                                */
/* ===================================================================== */

/* Key modifier bits, and the key's phase: a repeat, or the key going up. */
enum VyrKeyBits {
    VYR_KEY_SHIFT = 1,
    VYR_KEY_CTRL = 2,
    VYR_KEY_ALT = 4,
    VYR_KEY_COMMAND = 8,
    VYR_KEY_MODIFIERS = 0xF, /* the four above */
    VYR_KEY_REPEAT = 0x100,
    VYR_KEY_RELEASED = 0x200
};
void vyr_xaml_set_focusable(void* element, uint64_t token, VyrPredicateFn enabled, VyrPredicateFn full_keyboard,
                            VyrKeyFn key, VyrFocusFn focus);
void vyr_xaml_enable_focus(void* element, uint64_t token, VyrFocusFn focus);
/* "Escape", "ArrowUp", "ArrowDown" in text fields; non-zero at key-down consumes the key. */
void vyr_xaml_set_escape_callback(VyrNavKeyFn callback);
/* live 0 makes the subtree inert; non-zero undoes one earlier inert call. */
void vyr_xaml_set_inert(void* element, int32_t live);

/* ===================================================================== */
/* Element queries and accessibility                                       */
/* ===================================================================== */

/* Empty texts and role 0 leave earlier values; hidden is the flag as it now stands
 * (0 shows a hidden element to assistive technology again). */
void vyr_xaml_set_accessibility(void* element, const char* name, const char* description, const char* status,
                                uint32_t role, int32_t heading_level, int32_t hidden);
void vyr_xaml_set_automation_id(void* element, const char* id);
/* Empty text removes the tooltip. */
void vyr_xaml_set_tooltip(void* element, const char* text);
void vyr_xaml_announce(const char* text, int32_t assertive);
/* Answers the valid bits: 1 opacity, 2 translation, 4 position and size, 8 colour. */
int32_t vyr_xaml_query_element(void* element, VyrElementFacts* out);
void vyr_xaml_query_texts(void* element, VyrAccessibilityFacts* out);

/* ===================================================================== */
/* Gestures, pointer tracking and hit slop                                 */
/* ===================================================================== */

/* The recognisers of vyr_xaml_enable_gesture. */
enum VyrGestureKind {
    VYR_GESTURE_TAP = 0,
    VYR_GESTURE_LONG_PRESS = 1,
    VYR_GESTURE_PAN = 2,
    VYR_GESTURE_HOVER = 3,
    VYR_GESTURE_PINCH = 4, /* also Ctrl and the wheel */
    VYR_GESTURE_WHEEL = 5, /* both axes */
    VYR_GESTURE_WHEEL_HORIZONTAL = 6,
    VYR_GESTURE_ROTATE = 7,
    VYR_GESTURE_DOUBLE_TAP = 8,
    VYR_GESTURE_PRESS = 9,
    VYR_GESTURE_TRACE = 10 /* reports go to the trace callback */
};

/* The phases a VyrGestureFn reports, and what a, b, c, d hold: positions are
 * relative to the element, 0 where nothing is said. */
enum VyrGesturePhase {
    VYR_GESTURE_PHASE_TAP = 0,             /* x, y */
    VYR_GESTURE_PHASE_PAN_BEGAN = 1,       /* where the pan started */
    VYR_GESTURE_PHASE_PAN_MOVED = 2,       /* x, y, the translation so far */
    VYR_GESTURE_PHASE_PAN_ENDED = 3,       /* x, y, the whole translation */
    VYR_GESTURE_PHASE_LONG_PRESS = 4,      /* x, y */
    VYR_GESTURE_PHASE_PINCH_BEGAN = 5,     /* x, y, 1.0 */
    VYR_GESTURE_PHASE_PINCH_CHANGED = 6,   /* x, y, the scale */
    VYR_GESTURE_PHASE_PINCH_ENDED = 7,     /* x, y, the whole scale */
    VYR_GESTURE_PHASE_WHEEL = 8,           /* x, y, scroll x, scroll y: 40 pixels a notch */
    VYR_GESTURE_PHASE_HOVER_ENTERED = 10,  /* x, y */
    VYR_GESTURE_PHASE_HOVER_MOVED = 11,    /* x, y */
    VYR_GESTURE_PHASE_HOVER_EXITED = 12,   /* the last x, y */
    VYR_GESTURE_PHASE_ROTATE_BEGAN = 13,   /* x, y */
    VYR_GESTURE_PHASE_ROTATE_CHANGED = 14, /* x, y, the rotation in radians */
    VYR_GESTURE_PHASE_ROTATE_ENDED = 15,   /* x, y, the whole rotation */
    VYR_GESTURE_PHASE_DOUBLE_TAP = 16,     /* x, y */
    VYR_GESTURE_PHASE_PRESS_BEGAN = 17,    /* x, y */
    VYR_GESTURE_PHASE_PRESS_ENDED = 18,    /* the last x, y */
    VYR_GESTURE_PHASE_PAN_VELOCITY = 19    /* x, y, velocity x, y in pixels a second; before a pan's end */
};

/* The drag modes of vyr_xaml_set_drag_mode; any other value is free. */
enum VyrDragMode { VYR_DRAG_FREE = 0, VYR_DRAG_HORIZONTAL = 1, VYR_DRAG_VERTICAL = 2 };

/* Attaches one recogniser of a VyrGestureKind; phases and values go to callback. */
void vyr_xaml_enable_gesture(void* element, uint64_t token, int32_t kind, VyrGestureFn callback);
/* A VyrDragMode. */
void vyr_xaml_set_drag_mode(void* element, int32_t mode);
void vyr_xaml_set_trace_callback(VyrTraceFn callback);
void vyr_xaml_set_hit_slop(void* element, double left, double top, double right, double bottom);
/* 0 touch, 1 mouse, 2 pen. */
int32_t vyr_xaml_primary_pointer(void);
void vyr_xaml_set_pointer_kind_callback(VyrPointerKindFn callback);

/* ===================================================================== */
/* Scroll views                                                            */
/* ===================================================================== */

/* A scroll view; its content canvas handle through content (may be null). */
void* vyr_xaml_scroll_new(void** content, int32_t horizontal);
/* Where a scroll comes to rest: anywhere, on whole pages, or on multiples of snap_interval. */
enum VyrScrollSnap { VYR_SNAP_NONE = 0, VYR_SNAP_PAGES = 1, VYR_SNAP_INTERVAL = 2 };
/* snap_mode: a VyrScrollSnap, any other the interval; max_zoom > 0 enables zoom. */
void vyr_xaml_scroll_configure(void* scroll, uint64_t token, int32_t hide_bars, int32_t snap_mode, double snap_interval,
                               double min_zoom, double max_zoom, int32_t report_offsets, int32_t report_phases,
                               VyrScrollFn callback);
void vyr_xaml_scroll_size_content(void* content, int32_t width, int32_t height);
/* Scrolls as little as needed to show the rectangle (content coordinates). */
void vyr_xaml_scroll_reveal(void* scroll, double x, double y, double width, double height, int32_t animated);
/* Zooms about the viewport's centre, within the configured limits; nothing while zoom is off. */
void vyr_xaml_scroll_zoom(void* scroll, double zoom, int32_t animated);
/* Writes 0, then the element's actual size. */
void vyr_xaml_actual_size(void* element, double* width, double* height);

/* ===================================================================== */
/* Images and the kept-image registry                                      */
/* ===================================================================== */

/* Fit mode: 0 contain, 1 cover, 2 stretch. Kind: 0 own colours, 1 tinted, 2 monochrome,
 * 3 tinted and monochrome without tint. */
/* Stores a copy of encoded image bytes under id; 1 on success. */
int32_t vyr_xaml_image_keep(uint64_t id, const uint8_t* bytes, int32_t length);
void vyr_xaml_image_release(uint64_t id);
void* vyr_xaml_image_from_kept(uint64_t id, int32_t mode);
void* vyr_xaml_image_from_bytes(const uint8_t* bytes, int32_t length, int32_t mode);
/* A web URL or a file path. */
void* vyr_xaml_image_load(const char* path_or_url, int32_t mode);
/* A packaged application image by name; null for an empty name or kind 0. */
void* vyr_xaml_image_with_name(const char* name, int32_t mode, uint32_t color, int32_t kind);
void* vyr_xaml_vector_image_new(const char* icon_text, int32_t mode, uint32_t color, int32_t kind);
void vyr_xaml_image_set_id(void* element, uint64_t id);
void vyr_xaml_image_set_image_bytes(void* element, const uint8_t* bytes, int32_t length);
void vyr_xaml_image_set_uri(void* element, const char* path_or_url);
void vyr_xaml_image_set_vector(void* element, const char* icon_text);
void vyr_xaml_image_set_color(void* element, uint32_t color);
void vyr_xaml_image_set_template(void* element, uint32_t color, int32_t tinted);

/* ===================================================================== */
/* Canvas, paint commands and offscreen rendering                          */
/* ===================================================================== */

/* Paint commands: nine doubles per command; strings joined by U+001F. */
void* vyr_xaml_canvas_new(uint64_t token, VyrPredicateFn enabled, VyrPredicateFn full_keyboard, VyrKeyFn key);
void vyr_xaml_canvas_update(void* element, const double* values, int32_t count, const char* strings);
/* Renders into a width x height pixel bitmap kept under id: 0 kept, 1 failed, 2 size differed. */
int32_t vyr_xaml_canvas_image(uint64_t id, const double* values, int32_t count, const char* strings, int32_t width,
                              int32_t height, double scale);
/* PNG bytes of kept image id, fitted into max_width x max_height (0 natural); free() it. */
uint8_t* vyr_xaml_export_canvas(uint64_t id, int32_t max_width, int32_t max_height, int32_t* length);

/* ===================================================================== */
/* Native list                                                             */
/* ===================================================================== */

void* vyr_winui_list_new(double row_height, int32_t selectable, int32_t activatable, int32_t reorderable,
                         WinuiListFn request_reconcile, WinuiListRowInvokedFn row_invoked,
                         WinuiListRowActionsFn row_actions, WinuiListActionInvokedFn action_invoked,
                         WinuiListMoveTargetFn move_target, WinuiListRowMovedFn row_moved, WinuiListFn user_scrolled);
void vyr_winui_list_free(void* list);
void vyr_winui_list_geometry(void* list, double width, double height);
void vyr_winui_list_set_count(void* list, int32_t count);
void vyr_winui_list_headers(void* list, const int32_t* rows, int32_t count);
void vyr_winui_list_set_plain_rows(void* list, const int32_t* rows, int32_t count);
void vyr_winui_list_set_selected(void* list, const int32_t* rows, int32_t count);
void vyr_winui_list_invalidate(void* list);
/* Answers the number of bound cells; writes at most capacity records (rows may be null). */
int32_t vyr_winui_list_fetch_visible(void* list, WinuiListVisibleRow* rows, int32_t capacity);
void vyr_winui_list_configure(void* list, uint64_t key, uint64_t binding, double width, double height);
/* The pinned header row to measure, or -1. */
int32_t vyr_winui_list_next_unmeasured(void* list, uint64_t* key, double* width);
void vyr_winui_list_row_height(void* list, int32_t row, double width, double height);
void vyr_winui_list_scroll_metrics(void* list, double* extent, double* offset, double* viewport);
/* row -1 is the last row. */
void vyr_winui_list_show_row(void* list, int32_t row, int32_t alignment, int32_t animate);
int32_t vyr_winui_list_was_scrolled(void* list);
void vyr_winui_list_actions_begin(void* list, uint64_t cell_key);
/* side 0 leading, 1 trailing; index -1 the built-in delete; style non-zero destructive;
 * color: four doubles red, green, blue, alpha in 0..1, or null. */
void vyr_winui_list_action_add(void* list, uint64_t cell_key, uint64_t row_key, int32_t side, int32_t index,
                               const char* label, const char* glyph, int32_t style, const double* color);
void vyr_winui_list_actions_end(void* list, uint64_t cell_key);

/* ===================================================================== */
/* Pickers, buttons, toggles, sliders, progress                            */
/* ===================================================================== */

/* items: LF-separated labels. */
void* vyr_picker_xaml_new(int32_t style, const char* items, int32_t selected, uint64_t token, VyrIndexFn callback);
void vyr_picker_xaml_set_enabled(void* picker, int32_t enabled);
void vyr_picker_xaml_set_items(void* picker, const char* items);
void vyr_picker_xaml_set_selected(void* picker, int32_t index);

void* vyr_xaml_button_new(const char* title, uint64_t token, VyrTokenFn callback);
void vyr_xaml_button_set_title(void* button, const char* title);
/* vector_icon: LF written as U+001F, TAB as U+001E; empty texts mean none. */
int32_t vyr_xaml_button_set_content(void* button, const char* label, const char* glyph, const char* image,
                                    const char* vector_icon, int32_t icon_only);
/* How a button is drawn: standard (filled, with a border; bordered draws the same), filled
 * with the accent colour, filled with the given background and foreground, subtle (no fill
 * until hovered) or clear (never filled). Subtle and clear are the plain styles. */
enum VyrButtonStyle {
    VYR_BUTTON_STANDARD = 0,
    VYR_BUTTON_BORDERED = 1,
    VYR_BUTTON_ACCENT = 2,
    VYR_BUTTON_TINTED = 3,
    VYR_BUTTON_SUBTLE = 4,
    VYR_BUTTON_CLEAR = 5
};
void vyr_xaml_button_set_style(void* button, uint32_t style, uint32_t background,
                               uint32_t foreground); /* a VyrButtonStyle */
void vyr_xaml_button_set_prominent(void* button, int32_t prominent);

void* vyr_xaml_checkbox_new(int32_t checked, uint64_t token, VyrStateFn callback);
void* vyr_xaml_toggle_new(int32_t on, uint64_t token, VyrStateFn callback);
void vyr_xaml_toggle_set_on(void* toggle, int32_t on);
void* vyr_xaml_slider_new(double value, double minimum, double maximum, double step, uint64_t token,
                          VyrSliderFn callback);
void vyr_xaml_slider_set_value(void* slider, double value);
/* Values in thousandths. */
void* vyr_xaml_progress_new(int32_t determinate, int32_t value);
void vyr_xaml_progress_set_value(void* progress, int32_t value);
/* Which progress element an element is; anything else answers a bar. */
enum VyrProgressKind { VYR_PROGRESS_BAR = 0, VYR_PROGRESS_RING = 1 };
int32_t vyr_xaml_progress_kind(void* element); /* a VyrProgressKind */

/* ===================================================================== */
/* Disclosure, divider, document tabs                                      */
/* ===================================================================== */

void* vyr_xaml_disclosure_new(const char* title, int32_t expanded, uint64_t token, VyrStateFn callback);
void vyr_xaml_disclosure_expand(void* disclosure, int32_t expanded);
void vyr_xaml_disclosure_set_title(void* disclosure, const char* title);
/* width -1 when unconstrained. */
void vyr_xaml_disclosure_measure(void* disclosure, double width, double* out_width, double* out_height);
void* vyr_xaml_divider_new(int32_t vertical);
void vyr_xaml_doc_tab_bar_show(void* navigation, int32_t show);
/* titles and keys joined by U+001F, in tab order. */
void vyr_xaml_doc_tab_set_items(void* navigation, const char* titles, const char* keys);

/* ===================================================================== */
/* Labels and text runs                                                    */
/* ===================================================================== */

void* vyr_xaml_label_new(const char* text, int32_t wrap);
void vyr_xaml_label_link_callback(VyrLinkFn callback);
void vyr_xaml_label_runs_clear(void* label, uint64_t link_token);
/* flags: 1 bold, 2 italic, 4 monospace, 8 strikethrough, 16 foreground, 32 background,
 * 64 underline, 128 and 256 typography; size in thousandths of the base size. */
void vyr_xaml_label_runs_add(void* label, const char* text, int32_t flags, uint32_t color, uint32_t background,
                             int32_t size_milli, const char* url);
void vyr_xaml_label_set_text(void* label, const char* text);
void vyr_xaml_label_set_text_ellipsized(void* label, const char* shown, const char* full);
/* The label's text; free() it. */
char* vyr_xaml_label_text(void* label);
/* The alignment codes of the two entries below. */
enum VyrTextAlignment { VYR_ALIGN_LEFT = 0, VYR_ALIGN_CENTRE = 1, VYR_ALIGN_RIGHT = 2, VYR_ALIGN_JUSTIFY = 3 };
void vyr_xaml_label_set_alignment(void* element, int32_t code);
void vyr_xaml_label_set_direction(void* label, int32_t right_to_left, int32_t code);
void vyr_xaml_label_set_color(void* label, uint32_t color);
void vyr_xaml_label_set_typography(void* label, int32_t small_caps, int32_t old_style_figures);
void vyr_xaml_label_set_text_style(void* label, double size, int32_t weight, int32_t italic, int32_t tabular_figures);
void vyr_xaml_label_set_font_name(void* label, const char* family);
void vyr_xaml_label_set_lines(void* label, int32_t wrap, int32_t max_lines, double letter_spacing, double line_height);
void vyr_xaml_label_set_secondary(void* label);
void vyr_xaml_label_set_selectable(void* label, int32_t selectable);
void vyr_xaml_label_report_selection(void* label, uint64_t token, VyrRangeFn callback);

/* ===================================================================== */
/* Measurement                                                             */
/* ===================================================================== */

double vyr_xaml_measure_ellipsis(void* label, const char* text);
int32_t vyr_xaml_label_wraps(void* label);
/* Negative available sizes are unbounded; outs set to 0 first. */
void vyr_xaml_piece_measure(void* element, double available_width, double available_height, double* out_width,
                            double* out_height);
/* -1 when the element has no text baseline. */
double vyr_xaml_baseline(void* element, double height);
/* 0 on success (record filled), 1 on failure. */
int32_t vyr_xaml_measure_text(const char* text, double size, int32_t weight, int32_t italic, const char* family,
                              VyrTextMetrics* out);

/* ===================================================================== */
/* Text fields, secure fields, text area                                   */
/* ===================================================================== */

void* vyr_xaml_text_field_new(const char* text, const char* placeholder, uint64_t token, VyrTextFn callback);
void vyr_xaml_text_field_set_text(void* field, const char* text);
void vyr_xaml_text_field_set_placeholder(void* field, const char* text);
/* start and end in code points. */
void vyr_xaml_text_field_select(void* field, int32_t start, int32_t end);
void vyr_xaml_text_field_set_plain(void* field);
/* The keyboard a field asks for; any other kind is the default one. */
enum VyrFieldInput {
    VYR_INPUT_DEFAULT = 0,
    VYR_INPUT_NAME = 1,
    VYR_INPUT_EMAIL = 2,
    VYR_INPUT_URL = 3,
    VYR_INPUT_PHONE = 4,
    VYR_INPUT_NUMBER = 5
};
/* kind: a VyrFieldInput. */
void vyr_xaml_field_set_type(void* field, int32_t read_only, int32_t kind, int32_t no_autocorrect);
/* The rebuilt field's new handle, or null when nothing was rebuilt. */
void* vyr_xaml_field_set_secure(void* field, int32_t secure, uint64_t token, VyrTextFn text, VyrFocusFn focus);
int32_t vyr_xaml_field_is_secure(void* field);

void* vyr_textarea_xaml_new(const char* placeholder, const char* text, uint64_t token, VyrTextFn callback);
void vyr_textarea_xaml_set_editable(void* area, int32_t editable);
void vyr_textarea_xaml_set_selectable(void* area, int32_t selectable);
void vyr_textarea_xaml_set_spellcheck(void* area, int32_t enabled);
void vyr_textarea_xaml_set_font(void* area, double size, int32_t weight, int32_t italic);
void vyr_textarea_xaml_set_text(void* area, const char* text);

/* ===================================================================== */
/* Navigation view, tree view, navigation list, inspector                  */
/* ===================================================================== */

void* vyr_xaml_nav_new(uint64_t token, VyrIndexFn selection, VyrPartSizeFn content_size, VyrTokenFn back,
                       void** content, int32_t minimal, int32_t right_to_left, int32_t tabbed, int32_t show_add_button,
                       const char* add_button_label, VyrTabCommandFn tab_command);
void vyr_xaml_nav_set_pane_content(void* navigation, void* element);
void vyr_xaml_nav_set_back_visible(void* navigation, int32_t shown);
void vyr_xaml_nav_set_header(void* navigation, const char* title);
/* Eight LF-separated lists: labels, leading images, leading vector icons, leading tints,
 * trailing images, trailing vector icons, trailing tints, section titles (3..7 may be null). */
void vyr_xaml_nav_set_items(void* navigation, const char* labels, const char* leading_images,
                            const char* leading_vectors, const char* leading_tints, const char* trailing_images,
                            const char* trailing_vectors, const char* trailing_tints, const char* sections);
void vyr_xaml_nav_set_pane(void* navigation, void* element);
/* The left pane, which its toggle folds away; minimal (the pane away); a strip of items
 * above the pages; a column of icons. Any other mode is the left pane. */
enum VyrNavPaneMode {
    VYR_NAV_PANE_LEFT = 0,
    VYR_NAV_PANE_LEFT_MINIMAL = 1,
    VYR_NAV_PANE_TOP = 2,
    VYR_NAV_PANE_LEFT_COMPACT = 3
};
void vyr_xaml_nav_set_pane_mode(void* navigation, int32_t mode); /* a VyrNavPaneMode */
/* -1 clears the menu selection. */
void vyr_xaml_nav_set_tab(void* navigation, int32_t index);

void* vyr_xaml_tree_new(uint64_t token, double row_height, double unused, int32_t selectable, int32_t multiple,
                        VyrTreeExpandFn expansion, VyrTreeSelectFn selection, VyrTreeRowsFn rows_changed);
void vyr_xaml_tree_begin(void* tree);
void vyr_xaml_tree_add_node(void* tree, uint64_t id, uint64_t parent_id, int32_t has_parent, const char* label,
                            int32_t has_children, int32_t unselectable, int32_t expanded);
void vyr_xaml_tree_end(void* tree);
void vyr_xaml_tree_select(void* tree, const uint64_t* ids, int32_t count);
/* 1 when the node's row is realized (in or near the viewport), its width through width. */
int32_t vyr_xaml_tree_place_row(void* tree, uint64_t id, double* width);
/* The node's row content is this tall (at least 1; until set, the row height given at
 * creation); the row is never lower than that row height and centres lower content. */
void vyr_xaml_tree_set_row_height(void* tree, uint64_t id, double height);
/* A new handle of the node's host canvas, or null. */
void* vyr_xaml_tree_child(void* tree, uint64_t id);
void vyr_xaml_tree_expand(void* tree, uint64_t id, int32_t expanded);
void vyr_xaml_tree_reveal(void* tree, uint64_t id);
void vyr_xaml_tree_free(void* tree);

void* vyr_xaml_navlist_new(uint64_t token, VyrIndexFn selection);
/* labels and headers: parallel LF-separated lists. */
void vyr_xaml_navlist_set_items(void* list, const char* labels, const char* headers);
void vyr_xaml_navlist_set_selected(void* list, int32_t index);
void* vyr_xaml_inspector_new(uint64_t token, double pane_width, int32_t open, int32_t pane_left, VyrPartSizeFn size,
                             void** content, void** pane);
void vyr_xaml_inspector_set_pane(void* inspector, int32_t open);

/* ===================================================================== */
/* Colour picker, search field, progress ring, combo box, date and time    */
/* ===================================================================== */

void* vyr_colorpicker_xaml_new(double red, double green, double blue, double alpha, int32_t alpha_enabled,
                               const char* tooltip, uint64_t token, VyrColorFn callback);
void vyr_colorpicker_xaml_set_color(void* picker, double red, double green, double blue, double alpha);
void* vyr_search_xaml_new(const char* placeholder, const char* text, uint64_t token, VyrTextFn callback);
void vyr_search_xaml_set_text(void* search, const char* text);
void* vyr_progress_ring_xaml_new(int32_t large, int32_t active);
void vyr_progress_ring_xaml_set_active(void* ring, int32_t active);
/* items: LF-separated. */
void* vyr_combo_xaml_new(const char* items, const char* text, const char* placeholder, uint64_t token,
                         VyrTextFn callback);
void vyr_combo_xaml_set_items(void* combo, const char* items);
void vyr_combo_xaml_set_text(void* combo, const char* text);
void* vyr_datetime_xaml_date_new(int32_t inline_calendar, VyrCivilDate value, int32_t has_minimum, VyrCivilDate minimum,
                                 int32_t has_maximum, VyrCivilDate maximum, uint64_t token, VyrDateFn callback);
void vyr_datetime_xaml_date_set(void* picker, VyrCivilDate value);
/* Seconds since midnight. */
void* vyr_datetime_xaml_time_new(int64_t seconds, uint64_t token, VyrTimeFn callback);
void vyr_datetime_xaml_time_set(void* picker, int64_t seconds);

/* ===================================================================== */
/* Web view host                                                           */
/* ===================================================================== */

/* A view, or the parked view registered under a non-null reuse_key. */
void* vyr_webview_xaml_new(const char* start_url, uint64_t token, VyrWebUrlFn url_callback, const char* site_name,
                           const char* entry_page, const char* asset_folder, VyrWebUrlFn link_callback,
                           uint8_t transparent, void* reuse_key, const char* profile_name, const char* user_data_folder,
                           uint8_t private_mode, uint64_t resource_site, const char* resource_base);
void vyr_webview_xaml_free(void* view);
void vyr_webview_xaml_navigate(void* view, const char* url);
void vyr_webview_xaml_go_back(void* view);
void vyr_webview_xaml_go_forward(void* view);
void vyr_webview_xaml_reload(void* view);
void vyr_webview_xaml_stop(void* view);
void vyr_webview_xaml_post_message(void* view, const char* json);
void vyr_webview_xaml_refresh_state(void* view);
void vyr_webview_xaml_force_reload(void* view);
/* The reply arrives through the eval callback with the same request number. */
void vyr_webview_xaml_eval(void* view, uint64_t request, const char* text);
void vyr_webview_xaml_configure(void* view, double zoom, uint8_t javascript);
void vyr_webview_xaml_set_zoom(void* view, double zoom);
void vyr_webview_xaml_set_javascript(void* view, uint8_t enabled);
/* scripts: JSON array of strings, may be null. */
void vyr_webview_xaml_set_scripts(void* view, uint64_t content_key, const char* scripts);
void vyr_webview_xaml_set_menu(void* view, const char* items, VyrWebMenuFn callback);
void vyr_webview_xaml_intercept_files(void* view, uint8_t enabled);
void vyr_webview_xaml_set_navigation_policy(void* view, const char* new_tab_label, const char* background_label,
                                            VyrWebPolicyFn callback);
void vyr_webview_xaml_set_content_callbacks(VyrWebFilterFn request_filter, VyrWebMessageFn message);
void vyr_webview_xaml_set_eval_callback(VyrWebEvalFn callback);
void vyr_webview_xaml_set_files_callback(VyrWebFilesFn callback);
void vyr_webview_xaml_set_state_callback(VyrWebStateFn callback);
void vyr_webview_xaml_set_notice_callbacks(VyrWebNoticeFn notice, VyrWebDialogFn dialog);
void vyr_webview_xaml_set_prompt_callbacks(VyrWebDialogPromptFn dialog, VyrWebAuthPromptFn auth,
                                           VyrWebDownloadPromptFn download);
void vyr_webview_xaml_set_navigation_callbacks(VyrWebNavigationFn navigation, VyrWebHistoryFn history);
/* paths joined by U+001F; empty cancels the request. */
void vyr_webview_xaml_files_answer(uint64_t request, const char* paths);
/* The answer to any prompt; a null text is a field the answer does not set. paths: joined by
   U+001F (a file chooser); name and folder: where a download is saved. */
void vyr_webview_xaml_prompt_answer(uint64_t request, uint8_t ok, const char* text, const char* user,
                                    const char* password, const char* paths, const char* name, const char* folder);
/* A person's key on the page, sent to the view's focus proxy, which takes the
   keyboard focus first; menu and window shortcuts are not consulted. key: a key
   name ("Enter", "Tab", "Escape", "Backspace", "Delete", "Home", "End", "PageUp",
   "PageDown", "Insert", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
   "Space", "F1" to "F12") or one character; another name is an unknown key.
   text: what the key types, or null for what a person's key would type (nothing
   with ctrl, alt or meta held). modifiers: 1 shift, 2 ctrl, 4 alt, 8 meta; 0x100
   a repeat, 0x200 the key going up. Nothing before the page exists. */
void vyr_webview_xaml_key(void* view, const char* key, const char* text, int32_t modifiers);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VYR_XAML_H */
