#include "orv/host/gtk/scheme_handler.h"

#include <libsoup/soup.h>

#include <string>

#include "orv/host/gtk/gobject_ref.h"
#include "orv/host/trace.h"
#include "orv/host/url_policy.h"

namespace orv::host::gtk {

AppScheme::AppScheme(const AppContext& context, std::string csp)
    : context_(context), csp_(std::move(csp)) {}

void AppScheme::registerWith(WebKitWebContext* webContext) {
  // No destroy notify is passed, so nothing frees this object when the scheme is dropped.
  webkit_web_context_register_uri_scheme(webContext, "orv", &AppScheme::onRequest, this, nullptr);
  // Secure: the pages get crypto.randomUUID, IndexedDB and workers like an https origin.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orv");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orv");
}

void AppScheme::onRequest(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AppScheme*>(self)->answer(request);
}

void AppScheme::answer(WebKitURISchemeRequest* request) const {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  GBytes* bytes = nullptr;
  std::string mime;
  // Only URLs that pass isAppUrl are served; any other URL, or a missing path, ends in the
  // not-found error below.
  if (uri && isAppUrl(uri) && rawPath) {
    if (context_.diskAssets) {
      // The disk lookup receives the raw path, while the embedded table receives it
      // percent-decoded.
      if (auto file = context_.diskAssets->resolve(rawPath)) {
        // g_bytes_new copies the body, because file is a local that ends with this block.
        bytes = g_bytes_new(file->body.data(), file->body.size());
        mime = file->mime;
      }
    } else if (auto asset = context_.assets->resolve(percentDecodePath(rawPath))) {
      // Decoded bodies live as long as the table, that is, the whole run.
      bytes = g_bytes_new_static(asset->body->data(), asset->body->size());
      mime = std::string(asset->mime);
    }
  }
  if (traceEnabled()) trace("serve " + std::string(rawPath ? rawPath : "?"));
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = g_bytes_get_size(bytes);
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The memory stream holds its own reference to the bytes, so this reference can be dropped here.
  g_bytes_unref(bytes);
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp_.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace orv::host::gtk
