/*
 * Imports index values from a CSV or JSON file into the store so the service can answer without
 * reaching upstream. Either parser fills a Batch (series code to observations, plus at most one
 * NTN-B quote) and returns an error text, empty on success. Only an error-free batch with at least
 * one value is written, in a single putBatch call, so a file goes in whole or not at all.
 * runMacroImport is the command-line entry: it reads the arguments, opens calc.db under the data
 * directory and prints counts or the refusal reason in Portuguese.
 */
#include "orv/market/macro_import.h"

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "orv/market/sgs.h"

namespace orv::market {

namespace {

struct Batch {
  std::map<int, std::vector<Observation>> series;
  std::optional<NtnbQuote> ntnb;
};

// Leading spaces, quotes and UTF-8 byte-order-mark bytes are stripped, and trailing spaces, quotes
// and the '\r' of CRLF lines; each of these bytes is removed individually wherever it repeats at
// an end.
std::string trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '"' || t.front() == '\xEF' ||
                        t.front() == '\xBB' || t.front() == '\xBF'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '"' || t.back() == '\r')) t.remove_suffix(1);
  return std::string(t);
}

std::vector<std::string> cellsOf(std::string_view line, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = line.find(separator, start);
    out.push_back(trim(line.substr(start, at == std::string_view::npos ? at : at - start)));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// At most nine digits, so std::stoi cannot overflow an int; signs, spaces and zero are all
// rejected.
std::optional<int> seriesCode(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const int code = std::stoi(text);
  return code > 0 ? std::optional(code) : std::nullopt;
}

std::string parseCsv(std::string_view text, Batch& batch) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line)) return "arquivo vazio";
  // The separator is guessed from the header alone: ';' if it appears anywhere in it, else ','.
  const char separator = line.find(';') != std::string::npos ? ';' : ',';
  const auto header = cellsOf(line, separator);
  int colCode = -1, colDate = -1, colValue = -1, colMaturity = -1;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "codigo")
      colCode = static_cast<int>(i);
    else if (header[i] == "data")
      colDate = static_cast<int>(i);
    else if (header[i] == "valor")
      colValue = static_cast<int>(i);
    else if (header[i] == "vencimento")
      colMaturity = static_cast<int>(i);
  }
  // The vencimento column is optional here and only checked on ntnb rows.
  if (colCode < 0 || colDate < 0 || colValue < 0)
    return "o cabeçalho precisa das colunas codigo, data e valor";
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (trim(line).empty()) continue;
    const auto cells = cellsOf(line, separator);
    // A missing cell reads as an empty string, which then fails the date, value or code check
    // below.
    const auto at = [&](int col) -> std::string {
      return col >= 0 && static_cast<std::size_t>(col) < cells.size() ? cells[col] : "";
    };
    const std::string where = "linha " + std::to_string(lineNo) + ": ";
    const auto date = parseDate(at(colDate));
    const auto value = parseDecimal(at(colValue));
    // The first bad row aborts the whole import; nothing from earlier rows is kept.
    if (!date) return where + "data inválida";
    if (!value) return where + "valor inválido";
    if (at(colCode) == "ntnb") {
      const auto maturity = parseDate(at(colMaturity));
      if (!maturity) return where + "vencimento inválido";
      // Among several ntnb rows the one with the latest reference date wins; on a tie the first
      // stays.
      if (!batch.ntnb || batch.ntnb->referenceDate < *date)
        batch.ntnb = NtnbQuote{*date, *maturity, *value};
      continue;
    }
    const auto code = seriesCode(at(colCode));
    if (!code) return where + "código de série inválido";
    // Values are appended in file order without removing duplicate dates.
    batch.series[*code].push_back({*date, *value});
  }
  return {};
}

