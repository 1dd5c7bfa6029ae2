/*
 * Packs a triangle mesh into an in-memory binary glTF (GLB) file. buildGlb first scans the
 * positions for their per-axis bounds. It then lays positions, colours and indices end to end in
 * one binary buffer, recording where each begins, and describes those byte ranges in a JSON
 * document with one scene, one node, one mesh and three accessors. Both chunks are padded to four
 * bytes and framed by the GLB header.
 */
#include "orv/terrain/gltf.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace orv::terrain {

namespace {

void appendU32(std::string& out, std::uint32_t v) {
  char bytes[4];
  std::memcpy(bytes, &v, 4);  // glTF is little-endian, as are the machines we run on
  out.append(bytes, 4);
}

template <typename T>
void appendArray(std::string& out, const std::vector<T>& values) {
  // Copies the elements' raw bytes in host order, with no conversion.
  out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

}  // namespace

std::string buildGlb(const MeshData& mesh) {
  // Expects three floats per vertex in positions and, because the colour accessor reuses this
  // count, three in colors as well.
  const std::size_t vertices = mesh.positions.size() / 3;
  std::array<float, 3> lo{}, hi{};
  lo.fill(std::numeric_limits<float>::max());
  hi.fill(std::numeric_limits<float>::lowest());
  for (std::size_t v = 0; v < vertices; ++v)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], mesh.positions[v * 3 + k]);
      hi[k] = std::max(hi[k], mesh.positions[v * 3 + k]);
    }
  // With no vertices the max and lowest sentinels would remain, so both bounds fall back to zero.
  if (vertices == 0) lo = hi = {0, 0, 0};

  std::string bin;
  appendArray(bin, mesh.positions);
  const std::size_t colorsAt = bin.size();
  appendArray(bin, mesh.colors);
  const std::size_t indicesAt = bin.size();
  appendArray(bin, mesh.indices);
  // Zero bytes after the indices keep the binary chunk a multiple of four bytes, as GLB requires.
  const std::size_t indicesLength = bin.size() - indicesAt;
  while (bin.size() % 4) bin.push_back('\0');

  using nlohmann::json;
  // The position view starts at offset 0, so colorsAt is also its length; the indices accessor
  // counts index values, not triangles.
  const json gltf = {
      {"asset", {{"version", "2.0"}, {"generator", "orv-server terrain"}}},
      {"scene", 0},
      {"scenes", json::array({{{"nodes", {0}}}})},
      {"nodes", json::array({{{"mesh", 0}, {"name", "terreno"}}})},
      {"meshes",
       json::array({{{"name", "terreno"},
                     {"primitives", json::array({{{"attributes", {{"POSITION", 0}, {"COLOR_0", 1}}},
                                                  {"indices", 2},
                                                  {"mode", 4}}})}}})},
      {"buffers", json::array({{{"byteLength", bin.size()}}})},
      {"bufferViews",
       json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", colorsAt}, {"target", 34962}},
                    {{"buffer", 0},
                     {"byteOffset", colorsAt},
                     {"byteLength", indicesAt - colorsAt},
                     {"target", 34962}},
                    {{"buffer", 0},
                     {"byteOffset", indicesAt},
                     {"byteLength", indicesLength},
                     {"target", 34963}}})},
      {"accessors",
       json::array(
           {{{"bufferView", 0},
             {"componentType", 5126},
             {"count", vertices},
             {"type", "VEC3"},
             {"min", lo},
             {"max", hi}},
            {{"bufferView", 1}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}},
            {{"bufferView", 2},
             {"componentType", 5125},
             {"count", mesh.indices.size()},
             {"type", "SCALAR"}}})},
  };
  // Spaces pad the JSON chunk to a multiple of four bytes while leaving the JSON valid.
  std::string text = gltf.dump();
  while (text.size() % 4) text.push_back(' ');

  std::string glb;
  appendU32(glb, 0x46546C67);  // "glTF"
  appendU32(glb, 2);
  // Total length: the 12-byte file header, an 8-byte header for each chunk, and both padded chunk
  // bodies.
  appendU32(glb, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
  appendU32(glb, static_cast<std::uint32_t>(text.size()));
  appendU32(glb, 0x4E4F534A);  // "JSON"
  glb += text;
  appendU32(glb, static_cast<std::uint32_t>(bin.size()));
  appendU32(glb, 0x004E4942);  // "BIN\0"
  glb += bin;
  return glb;
}

}  // namespace orv::terrain
