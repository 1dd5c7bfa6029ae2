#pragma once
#include <string>

#include "orv/server/options.h"

namespace orv::server {

// Sends the short plain-text mails of the platform (access data, reset passwords).
class Mailer {
 public:
  explicit Mailer(SmtpSettings settings) : settings_(std::move(settings)) {}
  bool configured() const { return !settings_.url.empty(); }
  // False when the server refused or could not be reached; never throws.
  bool send(const std::string& to, const std::string& subject, const std::string& text) const;

 private:
  SmtpSettings settings_;
};

// The access-data text the administration panel also copies to the clipboard.
std::string accessMailText(const std::string& email, const std::string& password);

}  // namespace orv::server
