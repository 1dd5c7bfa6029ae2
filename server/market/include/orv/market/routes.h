#pragma once
#include <string>

#include "orv/market/market_service.h"
#include "orv/server/http/router.h"

namespace orv::market {

// GET {prefix}/macro/current, {prefix}/macro/history/{series}, {prefix}/home/news and
// {prefix}/home/market, each with the optional query force_refresh=true. Non-2xx answers
// are short plain texts; every answer carries its standard reason phrase.
void addMarketRoutes(orv::server::http::Router& router, MarketService& service,
                     const std::string& prefix);

}  // namespace orv::market
