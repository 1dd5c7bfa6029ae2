#pragma once
#include <mutex>
#include <set>
#include <string>

namespace orv::host {

// Paths the user picked in the host's own save dialog during this run: the only
// places the page may write to.
class GrantedPaths {
 public:
  void grant(const std::string& path);
  bool isGranted(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

}  // namespace orv::host
