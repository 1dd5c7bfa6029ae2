#pragma once
// The cost side of the monthly model: capex, its month-by-month disbursement, the split of
// each month's cash need by funding source, and the swaps that replace cash.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/indexation.h"
#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

struct SoftAmount {
  std::string id;
  std::string nome;
  double valor = 0.0;
  // Position in the scenario's soft-cost list: ids and names may repeat in stored data.
  size_t index = 0;
};

struct CostRow {
  int mes = 0;
  double total = 0.0;
  double acum = 0.0;
  double terreno = 0.0;
  double itbi = 0.0;
  double obra = 0.0;
  std::vector<SoftAmount> softs;
  double permTerreno = 0.0;
};

struct FonteItem {
  std::string nome;
  FundingSource fonte = FundingSource::Equity;
  double cash = 0.0;
  std::optional<double> criPct;
};

struct Fontes {
  FundingSource terreno = FundingSource::Equity;
  FundingSource itbi = FundingSource::Equity;
  FundingSource obra = FundingSource::Proporcional;
  std::map<std::string, FundingSource> soft;
};

struct FontesCriPct {
  std::optional<double> terreno;
  std::optional<double> itbi;
  std::optional<double> obra;
  std::map<std::string, std::optional<double>> soft;
};

struct Permuta {
  std::string nome;
  double base = 0.0;
  std::optional<Indexacao> indexacao;
  double inicioMes = 0.0;
  bool equity = false;
  SwapRemuneration modo = SwapRemuneration::Direta;
  std::optional<std::string> empresaId;
  std::optional<std::string> empresaNome;
  std::string srcId;
  std::optional<std::vector<double>> desembolso;
};

struct CostSchedule {
  double terrenoValor = 0.0;
  double itbi = 0.0;
  double custoObra = 0.0;
  double softTotal = 0.0;
  double criVolume = 0.0;
  double capexSoftBase = 0.0;
  double capexObras = 0.0;
  double acquisicaoRetrofit = 0.0;
  double capexTotal = 0.0;
  double permutaTerreno = 0.0;
  double permutaSoft = 0.0;
  double permutaObra = 0.0;
  double capexCash = 0.0;
  int prazo = 0;
  int horizon = 0;
  std::vector<CostRow> chartData;
  std::vector<double> criOnlyAt;
  std::vector<double> propAt;
  std::vector<double> eqOnlyAt;
  double fonteCriOnly = 0.0;
  double fonteProp = 0.0;
  double fonteEqOnly = 0.0;
  std::vector<FonteItem> fonteItens;
  Fontes fontes;
  FontesCriPct fontesCriPct;
  std::vector<Permuta> permutas;
  // Value of each soft cost, in the order of the scenario's list.
  std::vector<double> softValues;
  // First month the land is paid (0 when it is not paid in cash).
  int firstLandMonth = 0;
};

CostSchedule costSchedule(const TeseData& data);

// Share of a funding source that the CRI pays: "cri" all, "equity" none, "hibrido" its
// percentage (50 when unset); absent for "proporcional", which follows the net CRI.
std::optional<double> criFraction(FundingSource fonte, std::optional<double> criPct);

// The R$ amount a soft cost's percentage applies to ("= R$ <base>"), once `cc` is computed.
double softCostBaseAmount(const CostSchedule& cc, SoftCostBase base);

// The reference S-curve stretched to n months by its cumulative shape; sums to 100.
std::vector<double> defaultSCurve(int n);

// Monthly cost of one warehouse or yard, before its cost items are split out.
double buildingDisbursement(const Building& b, int t, double thesisTerm);
int buildingTerm(const Building& b, double thesisTerm);

template <typename F>
void visitFields(const SoftAmount& v, F&& f) {
  f("id", v.id);
  f("nome", v.nome);
  f("valor", v.valor);
}

template <typename F>
void visitFields(const CostRow& v, F&& f) {
  f("mes", v.mes);
  f("total", v.total);
  f("acum", v.acum);
  f("terreno", v.terreno);
  f("itbi", v.itbi);
  f("obra", v.obra);
  f("softs", v.softs);
  f("permTerreno", v.permTerreno);
}

template <typename F>
void visitFields(const FonteItem& v, F&& f) {
  f("nome", v.nome);
  f("fonte", v.fonte);
  f("cash", v.cash);
  f("criPct", v.criPct);
}

template <typename F>
void visitFields(const Fontes& v, F&& f) {
  f("terreno", v.terreno);
  f("itbi", v.itbi);
  f("obra", v.obra);
  f("soft", v.soft);
}

template <typename F>
void visitFields(const FontesCriPct& v, F&& f) {
  f("terreno", v.terreno);
  f("itbi", v.itbi);
  f("obra", v.obra);
  f("soft", v.soft);
}

template <typename F>
void visitFields(const Permuta& v, F&& f) {
  f("nome", v.nome);
  f("base", v.base);
  f("indexacao", v.indexacao);
  f("inicioMes", v.inicioMes);
  f("equity", v.equity);
  f("modo", v.modo);
  f("empresaId", v.empresaId);
  f("empresaNome", v.empresaNome);
  f("srcId", v.srcId);
  if (v.desembolso) f("desembolso", *v.desembolso);
}
template <typename F>
void visitFields(const CostSchedule& v, F&& f) {
  f("terrenoValor", v.terrenoValor);
  f("itbi", v.itbi);
  f("custoObra", v.custoObra);
  f("softTotal", v.softTotal);
  f("criVolume", v.criVolume);
  f("capexSoftBase", v.capexSoftBase);
  f("capexObras", v.capexObras);
  f("acquisicaoRetrofit", v.acquisicaoRetrofit);
  f("capexTotal", v.capexTotal);
  f("permutaTerreno", v.permutaTerreno);
  f("permutaSoft", v.permutaSoft);
  f("permutaObra", v.permutaObra);
  f("capexCash", v.capexCash);
  f("prazo", v.prazo);
  f("horizon", v.horizon);
  f("chartData", v.chartData);
  f("criOnlyAt", v.criOnlyAt);
  f("propAt", v.propAt);
  f("eqOnlyAt", v.eqOnlyAt);
  f("fonteCriOnly", v.fonteCriOnly);
  f("fonteProp", v.fonteProp);
  f("fonteEqOnly", v.fonteEqOnly);
  f("fonteItens", v.fonteItens);
  f("fontes", v.fontes);
  f("fontesCriPct", v.fontesCriPct);
  f("permutas", v.permutas);
}

}  // namespace orv::engine
