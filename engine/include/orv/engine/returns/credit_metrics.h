/*
 * creditMetrics takes a finished ScenarioResult and returns one CreditMetrics value. That value is
 * a plain aggregate that nests an optional Collateral with its FireSale stress rows, three
 * AlmCheck records and a BridgeStep list. Nothing here computes or keeps state. Each visitFields
 * overload hands every field and its key to the caller's visitor in declaration order, and nested
 * structs, vectors and optionals are passed whole, so the visitor must accept all of those types.
 */
#pragma once
// Credit view of a scenario, derived from its result: average life, equity peak, coverage
// headroom, collateral stress, asset–liability matching, leverage alerts and the value bridge.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/returns/scenario_result.h"

namespace orv::engine {

struct FireSale {
  int queda = 0;
  double venda = 0.0;
  bool coberto = false;
  double diferenca = 0.0;
};

struct Collateral {
  double saldo = 0.0;
  double colchao = 0.0;
  std::string faixa;
  std::vector<FireSale> stress;
};

// true / false / undetermined (absent).
struct AlmCheck {
  // Every field here may be absent and reaches the visitor as an empty optional, except reserva,
  // which is always a plain bool.
  std::optional<bool> ok;
  std::optional<std::string> cri;
  std::optional<std::string> aluguel;
  std::optional<int> contrato;
  std::optional<int> duration;
  std::optional<int> carencia;
  std::optional<int> inicioReceita;
  bool reserva = false;
};

struct BridgeStep {
  std::string label;
  double valor = 0.0;
};

struct CreditMetrics {
  std::optional<double> wal;
  double equityPeak = 0.0;
  std::optional<double> safetyMargin;
  std::optional<std::string> safetyFaixa;
  std::optional<Collateral> collateral;
  AlmCheck almIndexador;
  AlmCheck almPrazo;
  AlmCheck almCarencia;
  bool ltcAcima100 = false;
  std::optional<double> ltvSaida;
  std::vector<BridgeStep> bridge;
  std::optional<double> bridgeMultiplo;
};

// Takes the result by const reference and builds a fresh value, so computing the credit view
// leaves the scenario untouched.
CreditMetrics creditMetrics(const ScenarioResult& result);

template <typename F>
void visitFields(const FireSale& v, F&& f) {
  f("queda", v.queda);
  f("venda", v.venda);
  f("coberto", v.coberto);
  f("diferenca", v.diferenca);
}

template <typename F>
void visitFields(const Collateral& v, F&& f) {
  f("saldo", v.saldo);
  f("colchao", v.colchao);
  f("faixa", v.faixa);
  f("stress", v.stress);
}

template <typename F>
void visitFields(const AlmCheck& v, F&& f) {
  f("ok", v.ok);
  f("cri", v.cri);
  f("aluguel", v.aluguel);
  f("contrato", v.contrato);
  f("duration", v.duration);
  f("carencia", v.carencia);
  f("inicioReceita", v.inicioReceita);
  f("reserva", v.reserva);
}

template <typename F>
void visitFields(const BridgeStep& v, F&& f) {
  f("label", v.label);
  f("valor", v.valor);
}

template <typename F>
void visitFields(const CreditMetrics& v, F&& f) {
  // Keys are string literals, not derived from member names, so renaming a member keeps its key. A
  // new member is never visited until a line is added here.
  f("wal", v.wal);
  f("equityPeak", v.equityPeak);
  f("safetyMargin", v.safetyMargin);
  f("safetyFaixa", v.safetyFaixa);
  f("collateral", v.collateral);
  f("almIndexador", v.almIndexador);
  f("almPrazo", v.almPrazo);
  f("almCarencia", v.almCarencia);
  f("ltcAcima100", v.ltcAcima100);
  f("ltvSaida", v.ltvSaida);
  f("bridge", v.bridge);
  f("bridgeMultiplo", v.bridgeMultiplo);
}

}  // namespace orv::engine
