/*
 * Answers the web engine's requests for the app's scheme. registerAppScheme installs serve on the
 * shared context; serve turns each address into a path, asks the asset server for the page, and
 * finish hands the result to the engine.
 */
#include <libsoup/soup.h>

#include <string>

#include "build_config.h"
#include "shell/app_origin.h"
#include "shell/app_scheme.h"
#include "shell/window_shell_linux.h"

namespace pomu::shell {
namespace {

void finish(WebKitURISchemeRequest* request, assets::PageResponse page) {
  // The bytes below borrow this string instead of copying it, so it lives on the heap until their
  // last reference goes, which may be after finish returns.
  auto* body = new std::string(std::move(page.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), +[](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, page.status, page.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, page.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", page.contentType.c_str());
  if (page.policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", page.policy->c_str());
    // Each load of a page carries its own nonce, so pages are never cached.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops only the references made here; the request and the stream keep their own while the body
  // is read.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* server = static_cast<const assets::AssetServer*>(data);
  auto path = appSchemePath(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    finish(request, assets::PageResponse{404, "text/plain", "Not found", std::nullopt});
    return;
  }
  finish(request, server->servePage(*path));
}

}  // namespace

void registerAppScheme(NativeContext& native, const assets::AssetServer& server) {
  WebKitWebContext* context = native.context;
  // The cast only fits the gpointer parameter; serve restores the const. With no destroy callback,
  // the context never frees the server.
  webkit_web_context_register_uri_scheme(context, config::kAppScheme, serve, const_cast<assets::AssetServer*>(&server),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kAppScheme);
}

}  // namespace pomu::shell
