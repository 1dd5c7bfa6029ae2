// orv-calc CALL: reads the JSON request on standard input, prints the JSON answer.
// Exit status 0 on success, 2 on a bad request or an unknown call.
#include <iostream>
#include <iterator>
#include <string>

#include "orv/engine/dispatch.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: orv-calc CALCULO < requisicao.json\ncálculos:";
    for (const auto& name : orv::engine::callNames()) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
  }
  const std::string request{std::istreambuf_iterator<char>(std::cin), {}};
  const auto result = orv::engine::call(argv[1], request);
  std::cout << result.json << '\n';
  return result.ok ? 0 : 2;
}
