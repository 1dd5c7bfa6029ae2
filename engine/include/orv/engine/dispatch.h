#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv::engine {

// One entry point for every caller of the engine (the orv-calc tool and the WebAssembly
// module): a call name and a JSON request text in, a JSON answer text out. Never throws;
// a bad request answers {"error": "<mensagem>"}.
struct CallResult {
  std::string json;
  bool ok = true;
};

CallResult call(std::string_view name, std::string_view requestJson);

// Names of the calls the dispatcher knows, for help texts.
std::vector<std::string> callNames();

}  // namespace orv::engine
