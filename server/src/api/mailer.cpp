/*
 * Sends plain-text mail over SMTP with libcurl. Mailer::send builds the headers and body into one
 * buffer, and curl pulls that buffer through readUpload while it uploads. A recipient or subject
 * containing CR or LF is refused before any connection is made. accessMailText builds the body
 * used for temporary-password mails.
 */
#include "orv/server/api/mailer.h"

#include <curl/curl.h>

#include <ctime>
#include <memory>

namespace orv::server {

namespace {

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Upload {
  std::string data;
  std::size_t offset = 0;
};

// curl calls this repeatedly. Each call copies up to size*count bytes from offset and advances it,
// and returning 0 at the end tells curl the message is complete.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  upload->data.copy(buffer, n, upload->offset);
  upload->offset += n;
  return n;
}

// A CR or LF inside a header value would begin a new header line.
bool headerSafe(const std::string& value) {
  return value.find_first_of("\r\n") == std::string::npos;
}

std::string rfc5322Date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[64];
  // The time comes from gmtime_r in UTC, which is why the zone is written as a fixed +0000.
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buffer;
}

}  // namespace

std::string accessMailText(const std::string& email, const std::string& password) {
  return "Acesso Orv Veltrano\r\nE-mail: " + email + "\r\nSenha temporária: " + password +
         "\r\n(No 1º acesso o app pede pra criar a sua senha definitiva.)\r\n";
}

bool Mailer::send(const std::string& to, const std::string& subject,
                  const std::string& text) const {
  if (!configured() || !headerSafe(to) || !headerSafe(subject)) return false;
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return false;
  // Header lines end in CRLF, and an empty line separates them from the body, which is sent as
  // 8-bit UTF-8.
  Upload upload{"Date: " + rfc5322Date() + "\r\nFrom: " + settings_.from + "\r\nTo: " + to +
                    "\r\nSubject: " + subject +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                    text,
                0};
  std::unique_ptr<curl_slist, ListCleanup> recipients(curl_slist_append(nullptr, to.c_str()));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, settings_.from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  // NOSIGNAL keeps curl from using signals for its timeouts. Connecting may take 10 seconds and
  // the whole exchange 20.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
  // Unless allowPlain is set, curl must establish TLS or the send fails.
  curl_easy_setopt(c, CURLOPT_USE_SSL, settings_.allowPlain ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  if (!settings_.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  // Every curl failure, whether connection, refused recipient or timeout, is reported only as
  // false.
  return curl_easy_perform(c) == CURLE_OK;
}

}  // namespace orv::server
