#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "orv/host/app_context.h"

namespace orv::host::gtk {

// Serves the interface under orv://app/ from the embedded table (or the development
// directory), every response carrying the content-security policy.
class AppScheme {
 public:
  AppScheme(const AppContext& context, std::string csp);
  void registerWith(WebKitWebContext* webContext);

 private:
  static void onRequest(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  const AppContext& context_;
  std::string csp_;
};

}  // namespace orv::host::gtk
