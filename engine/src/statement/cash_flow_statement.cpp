#include "orv/engine/statement/cash_flow_statement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orv/engine/round.h"
#include "orv/engine/schedules/reserve_funding.h"

namespace orv::engine {
namespace {

double clean(double x) {
  return x == 0.0 ? 0.0 : x;
}

template <typename Row, typename F>
double rowAt(const std::vector<Row>& rows, int t, F get) {
  if (t < 0 || static_cast<size_t>(t) >= rows.size()) return 0.0;
  return get(rows[static_cast<size_t>(t)]);
}

std::string sourceLabel(const std::string& fonte) {
  if (fonte == "cri") return "CRI";
  if (fonte == "equity") return "Equity";
  if (fonte == "proporcional") return "Prop.";
  return "Híb.";
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

struct CostLine {
  std::string key;
  std::string label;
  std::string fonte;
  std::optional<double> criPct;
  std::vector<double> amount;  // by month, gross
};

}  // namespace

std::optional<size_t> Statement::col(const std::string& key) const {
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].key == key) return i;
  }
  return std::nullopt;
}

double Statement::at(const std::string& key, int t) const {
  const auto c = col(key);
  if (!c || t < 0 || static_cast<size_t>(t) >= values[*c].size()) return 0.0;
  return values[*c][static_cast<size_t>(t)];
}

