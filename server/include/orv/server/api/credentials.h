#pragma once
#include <string>
#include <string_view>

namespace orv::server {

// Initialises libsodium; call once before any other function here. False when it cannot.
bool initCredentials();

// 256 random bits, base64url without padding: access and refresh tokens.
std::string newToken();
// Lower-case hex SHA-256: tokens are stored only in this form.
std::string tokenDigest(std::string_view token);
// A random version-4 UUID (user ids are URL-safe and never chosen by a client).
std::string newUuid();
// 8 characters from the 55 unambiguous letters and digits.
std::string newTempPassword();

// Argon2id hash in libsodium's self-describing text form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// Burns the same time as a real check, so an unknown e-mail answers no faster.
void verifyAgainstDummy(std::string_view password);

}  // namespace orv::server
