/*
 * Combines saved theses into one portfolio answer. portfolio resolves each requested item against
 * the saved properties JSON (property, thesis, then CB or a named scenario), runs it, and builds
 * its equity and CRI statements and equity returns. Each item's series are then shifted by its
 * month offset and summed into combined curves, totals, DSCR and blended IRR/MOIC. The statements
 * are consolidated line by line and holders are grouped into companies. When the structure asks
 * for a single CRI, the combined curves and per-thesis data are passed to singleCri. Items that do
 * not resolve are dropped without error.
 */
#include "orv/engine/analysis/portfolio.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "orv/engine/analysis/single_cri.h"
#include "orv/engine/model/normalize.h"
#include "orv/engine/returns/irr.h"
#include "orv/engine/returns/scenario_result.h"
#include "orv/engine/round.h"
#include "orv/engine/statement/cash_flow_statement.h"
#include "orv/engine/statement/equity_returns.h"

namespace orv::engine {
namespace {

using nlohmann::json;

// Picked by scenario index modulo the table size, so CB always takes the first entry.
constexpr std::array<const char*, 4> kItemColors{"#22d3ee", "#f59e0b", "#a78bfa", "#34d399"};

// Returns a shared static null json when j is not an object or lacks the key. This lets lookups
// chain, as in at(at(x, "a"), "b"), without checks.
const json& at(const json& j, const char* key) {
  static const json none;
  if (!j.is_object()) return none;
  const auto it = j.find(key);
  return it == j.end() ? none : *it;
}

std::string textAt(const json& j, const char* key) {
  const json& v = at(j, key);
  // Anything that is not a string reads as an empty string.
  return v.is_string() ? v.get<std::string>() : "";
}

// One resolved item: its identity and display data, its offset, the macro used later for
// single-CRI holder rates, and its evaluated result, returns and both statements.
struct Resolved {
  std::string key;
  std::string nome;
  std::string cor;
  int offset = 0;
  const MacroSnapshot* macro = nullptr;
  ScenarioResult result;
  EquityReturns returns;
  Statement equity;
  Statement cri;
};

std::optional<Resolved> resolve(const PortfolioItem& item, const json& properties,
                                const MacroSnapshot* macro) {
  const json* entry = nullptr;
  // The loop does not stop at a match, so the last property with the id wins; the thesis search
  // below behaves the same way.
  for (const auto& p : properties) {
    if (at(p, "id") == item.savedId) entry = &p;
  }
  if (!entry) return std::nullopt;
  const json& saved = at(*entry, "scenario");
  // A saved record nests its data under "scenario" when that is an object; otherwise the entry
  // itself holds detalhamento.
  const json& record = saved.is_object() ? saved : *entry;
  const json& teses = at(at(record, "detalhamento"), "teses");
  if (!teses.is_array()) return std::nullopt;
  const json* tese = nullptr;
  for (const auto& t : teses) {
    if (at(t, "id") == item.teseId) tese = &t;
  }
  if (!tese) return std::nullopt;
  // CB first, then the scenarios; an unknown scenario id falls back to CB.
  size_t index = 0;
  const json* data = &at(*tese, "data");
  std::string scenarioName = "CB";
  const json& cenarios = at(*tese, "cenarios");
  if (cenarios.is_array()) {
    for (size_t k = 0; k < cenarios.size(); ++k) {
      if (at(cenarios[k], "id") == item.cenarioId) {
        // CB has index 0 and the k-th listed scenario gets k+1; this index picks the color.
        index = k + 1;
        data = &at(cenarios[k], "data");
        scenarioName = textAt(cenarios[k], "nome");
        break;
      }
    }
  }
  if (!data->is_object()) return std::nullopt;
  const PropertyInfo property = readProperty(*entry);
  Resolved r;
  // The key always joins the requested cenarioId, even when an unknown id fell back to CB.
  r.key = item.savedId + ":" + item.teseId + ":" + item.cenarioId;
  const std::string propertyName = property.displayName.value_or(textAt(*entry, "name"));
  r.nome = propertyName + " · " + textAt(*tese, "name") + " · " + scenarioName;
  r.cor = kItemColors[index % kItemColors.size()];
  r.offset = item.offset;
  r.macro = macro;
  r.result = runScenario(normalizeScenario(*data, property), macro);
  r.equity = cashFlowStatement(r.result, StatementView::Equity);
  r.cri = cashFlowStatement(r.result, StatementView::Cri);
  r.returns = equityReturns(r.result, r.equity);
  return r;
}

// Month-by-month changes of a running total; the first month is the total itself.
std::vector<double> increments(const std::vector<double>& running) {
  std::vector<double> d(running.size(), 0.0);
  for (size_t t = 0; t < running.size(); ++t)
    d[t] = t == 0 ? running[0] : round2(running[t] - running[t - 1]);
  return d;
}

// Adds `flow` into `into` starting at `offset`, growing `into` as needed.
void addShifted(std::vector<double>& into, const std::vector<double>& flow, int offset) {
  const auto start = static_cast<size_t>(offset);
  // With three entries, a flow of four and an offset of 2, `into` grows to six, and flow[0] lands
  // at index 2.
  if (into.size() < start + flow.size()) into.resize(start + flow.size(), 0.0);
  for (size_t t = 0; t < flow.size(); ++t) into[start + t] += flow[t];
}

void roundAll(std::vector<double>& values) {
  for (double& v : values) v = round2(v);
}

// Only the final total is rounded, not each addend.
double sum(const std::vector<double>& values) {
  double s = 0.0;
  for (double v : values) s += v;
  return round2(s);
}

json nullable(std::optional<double> v) {
  return v ? json(*v) : json(nullptr);
}

// The thesis statements of one view, shifted and summed; the resultado lines recomputed.
Statement consolidated(const std::vector<Resolved>& items, StatementView view) {
  Statement out;
  out.view = view;
  auto of = [view](const Resolved& r) -> const Statement& {
    return view == StatementView::Equity ? r.equity : r.cri;
  };
  // Cost lines of soft costs carry per-thesis ids: across theses the same label is one line,
  // while two same-named costs of one thesis stay two (the n-th meets the n-th).
  auto unionKeys = [](const Statement& st) {
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    for (const auto& c : st.cols) {
      keys.push_back(c.group == "custo" ? "label:" + c.label + "#" + std::to_string(seen[c.label]++)
                                        : c.key);
    }
    return keys;
  };
  std::vector<StatementCol> cols;
  std::map<std::string, size_t> position;  // union key → column
  // Two passes place all summed columns first and all resultado columns after them. The first
  // thesis that shows a key fixes that column's metadata.
  for (bool wantResultado : {false, true}) {
    for (const auto& r : items) {
      const auto keys = unionKeys(of(r));
      for (size_t c = 0; c < keys.size(); ++c) {
        if ((of(r).cols[c].group == "resultado") != wantResultado) continue;
        if (position.emplace(keys[c], cols.size()).second) cols.push_back(of(r).cols[c]);
      }
    }
  }
  int horizon = 0;
  // The horizon is the largest offset plus statement horizon: offset 6 with horizon 60 gives 66,
  // so 67 months.
  for (const auto& r : items) horizon = std::max(horizon, r.offset + of(r).horizon);
  out.horizon = horizon;
  out.cols = cols;
  const auto months = static_cast<size_t>(horizon) + 1;
  out.values.assign(cols.size(), std::vector<double>(months, 0.0));
  for (const auto& r : items) {
    const Statement& st = of(r);
    const auto keys = unionKeys(st);
    for (size_t c = 0; c < st.cols.size(); ++c) {
      // resultado lines are recomputed below rather than summed. The one exception is the CRI
      // saldo, whose balances are added across theses.
      const bool summed = st.cols[c].group != "resultado" ||
                          (view == StatementView::Cri && st.cols[c].key == "saldo");
      if (!summed) continue;
      auto& into = out.values[position.at(keys[c])];
      for (size_t t = 0; t < st.values[c].size(); ++t)
        into[t + static_cast<size_t>(r.offset)] += st.values[c][t];
    }
  }
  auto col = [&](const char* key) { return out.col(key); };
  double acum = 0.0;
  // Each month's summed cells are rounded, then totalled into all, with positives into in and the
  // magnitude of negatives into out_.
  for (size_t t = 0; t < months; ++t) {
    double all = 0.0, in = 0.0, out_ = 0.0;
    for (size_t c = 0; c < cols.size(); ++c) {
      if (cols[c].group == "resultado") continue;
      double& v = out.values[c][t];
      v = round2(v);
      all += v;
      if (v > 0.0) in += v;
      if (v < 0.0) out_ -= v;
    }
    // set writes only to columns the consolidated statement has, rounding each value.
    auto set = [&](const char* key, double v) {
      if (const auto c = col(key)) out.values[*c][t] = round2(v);
    };
    // Equity: caixa is the net of all summed lines and acum runs over months, so caixa −100 then
    // 30 gives acum −100 then −70.
    if (view == StatementView::Equity) {
      const double caixa = round2(all);
      set("caixa", caixa);
      set("entradas", in);
      set("saidas", out_);
      acum += caixa;
      set("acum", acum);
    } else {
      const double noi = out.at("noi", static_cast<int>(t));
      const double servico =
          round2(out.at("juros", static_cast<int>(t)) + out.at("amort", static_cast<int>(t)));
      set("servico", servico);
      const double caixaOp = round2(noi + servico);
      set("caixaOp", caixaOp);
      acum += caixaOp;
      set("acumOp", acum);
      set("saldo", out.at("saldo", static_cast<int>(t)));
      set("dscr", servico < 0.0 && noi > 0.0 ? noi / -servico : 0.0);
    }
  }
  // Non-stock columns total their rounded months. The acum total is then overwritten with its last
  // month, since summing a running total would count it many times.
  for (size_t c = 0; c < cols.size(); ++c) {
    if (cols[c].stock) continue;
    out.totals[cols[c].key] = sum(out.values[c]);
  }
  if (const auto c = col("acum")) out.totals["acum"] = out.values[*c].back();
  // Memo lines with the same label add up across theses.
  for (const auto& r : items) {
    for (const auto& m : of(r).memo) {
      auto same = std::find_if(out.memo.begin(), out.memo.end(),
                               [&](const MemoLine& x) { return x.label == m.label; });
      if (same == out.memo.end()) {
        out.memo.push_back(m);
      } else {
        same->valor = round2(same->valor + m.valor);
      }
    }
  }
  return out;
}

// One holder group across theses: summed capital, a net cash-flow series shifted and summed by
// offset, and the count of thesis entries.
struct Company {
  std::string key, nome, papel;
  double capital = 0.0;
  std::vector<double> net;
  int teses = 0;
};

// Only theses with a valid waterfall count. A holder whose cap participant has a nonempty
// empresaId shares the key emp:<id> across theses; any other holder stays per item under
// itemKey::holderKey.
json companies(const std::vector<Resolved>& items) {
  std::vector<Company> list;
  for (const auto& r : items) {
    if (!r.result.wf.ok) continue;
    for (const auto& holder : r.result.wf.participants) {
      std::optional<std::string> empresa;
      for (const auto& p : r.result.cap.participants) {
        if (p.key == holder.key && p.empresaId && !p.empresaId->empty()) empresa = p.empresaId;
      }
      const std::string key = empresa ? "emp:" + *empresa : r.key + "::" + holder.key;
      auto it =
          std::find_if(list.begin(), list.end(), [&](const Company& c) { return c.key == key; });
      if (it == list.end()) {
        // Name and role come from the first holder seen under the key.
        list.push_back({key, holder.nome, holder.papel, 0.0, {}, 0});
        it = list.end() - 1;
      }
      it->capital += holder.capital;
      ++it->teses;
      const auto curve = r.returns.acumByKey.find(holder.key);
      // The holder's cumulative curve is turned into monthly increments and shifted by the item
      // offset. A holder without a curve adds capital but no flows.
      if (curve != r.returns.acumByKey.end())
        addShifted(it->net, increments(curve->second), r.offset);
    }
  }
  // Sorted by capital, largest first; stable_sort keeps first-seen order on ties.
  std::stable_sort(list.begin(), list.end(),
                   [](const Company& a, const Company& b) { return a.capital > b.capital; });
  json out = json::array();
  for (auto& c : list) {
    // The net series is rounded before IRR and MOIC are computed, so both read the same values
    // that are emitted.
    roundAll(c.net);
    out.push_back({{"key", c.key},
                   {"nome", c.nome},
                   {"papel", c.papel},
                   {"capital", round2(c.capital)},
                   {"net", c.net},
                   {"tir", nullable(annualizedIrr(c.net))},
                   {"moic", nullable(cashMultiple(c.net))},
                   {"teses", c.teses}});
  }
  return out;
}

// The single CRI's view of each thesis and of its holders.
void addThesis(SingleCriInput& in, const Resolved& r) {
  const auto& res = r.result;
  // exitMes starts at the offset and adds the take-out month when one is set. Capex is rounded per
  // thesis.
  SingleCriThesis th{r.key, r.nome, r.offset, round2(res.cc.capexTotal), r.offset, 0.0, {}};
  if (res.data.equity.takeOutMes) th.exitMes += toMonth(*res.data.equity.takeOutMes);
  th.valorAtivo = res.eqc.valorAtivo.value_or(0.0);
  for (const auto& row : res.criLifeSerie) th.lifeNoi.push_back(row.noi);
  in.theses.push_back(std::move(th));
  for (const auto& p : res.cap.participants) {
    const bool company = p.empresaId && !p.empresaId->empty();
    // Holders use the same key rule as companies. Only non-cash holders in Travada mode are
    // travada, and they get a monthly rate from resolveIndexRate with the item's macro, or 0 when
    // none resolves.
    SingleCriHolder h{company ? "emp:" + *p.empresaId : r.key + "::" + p.key,
                      p.nome,
                      p.papel,
                      p.isCash,
                      p.capital,
                      !p.isCash && p.modo == SwapRemuneration::Travada,
                      0.0};
    if (h.travada) {
      const auto rate = resolveIndexRate(p.prefIndexacao, r.macro);
      h.monthlyRate = rate ? monthlyFrac(*rate) : 0.0;
    }
    in.holders.push_back(std::move(h));
  }
}

}  // namespace

json portfolio(const std::vector<PortfolioItem>& requested, const json& properties,
               const MacroSnapshot* macro, const PortfolioStructure& structure) {
  std::vector<Resolved> items;
  for (const auto& item : requested) {
    if (auto r = resolve(item, properties, macro)) items.push_back(std::move(*r));
  }
  std::vector<double> equityNet, sponsorNet, noi, ds, saldo;
  std::vector<double> obra, terreno, itbi, criOnly, prop, eqOnly;
  int exitSugerido = 0;
  double capexTotal = 0, capexCash = 0, equityNec = 0, criVolume = 0, criLiquido = 0, feeTotal = 0,
         reservaJuros = 0, valorAtivo = 0, permutaTotal = 0, retrofitSaida = 0;
  json items_ = json::array(), porTese = json::array();
  // Life series are read up to the longest life; cost curves beyond it are dropped.
  size_t life = 0;
  // life is the furthest month reached by any item's CRI life series. It stays 0 when no item has
  // one, which drops every cost curve.
  for (const auto& r : items) {
    if (!r.result.criLifeSerie.empty())
      life = std::max(life, static_cast<size_t>(r.offset) + r.result.criLifeSerie.size());
  }
  for (const auto& r : items) {
    const auto& res = r.result;
    // The aggregate equity curve feeds equityNet and the sponsor curve feeds sponsorNet, both as
    // shifted increments.
    addShifted(equityNet, increments(r.returns.acumAgg), r.offset);
    addShifted(sponsorNet, increments(r.returns.acum), r.offset);
    std::vector<double> n, d, s;
    for (const auto& row : res.criLifeSerie) {
      n.push_back(row.noi);
      d.push_back(row.ds);
      s.push_back(row.saldo);
    }
    addShifted(noi, n, r.offset);
    addShifted(ds, d, r.offset);
    addShifted(saldo, s, r.offset);
    auto curve = [&](std::vector<double>& into, std::vector<double> values) {
      // A curve whose item starts at or after life is dropped; otherwise it is cut to life −
      // offset. Life 100 with offset 20 keeps 80 of a 90-month curve.
      if (static_cast<size_t>(r.offset) >= life) return;
      values.resize(std::min(values.size(), life - static_cast<size_t>(r.offset)));
      addShifted(into, values, r.offset);
    };
    std::vector<double> o, te, it;
    for (const auto& row : res.cc.chartData) {
      o.push_back(row.obra);
      te.push_back(row.terreno);
      it.push_back(row.itbi);
    }
    curve(obra, o);
    curve(terreno, te);
    curve(itbi, it);
    curve(criOnly, res.cc.criOnlyAt);
    curve(prop, res.cc.propAt);
    curve(eqOnly, res.cc.eqOnlyAt);
    // The take-out month is rounded with lround, and exitSugerido is the latest offset plus
    // take-out.
    const int takeOut =
        res.data.equity.takeOutMes ? static_cast<int>(std::lround(*res.data.equity.takeOutMes)) : 0;
    exitSugerido = std::max(exitSugerido, r.offset + takeOut);
    capexTotal += res.cc.capexTotal;
    capexCash += res.cc.capexCash;
    equityNec += res.eqc.equityNec;
    criVolume += res.cri.volume.value_or(0.0);
    criLiquido += res.eqc.criLiquido;
    feeTotal += res.eqc.criUso.fee;
    reservaJuros += res.eqc.reservaJuros;
    valorAtivo += res.eqc.valorAtivo.value_or(0.0);
    // Each thesis's permuta is rounded before it is added.
    permutaTotal += round2(res.cc.permutaTerreno + res.cc.permutaObra + res.cc.permutaSoft);
    retrofitSaida += res.flux.retro.pagamentoDono + res.flux.retro.criPayoff;
    items_.push_back({{"key", r.key}, {"nome", r.nome}, {"cor", r.cor}, {"offset", r.offset}});
    porTese.push_back({{"key", r.key},
                       {"nome", r.nome},
                       {"offset", r.offset},
                       {"capex", round2(res.cc.capexTotal)},
                       {"equityNec", res.eqc.equityNec},
                       {"tir", nullable(r.returns.tirEquity)},
                       {"moic", nullable(r.returns.moicEquity)},
                       {"criVolume", res.cri.volume.value_or(0.0)},
                       {"criTaxa", nullable(res.cri.nominalAnnual)},
                       {"dscrMin", nullable(res.criLifeDscrMin)}});
  }
  // Every combined series is rounded once, after all items have been summed.
  for (auto* v : {&equityNet, &sponsorNet, &noi, &ds, &saldo, &obra, &terreno, &itbi, &criOnly,
                  &prop, &eqOnly})
    roundAll(*v);
  std::vector<double> dscr;
  // Months count toward DSCR only when both NOI and debt service are positive. The mean is a
  // simple average over those months.
  for (size_t t = 0; t < noi.size(); ++t) {
    if (noi[t] > 0.0 && ds[t] > 0.0) dscr.push_back(noi[t] / ds[t]);
  }
  std::optional<double> dscrMin, dscrMedio;
  if (!dscr.empty()) {
    dscrMin = round2(*std::min_element(dscr.begin(), dscr.end()));
    double total = 0.0;
    for (double x : dscr) total += x;
    dscrMedio = round2(total / static_cast<double>(dscr.size()));
  }
  // These totals are rounded before the LTC and LTV ratios use them: 60,000,000 of CRI over
  // 100,000,000 of capex gives an LTC of 60.
  capexTotal = round2(capexTotal);
  valorAtivo = round2(valorAtivo);
  criVolume = round2(criVolume);
  // The horizon is the longer of the equity and NOI series minus one, floored at 0 when both are
  // empty.
  const int horizon = static_cast<int>(std::max(equityNet.size(), noi.size())) - 1;
  json combined = {
      {"equityNet", equityNet},
      {"sponsorNet", sponsorNet},
      {"tirBlended", nullable(annualizedIrr(equityNet))},
      {"moicBlended", nullable(cashMultiple(equityNet))},
      {"tirSponsorBlended", nullable(annualizedIrr(sponsorNet))},
      {"moicSponsorBlended", nullable(cashMultiple(sponsorNet))},
      {"noi", noi},
      {"ds", ds},
      {"saldo", saldo},
      {"dscrMin", nullable(dscrMin)},
      {"dscrMedio", nullable(dscrMedio)},
      {"obraCurve", obra},
      {"terrenoCurve", terreno},
      {"itbiCurve", itbi},
      {"criOnlyCurve", criOnly},
      {"propCurve", prop},
      {"eqOnlyCurve", eqOnly},
      {"fonteCriOnly", sum(criOnly)},
      {"fonteProp", sum(prop)},
      {"fonteEqOnly", sum(eqOnly)},
      {"exitSugeridoMes", exitSugerido},
      {"capexTotal", capexTotal},
      {"capexCash", round2(capexCash)},
      {"equityNec", round2(equityNec)},
      {"criVolume", criVolume},
      {"criLiquido", round2(criLiquido)},
      {"feeTotal", round2(feeTotal)},
      {"reservaJuros", round2(reservaJuros)},
      {"valorAtivo", valorAtivo},
      {"permutaTotal", round2(permutaTotal)},
      {"retrofitSaida", round2(retrofitSaida)},
      {"ltc", capexTotal > 0.0 ? json(round2(criVolume / capexTotal * 100.0)) : json(nullptr)},
      {"ltv", valorAtivo > 0.0 ? json(round2(criVolume / valorAtivo * 100.0)) : json(nullptr)},
      {"empresas", companies(items)},
      {"porTese", porTese},
      {"horizon", std::max(horizon, 0)},
  };
  json statement = json::object();
  json answer = {{"items", items_}, {"combined", combined}, {"singleCri", nullptr}};
  // With no resolved items, statement stays an empty object and singleCri stays null.
  if (!items.empty()) {
    const Statement equity = consolidated(items, StatementView::Equity);
    const Statement cri = consolidated(items, StatementView::Cri);
    statement["equity"] = equity;
    statement["cri"] = cri;
    if (structure.unico) {
      SingleCriInput in;
      in.noi = noi;
      in.obraCurve = obra;
      in.criOnlyCurve = criOnly;
      in.propCurve = prop;
      in.fonteCriOnly = sum(criOnly);
      in.fonteProp = sum(prop);
      in.capexTotal = capexTotal;
      in.capexCash = round2(capexCash);
      in.valorAtivo = valorAtivo;
      in.permutaTotal = round2(permutaTotal);
      in.retrofitSaida = round2(retrofitSaida);
      in.exitSugeridoMes = exitSugerido;
      for (const auto& r : items) addThesis(in, r);
      // `in` holds pointers to the local consolidated statements, so singleCri has to run inside
      // this block while they exist.
      in.equity = &equity;
      in.cri = &cri;
      answer["singleCri"] =
          singleCri(in, {structure.criUnico, structure.umbrella, structure.exitMes}, macro);
    }
  }
  answer["statement"] = std::move(statement);
  return answer;
}

}  // namespace orv::engine
