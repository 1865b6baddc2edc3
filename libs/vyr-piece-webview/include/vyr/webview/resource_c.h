#ifndef VYR_WEBVIEW_RESOURCE_C_H
#define VYR_WEBVIEW_RESOURCE_C_H
/* The C interface through which the native host hands page requests for the
   reserved resource host to the resource workers, and reads their answers. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrResourceResponse VyrResourceResponse;
/* Called once per request, on a worker thread; the response then belongs to the host. */
typedef void (*VyrResourceDoneFn)(void* pending, VyrResourceResponse* response);

void vyr_webview_resource_request(uint64_t site, const char* url, const char* method, const char* range, void* pending,
                                  VyrResourceDoneFn done);
uint16_t vyr_resource_response_status(const VyrResourceResponse* response);
const char* vyr_resource_response_content_type(const VyrResourceResponse* response);
/* One "Name: value\r\n" line per header; the content type is not among them. */
const char* vyr_resource_response_headers(const VyrResourceResponse* response);
const uint8_t* vyr_resource_response_body(const VyrResourceResponse* response);
uint64_t vyr_resource_response_body_len(const VyrResourceResponse* response);
void vyr_resource_response_free(VyrResourceResponse* response);

#ifdef __cplusplus
}
#endif

#endif
