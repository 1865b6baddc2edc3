/* Compiled as C11 with warnings as errors: the native interface stays plain C. */
#include "vyr_xaml.h"

#include <stddef.h>

_Static_assert(sizeof(VyrMonitorRecord) == 368, "the monitor record is 368 bytes");
_Static_assert(offsetof(VyrMonitorRecord, device_id) == 76, "device id follows the primary flag");
_Static_assert(sizeof(WinuiListVisibleRow) == 40, "the visible-row record is 40 bytes");
_Static_assert(sizeof(VyrTextMetrics) == 8 * sizeof(double), "text metrics are eight doubles");
_Static_assert(sizeof(VyrElementFacts) == 11 * sizeof(double), "element facts are eleven doubles");
_Static_assert(sizeof(VyrCivilDate) == 12, "a civil date is three 32-bit integers");
_Static_assert(offsetof(VyrXamlChrome, x) == 24, "chrome: six 32-bit fields, then x and y");
_Static_assert(offsetof(VyrAnim, samples) == 24, "anim: five 32-bit fields, then the samples pointer");

/* Taking entries' addresses through the callback types checks the shapes C callers see. */
void (*const vyr_header_check_post)(VyrPostFn, void*) = vyr_xaml_post;
void* (*const vyr_header_check_window_new)(const char*, int32_t, int32_t, int32_t, int32_t,
                                           const VyrXamlChrome*) = vyr_xaml_window_new;
void (*const vyr_header_check_drop)(void*, VyrDropOverFn, VyrDropFn, VyrDropLeaveFn) = vyr_xaml_drop_target;
