#pragma once
#include <string>

#include "orv/calc/calc_service.h"

namespace httplib {
class Server;
}

namespace orv::calc {

// GET {prefix}/macro/current, {prefix}/macro/history/{series}, {prefix}/home/news and
// {prefix}/home/market, each with the optional query force_refresh=true. Non-2xx answers
// are short plain texts; every answer carries its standard reason phrase.
void mountCalcService(httplib::Server& http, CalcService& service, const std::string& prefix);

}  // namespace orv::calc
