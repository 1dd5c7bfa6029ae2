#pragma once
#include <string>
#include <string_view>

namespace orv::host {

// URLs the host hands to the system: http, https, mailto and tel only.
bool isExternalUrlAllowed(std::string_view url);

// http or https: what the article window and refused navigations may open.
bool isWebUrl(std::string_view url);

// Pages of the interface itself.
bool isAppUrl(std::string_view url);

// "scheme://host[:port]" of an absolute URL, lower-cased scheme; empty when there is none.
std::string originOf(std::string_view url);

// Percent-decodes a URL path; nothing decoded when an escape is malformed.
std::string percentDecodePath(std::string_view path);

}  // namespace orv::host
