#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv::geo {

// One environmental register the interface asks through /geo/api/proxy/<path>.
struct EnvSource {
  std::string key;    // "ucs", "tis", …: also the import command's name for it
  std::string path;   // "icmbio/ucs", …
  std::string label;  // pt-BR, for messages
  bool needsRegion = false;
  // Properties the interface reads; an import fills them from truncated or upper-case
  // shapefile columns ("TERRAI_NOM" → "terrai_nome").
  std::vector<std::string> readProperties;
};

// The fixed table, in the interface's order.
const std::vector<EnvSource>& envSources();
// By key or by proxy path; nullptr when unknown.
const EnvSource* findEnvSource(std::string_view keyOrPath);

}  // namespace orv::geo
