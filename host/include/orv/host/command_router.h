#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "orv/host/granted_paths.h"
#include "orv/host/host_services.h"

namespace orv::host {

// What the page receives: {ok: true, value} or {ok: false, error}.
struct Reply {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Reply success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static Reply failure(std::string error) { return {false, nullptr, std::move(error)}; }
  nlohmann::json toJson() const;
};

// Routes the bridge's messages ({cmd, args}) to the commands. Replies through done, at
// once for every command except the save dialog, which answers when the user does.
class CommandRouter {
 public:
  using Done = std::function<void(Reply)>;

  CommandRouter(HostServices& services, std::string version);

  void handle(const nlohmann::json& message, Done done);

  const GrantedPaths& grantedPaths() const { return granted_; }

 private:
  Reply save(const nlohmann::json& args, bool bytes);
  void dialogSave(const nlohmann::json& args, Done done);
  Reply openUrl(const nlohmann::json& args);
  Reply articleOpen(const nlohmann::json& args);

  HostServices& services_;
  std::string version_;
  GrantedPaths granted_;
};

}  // namespace orv::host
