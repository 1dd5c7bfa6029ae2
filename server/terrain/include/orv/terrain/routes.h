#pragma once
#include <functional>
#include <string>

#include "orv/server/http/router.h"
#include "orv/terrain/jobs.h"

namespace orv::terrain {

// True when the request comes from a signed-in user.
using SignedIn = std::function<bool(const orv::server::http::Request&)>;

// POST prefix/process, GET prefix/{id}/status|stats|mesh, POST prefix/{id}/profile.
void addTerrainRoutes(orv::server::http::Router& router, TerrainService& service,
                      const std::string& prefix, SignedIn signedIn);

}  // namespace orv::terrain
