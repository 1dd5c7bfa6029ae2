/*
 * Thin wrappers over the one-shot Brotli encoder and decoder. Compression sizes its buffer with
 * the encoder's worst-case bound and trims it to the real length; decompression needs the exact
 * plain size stored beside the compressed body and treats any other length as a failure.
 */
#include "orv/host/brotli_codec.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <stdexcept>

namespace orv::host {

std::string brotliCompress(std::string_view data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  if (out.empty()) out.resize(16);  // empty input still needs a stream header
  std::size_t outSize = out.size();
  const int ok = BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                       data.size(), reinterpret_cast<const uint8_t*>(data.data()),
                                       &outSize, reinterpret_cast<uint8_t*>(out.data()));
  // Failure throws rather than returning a partial stream.
  if (ok != BROTLI_TRUE) throw std::runtime_error("brotli: compression failed");
  out.resize(outSize);
  return out;
}

std::optional<std::string> brotliDecompress(std::string_view compressed, std::size_t expectedSize) {
  // The buffer holds exactly expectedSize bytes: a longer output cannot fit and fails decoding,
  // and a shorter one fails the size check, so 90 bytes decoded where 100 were expected yields
  // nullopt.
  std::string out(expectedSize, '\0');
  std::size_t outSize = expectedSize;
  const auto result = BrotliDecoderDecompress(compressed.size(),
                                              reinterpret_cast<const uint8_t*>(compressed.data()),
                                              &outSize, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || outSize != expectedSize) return std::nullopt;
  return out;
}

}  // namespace orv::host
