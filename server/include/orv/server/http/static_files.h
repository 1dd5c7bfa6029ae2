#pragma once
#include <filesystem>

#include "orv/server/http/router.h"

namespace orv::server {

// Serves the built interface from webDir as the router's fallback: a GET no route takes
// and that names no file gets index.html, so client-side routes survive a reload.
void addWebBundle(http::Router& router, const std::filesystem::path& webDir);

}  // namespace orv::server
