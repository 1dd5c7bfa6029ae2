#include "orv/server/commands/commands.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <ostream>

#include "orv/server/api/credentials.h"
#include "orv/server/store/database.h"
#include "orv/server/commands/first_admin.h"
#include "orv/server/options.h"
#include "orv/server/store/record_rows.h"
#include "orv/server/store/timestamps.h"

namespace orv::server {

namespace {

struct CommandLine {
  ServerOptions options;
  std::map<std::string, std::string> own;  // the command's own flags
  std::string error;
};

// Splits the command's own flags from the storage flags (--data-dir, --database).
CommandLine parse(const std::vector<std::string>& args, std::size_t from,
                  const std::vector<std::string>& ownFlags) {
  CommandLine line;
  std::vector<std::string> rest;
  for (std::size_t i = from; i < args.size(); ++i) {
    std::string key = args[i];
    std::string value;
    bool inlineValue = false;
    if (const auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
      inlineValue = true;
    }
    if (std::find(ownFlags.begin(), ownFlags.end(), key) == ownFlags.end()) {
      rest.push_back(args[i]);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        line.error = "falta o valor de " + key;
        return line;
      }
      value = args[++i];
    }
    line.own[key] = value;
  }
  auto parsed = parseServerOptions(rest, {});
  if (!parsed.options) {
    line.error = parsed.error;
  } else {
    line.options = std::move(*parsed.options);
  }
  return line;
}

std::string nowIso() {
  return isoUtc(epochMillisNow());
}

void ensureDataDir(const ServerOptions& options) {
  if (options.databaseUrl.empty()) std::filesystem::create_directories(options.dataDir);
}

}  // namespace

int runAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args[1] != "create") {
    err << "uso: orv-server admin create (--data-dir DIR | --database URL) --email E --nome N\n";
    return 2;
  }
  const auto line = parse(args, 2, {"--email", "--nome"});
  if (!line.error.empty() || !line.own.contains("--email") || !line.own.contains("--nome")) {
    err << "orv-server admin create: "
        << (line.error.empty() ? "informe --email e --nome" : line.error) << '\n';
    return 2;
  }
  if (!initCredentials()) return 1;
  try {
    ensureDataDir(line.options);
    auto db = openDatabase(line.options);
    const auto created = createAdmin(*db, line.own.at("--email"), line.own.at("--nome"), nowIso());
    out << "Administrador criado: " << created.user.email
        << " (a senha temporária é trocada no primeiro acesso)\n"
        << created.password << std::endl;
    return 0;
  } catch (const UniqueViolation&) {
    err << "orv-server admin create: já existe um usuário com este e-mail\n";
  } catch (const std::exception& e) {
    err << "orv-server admin create: " << e.what() << '\n';
  }
  return 1;
}

int runHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "uso: orv-server history list (--data-dir DIR | --database URL) (--thesis ID | --kv CHAVE)\n"
      "     orv-server history restore (--data-dir DIR | --database URL) (--thesis ID | --kv "
      "CHAVE) --version N\n";
  if (args.size() < 2 || (args[1] != "list" && args[1] != "restore")) {
    err << usage;
    return 2;
  }
  const auto line = parse(args, 2, {"--thesis", "--kv", "--version"});
  const bool thesis = line.own.contains("--thesis");
  if (!line.error.empty() || thesis == line.own.contains("--kv")) {
    err << (line.error.empty() ? usage : "orv-server history: " + line.error + "\n");
    return 2;
  }
  const auto kind = thesis ? RecordKind::thesis : RecordKind::kv;
  const auto item = thesis ? line.own.at("--thesis") : line.own.at("--kv");
  try {
    auto db = openDatabase(line.options);
    if (args[1] == "list") {
      std::vector<HistoryEntry> entries;
      db->transact([&](SqlSession& s) { entries = records::history(s, kind, item); });
      out << "versão\tgravada em\tautor\tsubstituída em\tpor\tbytes\n";
      for (const auto& e : entries)
        out << e.id << '\t' << e.writtenAt << '\t' << e.authorNome.value_or("—") << '\t'
            << e.replacedAt << '\t' << e.replacedBy.value_or("—") << (e.deleted ? " (apagou)" : "")
            << '\t' << e.body.size() << '\n';
      if (entries.empty()) out << "(nenhuma versão anterior)\n";
      return 0;
    }
    std::int64_t version = 0;
    const auto text = line.own.contains("--version") ? line.own.at("--version") : "";
    if (std::from_chars(text.data(), text.data() + text.size(), version).ec != std::errc{}) {
      err << usage;
      return 2;
    }
    bool restored = false;
    db->transact([&](SqlSession& s) {
      const auto entry = records::historyEntry(s, kind, version);
      if (!entry || entry->item != item) return;
      records::put(s, kind, item, entry->body, Author{std::nullopt, "orv-server history restore"},
                   nowIso(), line.options.historyKeep);
      restored = true;
    });
    if (!restored) {
      err << "orv-server history: versão " << version << " não encontrada para " << item << '\n';
      return 1;
    }
    out << "Restaurada a versão " << version << " de " << item << '\n';
    return 0;
  } catch (const std::exception& e) {
    err << "orv-server history: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace orv::server
