#pragma once
#include <cstddef>
#include <string>

#include "orv/server/http/message.h"

namespace orv::server::http {

struct HeadLimits {
  std::size_t maxBytes = 32 * 1024;  // request line and headers together
  std::size_t maxHeaders = 100;
};

enum class HeadState { incomplete, complete, refused };

struct HeadResult {
  HeadState state = HeadState::incomplete;
  std::size_t consumed = 0;  // bytes of the head, blank line included
  bool keepAlive = false;
  int status = 0;  // for refused: 400, 414, 431, 501, 505
  const char* message = "";
};

// Parses the request line and headers at the start of buffer into request (method,
// target, path, headers). Incomplete while the blank line has not arrived and the caps
// allow more; refused for anything malformed, over a cap, or holding control characters
// in a header value (a NUL must not cut a token short).
HeadResult parseHead(const std::string& buffer, const HeadLimits& limits, Request& request);

struct BodyFraming {
  int status = 0;  // 0, or 400 / 411 / 413 / 501 to refuse the request at once
  const char* message = "";
  std::size_t expected = 0;  // Content-Length, or the cap for a chunked body
  bool expectContinue = false;
};

struct BodyStep {
  bool complete = false;
  int status = 0;  // 0, or 400 / 413
  const char* message = "";
};

// Reads a body framed by Content-Length or chunked transfer coding, never past cap.
class BodyReader {
 public:
  BodyFraming start(const Request& request, std::size_t cap);
  // Takes what it can from in (consumed bytes are erased) and appends it to body.
  BodyStep feed(std::string& in, std::string& body);

 private:
  enum class Stage { length, chunkSize, chunkData, chunkEnd, trailers, done };
  Stage stage_ = Stage::done;
  std::size_t cap_ = 0;
  std::size_t remaining_ = 0;
};

}  // namespace orv::server::http
