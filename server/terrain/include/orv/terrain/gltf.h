#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::terrain {

struct MeshData {
  std::vector<float> positions;  // x, y, z per vertex; metres, Y up
  std::vector<float> colors;     // r, g, b per vertex, 0–1
  std::vector<std::uint32_t> indices;
};

// A binary glTF 2.0 file holding the mesh as one indexed triangle primitive.
std::string buildGlb(const MeshData& mesh);

}  // namespace orv::terrain