std::string formatCompact(double value) {
  const double a = std::fabs(value);
  char buf[64];
  if (a >= 1e9) {
    std::snprintf(buf, sizeof buf, "%.2fB", a / 1e9);
  } else if (a >= 1e6) {
    std::snprintf(buf, sizeof buf, "%.2fM", a / 1e6);
  } else if (a >= 1e3) {
    std::snprintf(buf, sizeof buf, "%.1fk", a / 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f", jsRound(a));
  }
  return value < 0.0 ? "(" + std::string(buf) + ")" : std::string(buf);
}

Statement cashFlowStatement(const ScenarioResult& r, const std::string& view) {
  const bool equityView = view != "cri";
  const auto& cc = r.cc;
  const auto& eqc = r.eqc;
  const auto& flux = r.flux;
  const auto& life = r.criLife.chartData;
  const auto& lifeSerie = r.criLifeSerie;
  const auto& retro = flux.retro;
  const auto& data = r.data;

  Statement st;
  st.view = equityView ? "equity" : "cri";

  // Take-out row and the swap partners paid in cash.
  std::optional<int> f;
  if (flux.ok && !flux.fluxo.empty()) f = flux.fluxo.back().mes;
  struct Payer {
    std::string key;
    std::string nome;
    std::vector<double> payAt;
  };
  std::vector<Payer> payers;
  int horizon = 0;
  if (equityView) {
    horizon = f.value_or(cc.horizon);
    for (const auto& p : r.wf.participants) {
      if (p.papel != "permutante") continue;
      std::string forma = "caixa";
      for (const auto& s : data.equity.permutanteSaida) {
        if (s.key == p.key) forma = s.forma;
      }
      if (forma != "caixa") continue;
      Payer payer{p.key, p.nome, {}};
      bool any = false;
      for (size_t t = 0; t < p.net.size(); ++t) {
        const double v = std::max(0.0, round2(p.net[t]));
        payer.payAt.push_back(v);
        if (v > 0.0) {
          any = true;
          horizon = std::max(horizon, static_cast<int>(t));
        }
      }
      if (any) payers.push_back(std::move(payer));
    }
  } else {
    horizon = life.empty() ? 0 : static_cast<int>(life.size()) - 1;
  }
  st.horizon = horizon;
  const auto months = static_cast<size_t>(horizon) + 1;

  // Swap partners paid after the take-out: the cash parks their present value until then.
  struct Parked {
    std::string key;
    std::string nome;
    std::vector<double> reserve;
    std::vector<double> yield;
  };
  std::vector<Parked> parked;
  if (equityView && f) {
    for (const auto& e : r.wf.saidaPlan) {
      if (e.direcao != "frente" || e.mes > horizon) continue;
      auto it = std::find_if(parked.begin(), parked.end(),
                             [&](const Parked& p) { return p.key == e.key; });
      if (it == parked.end()) {
        parked.push_back(
            {e.key, e.nome, std::vector<double>(months, 0.0), std::vector<double>(months, 0.0)});
        it = parked.end() - 1;
      }
      auto& res = it->reserve;
      res[static_cast<size_t>(*f)] = round2(res[static_cast<size_t>(*f)] - e.reserva);
      res[static_cast<size_t>(e.mes)] = round2(res[static_cast<size_t>(e.mes)] + e.reserva);
      it->yield[static_cast<size_t>(e.mes)] =
          round2(it->yield[static_cast<size_t>(e.mes)] + e.valor - e.reserva);
    }
  }

  // Cost lines: land, ITBI, construction and every soft cost, each under its own id so that
  // two soft costs with the same name both count.
  std::vector<CostLine> lines;
  {
    CostLine land{"terreno", "Terreno", data.terreno.fonte, data.terreno.fonteCriPct, {}};
    CostLine itbi{"itbi", "ITBI", data.terreno.itbiFonte, data.terreno.itbiFonteCriPct, {}};
    CostLine obra{"obra", "Obra", data.obras.fonte, data.obras.fonteCriPct, {}};
    for (size_t t = 0; t < months; ++t) {
      const int ti = static_cast<int>(t);
      land.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.terreno; }));
      itbi.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.itbi; }));
      obra.amount.push_back(rowAt(cc.chartData, ti, [](const CostRow& c) { return c.obra; }));
    }
    lines.push_back(std::move(land));
    lines.push_back(std::move(itbi));
    lines.push_back(std::move(obra));
    const auto& softs = data.obras.softCosts;
    std::vector<std::string> usedKeys;
    for (size_t i = 0; i < softs.size(); ++i) {
      std::string key = "soft:" + softs[i].id;
      if (softs[i].id.empty() || std::find(usedKeys.begin(), usedKeys.end(), key) != usedKeys.end())
        key = "soft:#" + std::to_string(i);
      usedKeys.push_back(key);
      const std::string nome = trim(softs[i].nome);
      CostLine line{
          key, nome.empty() ? "Soft cost" : nome, softs[i].fonte, softs[i].fonteCriPct, {}};
      for (size_t t = 0; t < months; ++t) {
        double v = 0.0;
        if (t < cc.chartData.size()) {
          for (const auto& s : cc.chartData[t].softs) {
            if (s.index == i) v = s.valor;
          }
        }
        line.amount.push_back(v);
      }
      lines.push_back(std::move(line));
    }
  }

  auto add = [&](const std::string& key, const std::string& label, const std::string& group,
                 bool stock = false) {
    st.cols.push_back({key, label, group, stock});
    st.values.emplace_back(months, 0.0);
    return st.cols.size() - 1;
  };
  struct CostCols {
    size_t line;
    size_t col;
    std::optional<double> share;  // set for the two halves of a hybrid line
  };
  std::vector<CostCols> costCols;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (line.fonte == "hibrido") {
      const double share = std::clamp(line.criPct.value_or(50.0) / 100.0, 0.0, 1.0);
      costCols.push_back({i, add(line.key + ":cri", line.label + " · CRI", "custo"), share});
      costCols.push_back(
          {i, add(line.key + ":eq", line.label + " · Equity", "custo"), 1.0 - share});
    } else {
      costCols.push_back(
          {i, add(line.key, line.label + " · " + sourceLabel(line.fonte), "custo"), std::nullopt});
    }
  }
  bool retroPays = false;
  for (double p : retro.parcela) retroPays = retroPays || p > 0.0;
  const bool showRetroParcela = equityView && retro.ativo && retroPays;
  std::optional<size_t> cRetroParcela;
  if (showRetroParcela) cRetroParcela = add("retroParcela", "Parcela CRI anterior", "custo");
  const size_t cFee = add("fee", "Fee estruturação", "cri");
  const size_t cJuros = add("juros", "Juros CRI", "cri");
  const size_t cAmort = add("amort", "Amortização CRI", "cri");
  std::optional<size_t> cReserve[2];
  if (eqc.reservaDsra > 0.0) cReserve[0] = add("reservaB:0", "Reserva DSRA (garantia)", "cri");
  if (eqc.reservaPmts > 0.0) cReserve[1] = add("reservaB:1", "Reserva PMTs (garantia)", "cri");
  const size_t cNoi = add("noi", "Receita (NOI)", "operacao");
  const size_t cLibRes = add("liberacaoReserva", "Liberação reserva (CRI)", "cri");
  const size_t cLib = add("liberacao", "Liberação CRI", "cri");
  const size_t cAporte =
      add("aporte", equityView ? "Aporte equity" : "Aporte equity (colchão)", "equity");
  const size_t cPermuta = add("permuta", "Permuta (aporte em espécie)", "equity");
  std::optional<size_t> cVenda, cQuit, cCusto, cMulta, cRetroDono, cRetroPayoff, cDiferido;
  std::vector<std::pair<size_t, size_t>> cParked;  // reserve, yield
  std::vector<size_t> cPay;
  std::optional<size_t> cEntradas, cSaidas, cCaixa, cAcum, cServico, cCaixaOp, cAcumOp, cSaldo,
      cDscr;
  if (equityView) {
    cVenda = add("venda", "Venda do ativo", "saida");
    cQuit = add("quitacao", "Quitação CRI", "saida");
    cCusto = add("custoTransf", "Custo de transação", "saida");
    cMulta = add("multa", "Multa pré-pagamento", "saida");
    if (retro.ativo) {
      cRetroDono = add("retroDono", "Pagamento proprietário", "saida");
      cRetroPayoff = add("retroCriPayoff", "Quitação CRI anterior", "saida");
    }
    if (eqc.jurosDiferido > 0.0)
      cDiferido = add("jurosDiferido", "Juros CRI diferido (carência)", "saida");
    for (const auto& p : parked) {
      const size_t res = add("permRes:" + p.key, "Reserva permuta · " + p.nome, "saida");
      const size_t rend = add("permRend:" + p.key, "Rendimento permuta · " + p.nome, "saida");
      cParked.emplace_back(res, rend);
    }
    for (const auto& p : payers)
      cPay.push_back(add("permPay:" + p.key, "Pagamento permutante · " + p.nome, "saida"));
    cEntradas = add("entradas", "Σ Entradas", "resultado");
    cSaidas = add("saidas", "Σ Saídas", "resultado");
    cCaixa = add("caixa", "Caixa do mês", "resultado");
    cAcum = add("acum", "Caixa acumulado", "resultado", true);
  } else {
    cServico = add("servico", "Serviço (juros+amort)", "resultado");
    cCaixaOp = add("caixaOp", "Caixa op. (NOI−serviço)", "resultado");
    cAcumOp = add("acumOp", "Acum. operacional", "resultado", true);
    cSaldo = add("saldo", "Saldo devedor CRI", "resultado", true);
    cDscr = add("dscr", "DSCR", "resultado", true);
  }

  // Preparations.
  auto lifeDraw = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.draw; }); };
  auto lifeJuros = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.juros; }); };
  auto lifeAmort = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.amort; }); };
  auto lifeService = [&](int t) {
    return rowAt(life, t, [](const DebtRow& d) { return d.total; });
  };
  auto lifeSaldo = [&](int t) { return rowAt(life, t, [](const DebtRow& d) { return d.saldo; }); };
  auto lifeNoi = [&](int t) {
    return rowAt(lifeSerie, t, [](const SerieRow& s) { return s.noi; });
  };
  const double fee = r.cri.feeValor.value_or(0.0);
  std::optional<int> feeMonth;
  for (int t = 0; t <= horizon; ++t) {
    if (lifeDraw(t) > 0.0) {
      feeMonth = t;
      break;
    }
  }
  if (!feeMonth && fee > 0.0) feeMonth = 0;

  const double vals[2] = {eqc.reservaDsra, eqc.reservaPmts};
  const double atExit[2] = {eqc.reservaDsraSaida, eqc.reservaPmtsSaida};
  const double shares[2] = {originCriShare(r.cri.dsraJurosOrigem, r.cri.dsraJurosCriPct),
                            originCriShare(r.cri.pmtsExtrasOrigem, r.cri.pmtsExtrasCriPct)};
  const std::vector<ReserveBucket> buckets{{vals[0], shares[0], r.cri.dsraJurosDist},
                                           {vals[1], shares[1], r.cri.pmtsExtrasDist}};
  const auto funding = reserveFunding(r.split.costBy, r.split.costsCRI, buckets,
                                      r.cri.periodicidade, horizon, r.cri.liberacaoModo);
  double costSum = 0.0;
  for (const auto& row : cc.chartData) costSum += row.total;
  const bool upfront = data.equity.aporteModo != "conforme_obra" || !(costSum > 0.0);
  std::vector<std::vector<double>> eqDeposit(2, std::vector<double>(months, 0.0));
  double released[2] = {0.0, 0.0};
  for (size_t b = 0; b < 2; ++b) {
    const double eqPart = round2(vals[b] - round2(vals[b] * shares[b]));
    for (size_t t = 0; t < months; ++t) {
      if (upfront) {
        eqDeposit[b][t] = t == 0 ? eqPart : 0.0;
      } else {
        const double w = t < cc.chartData.size() ? cc.chartData[t].total / costSum : 0.0;
        eqDeposit[b][t] = round2(eqPart * w);
      }
    }
    double sum = 0.0;
    for (size_t t = 0; t < months; ++t) sum += funding.fundCriB[b][t] + eqDeposit[b][t];
    released[b] = round2(sum + (atExit[b] - vals[b]));
  }
  std::vector<double> carry(months, 0.0);
  // The sale repays the CRI, so in the equity view there is no service to carry after it, even
  // when a swap partner paid later keeps the view open.
  const int carryEnd = equityView && f ? *f : horizon;
  for (int t = 1; t <= carryEnd; ++t) {
    if (eqc.jurosDiferido > 0.0 && f && t <= *f) continue;
    carry[static_cast<size_t>(t)] = std::max(0.0, lifeService(t) - lifeNoi(t));
  }
  if (upfront && data.equity.aporteModo != "conforme_obra") {
    double sum = 0.0;
    for (double c : carry) sum += c;
    std::fill(carry.begin(), carry.end(), 0.0);
    carry[0] = sum;
  }
  const double costShare = (cc.capexCash - r.split.costsCRI) /
                           (eqc.equityNecPrefund != 0.0 ? eqc.equityNecPrefund : 1.0);
  const double obraSwapped = cc.custoObra != 0.0 ? cc.permutaObra / cc.custoObra : 0.0;
  const double softSwapped = cc.softTotal != 0.0 ? cc.permutaSoft / cc.softTotal : 0.0;

  // Values month by month.
  double acum = 0.0, acumOp = 0.0;
  for (int t = 0; t <= horizon; ++t) {
    const auto ti = static_cast<size_t>(t);
    auto set = [&](size_t c, double v) { st.values[c][ti] = clean(v); };
    for (const auto& cc_col : costCols) {
      const double amount = lines[cc_col.line].amount[ti];
      set(cc_col.col, cc_col.share ? -round2(amount * *cc_col.share) : -amount);
    }
    double fundSum = 0.0, eqSum = 0.0;
    for (size_t b = 0; b < 2; ++b) {
      fundSum += funding.fundCriB[b][ti];
      eqSum += eqDeposit[b][ti];
      if (cReserve[b]) set(*cReserve[b], round2(-(funding.fundCriB[b][ti] + eqDeposit[b][ti])));
    }
    set(cLibRes, round2(fundSum));
    set(cLib, round2(lifeDraw(t)));
    set(cFee, feeMonth && t == *feeMonth ? -fee : 0.0);
    set(cJuros, -lifeJuros(t));
    set(cAmort, -lifeAmort(t));
    const double noi = round2(lifeNoi(t));
    set(cNoi, noi);
    const double fluxAporte =
        flux.ok ? rowAt(flux.fluxo, t, [](const FluxRow& x) { return x.aporte; }) : 0.0;
    set(cAporte, round2(fluxAporte * costShare + eqSum + carry[ti]));
    double softs = 0.0;
    if (ti < cc.chartData.size()) {
      for (const auto& s : cc.chartData[ti].softs) softs += s.valor;
    }
    const double obra = rowAt(cc.chartData, t, [](const CostRow& c) { return c.obra; });
    double permuta = round2(obra * obraSwapped + softs * softSwapped);
    if (equityView) {
      set(cPermuta, permuta);
      if (eqc.jurosDiferido > 0.0 && f && t >= 1 && t <= *f) set(cJuros, 0.0);
      if (f && t == *f) {
        for (size_t b = 0; b < 2; ++b) {
          if (cReserve[b]) set(*cReserve[b], st.values[*cReserve[b]][ti] + released[b]);
        }
        set(*cVenda, flux.valorSaida.value_or(0.0));
        set(*cQuit, -round2(flux.saldoSaida.value_or(0.0)));
        set(*cCusto, -flux.custoTransacao.value_or(0.0));
        set(*cMulta, -flux.multaPrePag.value_or(0.0));
        if (cDiferido) set(*cDiferido, -eqc.jurosDiferido);
        if (cRetroDono) set(*cRetroDono, -retro.pagamentoDono);
        if (cRetroPayoff) set(*cRetroPayoff, -retro.criPayoff);
      }
      for (size_t i = 0; i < payers.size(); ++i) {
        set(cPay[i], ti < payers[i].payAt.size() ? -payers[i].payAt[ti] : 0.0);
      }
      for (size_t i = 0; i < parked.size(); ++i) {
        set(cParked[i].first, round2(parked[i].reserve[ti]));
        set(cParked[i].second, round2(parked[i].yield[ti]));
      }
      if (cRetroParcela) set(*cRetroParcela, -retro.parcelaAt(t));
      if (f && t > *f) {
        for (size_t c = 0; c < st.cols.size(); ++c) {
          const auto& key = st.cols[c].key;
          if (key.rfind("permPay:", 0) == 0 || key.rfind("permRes:", 0) == 0 ||
              key.rfind("permRend:", 0) == 0)
            continue;
          st.values[c][ti] = 0.0;
        }
      }
      double sum = 0.0, in = 0.0, out = 0.0;
      for (size_t c = 0; c < st.cols.size(); ++c) {
        if (st.cols[c].group == "resultado") continue;
        const double v = st.values[c][ti];
        sum += v;
        if (v > 0.0) in += v;
        if (v < 0.0) out -= v;
      }
      set(*cCaixa, round2(sum));
      set(*cEntradas, round2(in));
      set(*cSaidas, round2(out));
      acum += st.values[*cCaixa][ti];
      set(*cAcum, round2(acum));
    } else {
      // The land swap is paid in kind at the first land month.
      permuta =
          round2(permuta + rowAt(cc.chartData, t, [](const CostRow& c) { return c.permTerreno; }));
      set(cPermuta, permuta);
      const double s = round2(lifeJuros(t) + lifeAmort(t));
      set(*cServico, -s);
      set(*cCaixaOp, round2(noi - s));
      acumOp += st.values[*cCaixaOp][ti];
      set(*cAcumOp, round2(acumOp));
      set(*cSaldo, round2(lifeSaldo(t)));
      set(*cDscr, s > 0.0 && noi > 0.0 ? round2(noi / s) : 0.0);
    }
  }

  for (size_t c = 0; c < st.cols.size(); ++c) {
    if (st.cols[c].stock) continue;
    double sum = 0.0;
    for (double v : st.values[c]) sum += v;
    st.totals[st.cols[c].key] = clean(round2(sum));
  }
  if (cAcum) st.totals["acum"] = st.values[*cAcum].back();

  double swapEquity = 0.0;
  for (const auto& p : cc.permutas) {
    if (p.equity) swapEquity += p.base;
  }
  st.memo.push_back({"CAPEX total", cc.capexTotal});
  st.memo.push_back(
      {"CRI bruto", r.cri.criPrincipal != 0.0 ? r.cri.criPrincipal : r.cri.volume.value_or(0.0)});
  st.memo.push_back({"Fee de estruturação", fee});
  if (eqc.reservaJuros > 0.0) st.memo.push_back({"Reserva de serviço", eqc.reservaJuros});
  st.memo.push_back({"CRI líquido", eqc.criLiquido});
  st.memo.push_back({"Equity necessário (caixa)", eqc.equityNec});
  st.memo.push_back({"Permuta-equity (espécie)", round2(swapEquity)});
  for (const auto& e : r.wf.saidaPlan) {
    std::string label = "Permutante " + e.nome + " · mês " + std::to_string(e.mes);
    if (e.direcao == "frente") label += " (reserva VP R$ " + formatCompact(e.reserva) + ")";
    if (e.direcao == "tras") label += " (antecipado)";
    st.memo.push_back({label, e.valor});
  }
  return st;
}

