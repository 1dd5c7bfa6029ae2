/*
 * Implements the admin, history and env subcommands of the server binary. Each run* entry point
 * first checks its subcommand word, then calls parse to split its own flags from the rest, which
 * parseServerOptions turns into storage options. Usage mistakes print usage text and return 2,
 * runtime failures print to err and return 1, and success returns 0. Every command opens its
 * database itself and makes its changes inside db->transact, through the same record, blob, user
 * and env stores the server uses.
 */
#include "orv/server/commands/commands.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <ostream>

#include "orv/geo/env_import.h"
#include "orv/server/api/credentials.h"
#include "orv/server/commands/first_admin.h"
#include "orv/server/options.h"
#include "orv/server/store/database.h"
#include "orv/server/store/record_rows.h"
#include "orv/server/store/timestamps.h"

namespace orv::server {

namespace {

// The options field is meaningful only while error is empty; callers check error first.
struct CommandLine {
  ServerOptions options;
  std::map<std::string, std::string> own;  // the command's own flags
  std::string error;
};

// Splits the command's own flags from the storage flags (--data-dir, --database).
CommandLine parse(const std::vector<std::string>& args, std::size_t from,
                  const std::vector<std::string>& ownFlags) {
  // Accepts both "--flag=value" and "--flag value"; a repeated own flag keeps its last value.
  // Example: ["--email=a@b", "--data-dir", "/d"] with own flag "--email" gives own["--email"] =
  // "a@b" and leaves ["--data-dir", "/d"] for parseServerOptions.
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
    // Arguments that are not own flags are passed on exactly as given, "=value" included.
    if (std::find(ownFlags.begin(), ownFlags.end(), key) == ownFlags.end()) {
      rest.push_back(args[i]);
      continue;
    }
    if (!inlineValue) {
      // An own flag given last with no value is an error. Otherwise the next argument is taken as
      // the value, even if it starts with "--".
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

// history list|restore --blob SCOPE/KIND/NAME
int blobHistory(const std::string& action, const CommandLine& line, std::ostream& out,
                std::ostream& err, const char* usage) {
  // Scopes and names may hold slashes; the kind between them is one of two words.
  const auto& target = line.own.at("--blob");
  // Picks the earliest "/document/" or "/implantacao/" in the target. Example: "a/b/document/x/y"
  // gives at = 3, so scope is "a/b" and name is "x/y".
  std::size_t at = std::string::npos;
  std::string kind;
  for (const char* known : {"document", "implantacao"}) {
    const auto found = target.find("/" + std::string(known) + "/");
    if (found != std::string::npos && found < at) {
      at = found;
      kind = known;
    }
  }
  // at == 0 means an empty scope, and the second test catches an empty name. Example:
  // "s/document/" has size 11 and at = 1, so 1 + 8 + 2 = 11 >= 11 and the usage text is shown.
  if (at == std::string::npos || at == 0 || at + kind.size() + 2 >= target.size()) {
    err << usage;
    return 2;
  }
  const auto scope = target.substr(0, at);
  const auto name = target.substr(at + kind.size() + 2);
  try {
    auto db = openDatabase(line.options);
    if (action == "list") {
      std::vector<BlobVersion> versions;
      db->transact([&](SqlSession& s) { versions = blobs::history(s, scope, kind, name); });
      out << "versão\tsubstituída em\tpor\ttipo\tbytes\n";
      for (const auto& v : versions)
        out << v.id << '\t' << v.replacedAt << '\t' << v.replacedBy.value_or("—")
            << (v.deleted ? " (apagou)" : "") << '\t' << v.contentType << '\t' << v.size << '\n';
      if (versions.empty()) out << "(nenhuma versão anterior)\n";
      return 0;
    }
    // A missing or non-numeric --version leaves from_chars failing on the text, so restore prints
    // usage and returns 2.
    std::int64_t id = 0;
    const auto text = line.own.contains("--version") ? line.own.at("--version") : "";
    if (std::from_chars(text.data(), text.data() + text.size(), id).ec != std::errc{}) {
      err << usage;
      return 2;
    }
    bool restored = false;
    db->transact([&](SqlSession& s) {
      auto v = blobs::version(s, id);
      // The version must belong to the same scope, kind and name. If not, nothing is written and
      // the command reports it as not found with exit code 1.
      if (!v || v->scope != scope || v->kind != kind || v->name != name) return;
      const auto now = nowIso();
      // The third Replacement field is now minus blobHistoryDays days. The int64 cast matters: for
      // 30 days the product is 2,592,000,000 ms, which does not fit in a 32-bit int.
      blobs::put(
          s, scope, kind, name, v->contentType, std::move(v->data),
          blobs::Replacement{"orv-server history restore", now,
                             isoUtc(epochMillisNow() - std::int64_t{line.options.blobHistoryDays} *
                                                           24 * 3600 * 1000)});
      restored = true;
    });
    if (!restored) {
      err << "orv-server history: versão " << id << " não encontrada para " << target << '\n';
      return 1;
    }
    out << "Restaurada a versão " << id << " de " << target << '\n';
    return 0;
  } catch (const std::exception& e) {
    err << "orv-server history: " << e.what() << '\n';
    return 1;
  }
}

void ensureDataDir(const ServerOptions& options) {
  // The directory is created only for the file-based store; with --database the data dir is left
  // alone.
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
  // Credential setup must succeed before the database is opened; if it fails, the command returns
  // 1 and nothing is touched.
  if (!initCredentials()) return 1;
  try {
    ensureDataDir(line.options);
    auto db = openDatabase(line.options);
    // The generated temporary password is printed to stdout, and this is the only place it
    // appears. A duplicate email surfaces as UniqueViolation, caught below.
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
      "uso: orv-server history list (--data-dir DIR | --database URL) (--thesis ID | --kv CHAVE |"
      " --blob ESCOPO/TIPO/NOME)\n"
      "     orv-server history restore (--data-dir DIR | --database URL) (--thesis ID | --kv "
      "CHAVE | --blob ESCOPO/TIPO/NOME) --version N\n";
  if (args.size() < 2 || (args[1] != "list" && args[1] != "restore")) {
    err << usage;
    return 2;
  }
  const auto line = parse(args, 2, {"--thesis", "--kv", "--blob", "--version"});
  const bool thesis = line.own.contains("--thesis");
  // Exactly one of --thesis, --kv and --blob must be given; none or several gives usage and 2.
  const int targets =
      int{thesis} + int{line.own.contains("--kv")} + int{line.own.contains("--blob")};
  if (!line.error.empty() || targets != 1) {
    err << (line.error.empty() ? usage : "orv-server history: " + line.error + "\n");
    return 2;
  }
  // Blobs have their own versions table and their own target syntax, so they leave the record path
  // here.
  if (line.own.contains("--blob")) return blobHistory(args[1], line, out, err, usage);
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
      // The entry must belong to the requested item as well as the kind, so a version number from
      // another record is refused.
      const auto entry = records::historyEntry(s, kind, version);
      if (!entry || entry->item != item) return;
      // The restore is written as a normal put with no user id, under a fixed author name, so it
      // is saved like any other write.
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

int runEnvCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "uso: orv-server env import FONTE ARQUIVO (--data-dir DIR | --database URL)\n"
      "     orv-server env clear FONTE (--data-dir DIR | --database URL)\n"
      "     orv-server env status (--data-dir DIR | --database URL)\n"
      "FONTE: ucs, tis, emb_icmbio, emb_ibama, alertas, iphan, decea (ou o caminho, ex. "
      "icmbio/ucs); ARQUIVO: GeoJSON ou shapefile zipado\n";
  // Import needs FONTE and ARQUIVO and clear needs FONTE, so parse starts after those positional
  // arguments (4, 3 or 2).
  const bool import = args.size() >= 4 && args[1] == "import";
  const bool clear = args.size() >= 3 && args[1] == "clear";
  if (!import && !clear && (args.size() < 2 || args[1] != "status")) {
    err << usage;
    return 2;
  }
  const auto line = parse(args, import ? 4 : clear ? 3 : 2, {});
  // args[2] is read only when import or clear is set, and both already guarantee it exists.
  const auto* source = import || clear ? orv::geo::findEnvSource(args[2]) : nullptr;
  if (!line.error.empty() || ((import || clear) && !source)) {
    err << "orv-server env: "
        << (line.error.empty() ? "fonte desconhecida: " + args[2] : line.error) << '\n'
        << usage;
    return 2;
  }
  try {
    auto db = openEnvDatabase(line.options);
    orv::geo::EnvStore store(*db);
    if (clear) {
      const auto removed = store.clear(*source);
      out << "Removidas " << removed << " feições de " << source->key << " (" << source->label
          << "); sem dados importados, a fonte responde pelo upstream configurado ou como "
             "indisponível (503)."
          << std::endl;
      return 0;
    }
    if (!import) {
      const auto imported = store.status();
      // Lists every known source, including those with nothing imported, marked "sem dados".
      for (const auto& s : orv::geo::envSources()) {
        const auto found = std::find_if(imported.begin(), imported.end(),
                                        [&](const auto& i) { return i.key == s.key; });
        out << s.key << '\t' << s.path << '\t';
        if (found == imported.end())
          out << "sem dados\n";
        else
          out << found->features << " feições\t" << found->importedAt << '\t' << found->file
              << '\n';
      }
      return 0;
    }
    const auto report = orv::geo::importEnvFile(store, *source, args[3], nowIso());
    // On an import error the command reports that nothing was changed and exits with 1.
    if (!report.error.empty()) {
      err << "orv-server env import: " << report.error << " (nada foi alterado)\n";
      return 1;
    }
    out << "Importadas " << report.imported << " feições em " << source->key << " ("
        << source->label << ")";
    if (report.skipped > 0) {
      out << "; ignoradas " << report.skipped << ':';
      for (const auto& [why, n] : report.skippedWhy) out << ' ' << n << ' ' << why << ';';
    }
    out << std::endl;
    return 0;
  } catch (const std::exception& e) {
    err << "orv-server env: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace orv::server
