#pragma once

namespace httplib {
struct Request;
}

namespace orv::server {

// The packaged cpp-httplib compresses brotli answers at its slowest quality: about 1.7 s
// per MB, paid on every request for the bundle and the record list. gzip does the same job
// in ~35 ms, so brotli is taken out of what the client accepts before the answer is built.
void dropSlowEncodings(const httplib::Request& req);

}  // namespace orv::server
