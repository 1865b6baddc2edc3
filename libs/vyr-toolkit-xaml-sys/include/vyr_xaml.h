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
    uint32_t repeat;        /* 0xFFFFFFFF forever, else n means n + 1 passes */
    uint32_t reverse;       /* non-zero plays back and forth */
    int32_t sample_count;
    const double* samples;  /* progress at equal time steps, 0 start value .. 1 end value */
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

/* The token of the main window in window callbacks (all bits set). */
#define VYR_XAML_MAIN_WINDOW_TOKEN UINT64_MAX

/* ===================================================================== */
/* Callback types                                                          */
/* ===================================================================== */

typedef void (*VyrPostFn)(void* data);                         /* owns its data */
typedef void (*VyrVoidFn)(void);
typedef void (*VyrTokenFn)(uint64_t token);

typedef void (*VyrMainActivateFn)(int32_t state);              /* 2 activated, 3 deactivated */
typedef void (*VyrInsetFn)(uint64_t token, double inset);
typedef void (*VyrWindowStateFn)(uint64_t token, uint32_t state); /* 0 normal 1 min 2 max 3 full screen */
typedef void (*VyrWindowSizeFn)(uint64_t token, uint32_t width, uint32_t height);
typedef void (*VyrWindowActivateFn)(uint64_t token, int32_t active);
typedef void (*VyrContentSizeFn)(uint32_t width, uint32_t height);
typedef void (*VyrForwardFn)(const char* bytes, uint32_t length); /* NUL-separated arguments */
typedef void (*VyrPresentFn)(uint64_t token, int32_t kind, uint64_t index, const char* text);
typedef void (*VyrStatusIconFn)(int32_t kind, uint64_t value); /* 1 quit, else run menu action value */
typedef void (*VyrMenuFn)(uint64_t id);
typedef void (*VyrToolbarFn)(uint64_t action, uint64_t kind, uint64_t value, const char* text);

/* Drag and drop: the element handle comes first. */
typedef uint8_t* (*VyrDragPayloadFn)(void* element, double x, double y, uint64_t* length);
typedef void (*VyrDragFreeFn)(uint8_t* buffer, uint64_t length);
typedef int32_t (*VyrDropOverFn)(void* element, double x, double y, const char* types, int32_t inside);
typedef int32_t (*VyrDropFn)(void* element, double x, double y, const uint8_t* data, uint64_t length,
                             int32_t inside);
typedef void (*VyrDropLeaveFn)(void* element);

/* ===================================================================== */
/* Application start and the main window                                   */
/* ===================================================================== */

/* Seven 0xRRGGBB accent tints (accent, light 1-3, dark 1-3); only before the first window. */
void vyr_xaml_set_tint_colors(const uint32_t* colors);
/* Starts the application and opens the main window; null when start failed. Sizes in pixels. */
void* vyr_xaml_window_new(const char* title, int32_t width, int32_t height, int32_t min_width,
                          int32_t min_height, const VyrXamlChrome* chrome);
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
void vyr_xaml_window_place(void* window, int32_t has_position, double x, double y, int32_t has_size,
                           double width, double height);
/* Content size limits in device-independent pixels, 0 for none. */
void vyr_xaml_window_set_content_limits(void* window, double min_width, double min_height, double max_width,
                                        double max_height);
/* which: 0 topmost, 1 hidden from taskbar, 2 resizable, 3 maximize box, 4 minimize box,
 * 5 closable, 6 shown. */
void vyr_xaml_window_set_controls(void* window, int32_t which, int32_t flag);
/* 0 light, 1 dark, anything else follows the application. */
void vyr_xaml_window_set_theme(void* window, uint32_t theme);
/* 0 normal, 1 minimized, 2 maximized, 3 full screen. */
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
/* A second window; sizes in pixels; token goes to the second-window callbacks. */
void* vyr_xaml_window_new2(const char* title, int32_t width, int32_t height, uint64_t token, int32_t owned,
                           const VyrXamlChrome* chrome);
/* Fills at most capacity records (records may be null); answers the monitor count. */
int32_t vyr_xaml_monitors(VyrMonitorRecord* records, int32_t capacity);
/* 1 on a recent enough platform for the modern chrome, else 0. */
int32_t vyr_xaml_modern_windows(void);
/* Cursor kinds 0..17 (arrow, I-beam, wait, ... hidden). */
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
/* Sets (or with empty text removes) the element's context menu. */
void vyr_xaml_set_context_menu(void* element, const char* menu);
/* Opens the menu below the element now. */
void vyr_xaml_show_context_menu(void* element, const char* menu);
/* Shows content in a popover at anchor; callback(token) on user dismissal. 1 when shown. */
int32_t vyr_xaml_popover(void* anchor, void* content, double width, double height, uint64_t token,
                         VyrTokenFn callback);
/* Closes the popover showing content (given to vyr_xaml_popover); no callback. */
void vyr_xaml_close_popover(void* content);

/* ===================================================================== */
/* Window toolbar                                                          */
/* ===================================================================== */

/* Inserts toolbar item records at index; second non-zero: window is a second window. */
void vyr_xaml_toolbar_insert(void* window, int32_t second, int32_t index, const char* records);
/* Attaches (or drops) the window's toolbar and relays the window out. */
void vyr_xaml_toolbar_sync(void* window, int32_t second);
/* kind: 0 toggle changed, 1 search text changed, 2 segment selected, 3 search submitted. */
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
                             const char* initial, const char* ok_label, const char* cancel_label,
                             void* window);
/* filters: "Label|ext,ext" items joined by U+001F. */
void vyr_xaml_present_file_open(uint64_t token, const char* title, const char* filters, int32_t multiple,
                                void* window);
void vyr_xaml_present_file_save(uint64_t token, const char* title, const char* suggested_name,
                                const char* filters, void* window);
void vyr_xaml_present_folder_open(uint64_t token, const char* title, void* window);
/* Closes the request's dialog or picker; its completion answers. */
void vyr_xaml_dismiss_dialog(uint64_t token);

/* ===================================================================== */
/* Taskbar, window icon, jump list, toast                                  */
/* ===================================================================== */

/* kind 0 none, 1 count, other dot. */
void vyr_xaml_set_app_badge(int32_t kind, uint32_t count);
/* state 0 none, 1 indeterminate, 2 normal, 3 paused, 4 error; value 0..1. */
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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VYR_XAML_H */
