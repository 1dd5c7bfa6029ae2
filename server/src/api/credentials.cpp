/*
 * Wraps libsodium for account secrets: random tokens and their SHA-256 hex digests, random UUIDs,
 * short temporary passwords, and Argon2id password hashing and verification. initCredentials must
 * succeed before the other functions run, since each one calls into libsodium. verifyAgainstDummy
 * spends the same hashing work as a real check when there is no stored hash.
 */
#include "orv/server/api/credentials.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace orv::server {

namespace {
// Interactive limits: a sign-in costs tens of milliseconds and 64 MiB, not seconds.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Built on first use from a random token, so the first call pays one extra hash and later calls
// reuse the result.
const std::string& dummyHash() {
  static const std::string hash = hashPassword(newToken());
  return hash;
}
}  // namespace

bool initCredentials() {
  return sodium_init() >= 0;
}

std::string newToken() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // The length macro includes a terminating NUL, and resizing at the first NUL trims it, leaving
  // 43 characters for 32 bytes.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

std::string tokenDigest(std::string_view token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                     token.size());
  // Two hex characters per byte plus the NUL that sodium_bin2hex writes; pop_back drops it, giving
  // 64 characters.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

std::string newUuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Forces the version nibble to 4 and the variant bits to binary 10, as random version-4 UUIDs
  // carry.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0f];
  }
  return out;
}

std::string newTempPassword() {
  // Leaves out I, L, O, l, o, 0 and 1, keeping 55 symbols. Eight uniform picks give 55^8, about
  // 8.4e13 possible passwords.
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHJKMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  static_assert(kAlphabet.size() == 55);
  std::string out;
  for (int i = 0; i < 8; ++i)
    out += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  return out;
}

std::string hashPassword(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("sem memória para o hash da senha");
  // The library writes a NUL-terminated string that records the algorithm, salt and limits, so
  // verifyPassword needs nothing else.
  return std::string(out.data());
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyAgainstDummy(std::string_view password) {
  verifyPassword(dummyHash(), password);
}

}  // namespace orv::server
