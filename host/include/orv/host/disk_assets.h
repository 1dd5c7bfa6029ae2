#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv::host {

// Development and tests only: serves a built bundle from a directory instead of the
// embedded table, with the same index.html fallback.
class DiskAssets {
 public:
  explicit DiskAssets(std::filesystem::path root) : root_(std::move(root)) {}

  struct File {
    std::string path;
    std::string mime;
    std::string body;
  };
  std::optional<File> resolve(std::string_view requestPath) const;

 private:
  std::optional<std::filesystem::path> fileFor(std::string_view requestPath) const;
  std::filesystem::path root_;
};

}  // namespace orv::host