std::string parseJson(std::string_view text, Batch& batch) {
  // Parsing without exceptions: malformed text yields a discarded value, which fails the object
  // check.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return "JSON inválido: esperado um objeto";
  if (doc.contains("series")) {
    if (!doc["series"].is_object()) return "\"series\" deve ser um objeto";
    for (const auto& [key, values] : doc["series"].items()) {
      const auto code = seriesCode(key);
      if (!code) return "código de série inválido: " + key;
      // The list is handed back to the SGS parser, which silently skips bad entries; comparing
      // sizes turns any skipped entry into a refusal.
      const auto parsed = parseSgsJson(values.dump());
      if (!parsed || parsed->size() != values.size())
        return "série " + key + ": esperada uma lista de {data, valor} válidos";
      batch.series[*code] = *parsed;
    }
  }
  if (doc.contains("ntn_b")) {
    const auto& n = doc["ntn_b"];
    // A missing or non-string field becomes an empty string, which parseDate rejects.
    const auto text = [&](const char* key) {
      return n.is_object() && n.contains(key) && n[key].is_string() ? n[key].get<std::string>()
                                                                    : std::string();
    };
    const auto date = parseDate(text("data"));
    const auto maturity = parseDate(text("vencimento"));
    std::optional<double> rate;
    // The rate may be a JSON number or a decimal string with either '.' or ','.
    if (n.is_object() && n.contains("taxa")) {
      if (n["taxa"].is_number())
        rate = n["taxa"].get<double>();
      else if (n["taxa"].is_string())
        rate = parseDecimal(n["taxa"].get<std::string>());
    }
    if (!date || !maturity || !rate) return "\"ntn_b\" precisa de data, vencimento e taxa";
    batch.ntnb = NtnbQuote{*date, *maturity, *rate};
  }
  return {};
}

}  // namespace

ImportResult importMacroText(std::string_view text, bool json, MarketStore& store) {
  Batch batch;
  ImportResult result;
  result.error = json ? parseJson(text, batch) : parseCsv(text, batch);
  if (!result.error.empty()) return result;
  // A file that parses but holds no values is refused, so the store is left untouched.
  if (batch.series.empty() && !batch.ntnb) {
    result.error = "nenhum valor no arquivo";
    return result;
  }
  store.putBatch(batch.series, batch.ntnb);
  // values counts observations across all series, while series counts distinct codes.
  for (const auto& entry : batch.series) result.values += entry.second.size();
  result.series = batch.series.size();
  result.ntnb = batch.ntnb.has_value();
  return result;
}

ImportResult importMacroFile(const std::filesystem::path& file, MarketStore& store) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {0, 0, false, "não foi possível abrir " + file.string()};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // The format is chosen by content: JSON when the first byte after whitespace and byte-order-mark
  // bytes is '{', CSV otherwise.
  const auto first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  const bool json = first != std::string::npos && text[first] == '{';
  return importMacroText(text, json, store);
}

int runMacroImport(const std::vector<std::string>& args) {
  return runMacroImport(args, std::cout, std::cerr);
}

int runMacroImport(const std::vector<std::string>& all, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args = all;
  // The leading words "macro" and "import" are optional, so the full subcommand tail or just its
  // arguments both work.
  if (!args.empty() && args[0] == "macro") args.erase(args.begin());
  if (!args.empty() && args[0] == "import") args.erase(args.begin());
  std::filesystem::path dataDir = "var";
  std::filesystem::path file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "--data-dir DIR" and "--data-dir=DIR" are both accepted (11 is the length of "--data-dir=").
    // The first non-option argument is the file; a second one, or any other option, prints usage
    // and exits with 2.
    if (a == "--data-dir" && i + 1 < args.size())
      dataDir = args[++i];
    else if (a.rfind("--data-dir=", 0) == 0)
      dataDir = a.substr(11);
    else if (file.empty() && a.rfind("--", 0) != 0)
      file = a;
    else {
      err << "uso: orv-server macro import ARQUIVO [--data-dir DIR]\n";
      return 2;
    }
  }
  if (file.empty()) {
    err << "uso: orv-server macro import ARQUIVO [--data-dir DIR]\n";
    return 2;
  }
  // Failures to create the directory or open the database are reported with exit code 1, the same
  // as a refused file.
  try {
    std::filesystem::create_directories(dataDir);
    MarketStore store(dataDir / "calc.db");
    const ImportResult result = importMacroFile(file, store);
    if (!result.error.empty()) {
      err << "orv-server: importação recusada: " << result.error << '\n';
      return 1;
    }
    out << "Importados " << result.values << " valores de " << result.series << " séries"
        << (result.ntnb ? " e a taxa da NTN-B" : "") << ".\n";
    return 0;
  } catch (const std::exception& e) {
    err << "orv-server: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace orv::market
