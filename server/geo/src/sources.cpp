/*
 * Fixed table of the sources the proxy serves, built on first use. Each entry gives a key, the
 * route path, a display label, whether queries need a region, and four property names.
 * findEnvSource takes a key or a path and returns a pointer into this table, valid for the
 * program's life, or null when nothing matches.
 */
#include "orv/geo/sources.h"

namespace orv::geo {

const std::vector<EnvSource>& envSources() {
  // Only iphan/sitios has the region flag set, so it is the one route that requires region.
  static const std::vector<EnvSource> sources{
      {"ucs",
       "icmbio/ucs",
       "Unidades de Conservação",
       false,
       {"nomeuc", "siglacateg", "esferaadm", "ufabrang"}},
      {"tis",
       "funai/tis",
       "Terras Indígenas",
       false,
       {"terrai_nome", "etnia_nome", "fase_ti", "uf_sigla"}},
      {"emb_icmbio",
       "icmbio/embargos",
       "Embargos ICMBio",
       false,
       {"autuado", "tipo_infra", "municipio", "uf"}},
      {"emb_ibama",
       "mapbiomas/embargos_federais",
       "Embargos ambientais",
       false,
       {"description", "process_code", "source", "source_registered_at"}},
      {"alertas",
       "mapbiomas/alertas",
       "Desmatamento (MapBiomas)",
       false,
       {"alert_code", "detected_at", "biome", "city"}},
      {"iphan",
       "iphan/sitios",
       "Sítios arqueológicos (IPHAN)",
       true,
       {"nome", "ds_classif", "municipio", "uf"}},
      {"decea",
       "decea/aerodromos",
       "Aeródromos (DECEA)",
       false,
       {"nome", "localidade_id", "cidade", "uf"}},
  };
  return sources;
}

const EnvSource* findEnvSource(std::string_view keyOrPath) {
  for (const auto& s : envSources())
    if (s.key == keyOrPath || s.path == keyOrPath) return &s;
  return nullptr;
}

}  // namespace orv::geo
