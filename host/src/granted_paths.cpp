/*
 * A mutex-guarded set of path strings the user chose; lookups are exact string matches and
 * granting a path twice keeps one entry.
 */
#include "orv/host/granted_paths.h"

namespace orv::host {

void GrantedPaths::grant(const std::string& path) {
  const std::lock_guard lock(mutex_);
  paths_.insert(path);
}

bool GrantedPaths::isGranted(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  return paths_.count(path) != 0;
}

}  // namespace orv::host