void to_json(json& j, const Statement& v) {
  json cols = json::array();
  for (const auto& c : v.cols)
    cols.push_back({{"key", c.key}, {"label", c.label}, {"group", c.group}, {"stock", c.stock}});
  json rows = json::array();
  for (int t = 0; t <= v.horizon; ++t) {
    json values = json::object();
    for (size_t c = 0; c < v.cols.size(); ++c)
      values[v.cols[c].key] = v.values[c][static_cast<size_t>(t)];
    rows.push_back({{"mes", t}, {"v", std::move(values)}});
  }
  json memo = json::array();
  for (const auto& m : v.memo) memo.push_back({{"label", m.label}, {"valor", m.valor}});
  j = {{"view", v.view}, {"horizon", v.horizon}, {"cols", cols},
       {"rows", rows},   {"totals", v.totals},   {"memo", memo}};
}

void write(JsonWriter& w, const Statement& v) {
  w.beginObject();
  w.key("view");
  w.string(v.view);
  w.key("horizon");
  w.integer(v.horizon);
  w.key("cols");
  w.beginArray();
  for (const auto& c : v.cols) {
    w.beginObject();
    w.key("key");
    w.string(c.key);
    w.key("label");
    w.string(c.label);
    w.key("group");
    w.string(c.group);
    w.key("stock");
    w.boolean(c.stock);
    w.endObject();
  }
  w.endArray();
  w.key("rows");
  std::vector<std::string> keys;
  keys.reserve(v.cols.size());
  for (const auto& c : v.cols) keys.push_back(JsonWriter::keyText(c.key));
  w.beginArray();
  for (int t = 0; t <= v.horizon; ++t) {
    w.beginObject();
    w.key("mes");
    w.integer(t);
    w.key("v");
    w.beginObject();
    for (size_t c = 0; c < v.cols.size(); ++c) {
      w.preparedKey(keys[c]);
      w.number(v.values[c][static_cast<size_t>(t)]);
    }
    w.endObject();
    w.endObject();
  }
  w.endArray();
  w.key("totals");
  write(w, v.totals);
  w.key("memo");
  w.beginArray();
  for (const auto& m : v.memo) {
    w.beginObject();
    w.key("label");
    w.string(m.label);
    w.key("valor");
    w.number(m.valor);
    w.endObject();
  }
  w.endArray();
  w.endObject();
}

}  // namespace orv::engine
