/*
 * Writes a whole buffer to a path with plain POSIX calls, creating or truncating the file, and
 * returns the system's error text on failure or nullopt on success.
 */
#include "orv/host/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::host {

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view data) {
  // The 0666 mode is further limited by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t written = 0;
  while (written < data.size()) {
    // A write may take fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may change it.
      const int error = errno;
      ::close(fd);
      return std::string(std::strerror(error));
    }
    written += static_cast<std::size_t>(n);
  }
  // Delayed write errors (full disk on NFS, quota) surface only at close.
  if (::close(fd) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace orv::host
