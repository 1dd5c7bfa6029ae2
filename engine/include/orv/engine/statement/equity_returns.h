/*
 * equityReturns reads a ScenarioResult with the equity view of its statement and returns the
 * headline rates and multiples. It also returns a string-keyed map of KeyReturn and the monthly
 * call and accumulated series. sourceDisbursement needs only that statement and yields rows of
 * total, accumulated, equity, CRI and permuta amounts. Both functions consume a Statement built by
 * cashFlowStatement, so that statement must exist before either runs.
 */
#pragma once
// The headline equity returns, read from the equity view of the statement.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/statement/cash_flow_statement.h"

namespace orv::engine {

struct KeyReturn {
  std::optional<double> tir;
  std::optional<double> moic;
};

struct EquityReturns {
  std::optional<double> tirEquity;
  std::optional<double> tirSponsor;
  std::optional<double> tirSponsorM0;
  std::optional<double> moicEquity;
  std::optional<double> moicSponsor;
  // std::map keeps its keys sorted, so byKey and acumByKey reach the visitor in key order, not
  // insertion order.
  std::map<std::string, KeyReturn> byKey;
  int to = 0;
  double caixa = 0.0;
  std::vector<double> aporte;
  std::vector<double> acum;
  std::vector<double> acumAgg;
  std::map<std::string, std::vector<double>> acumByKey;
};

// `equityStatement` must be the equity view of the same result.
EquityReturns equityReturns(const ScenarioResult& result, const Statement& equityStatement);

struct DisbursementRow {
  int mes = 0;
  double total = 0.0;
  double acum = 0.0;
  double equity = 0.0;
  double cri = 0.0;
  double permuta = 0.0;
};

std::vector<DisbursementRow> sourceDisbursement(const Statement& equityStatement);

template <typename F>
void visitFields(const KeyReturn& v, F&& f) {
  f("tir", v.tir);
  f("moic", v.moic);
}

template <typename F>
void visitFields(const EquityReturns& v, F&& f) {
  f("tirEquity", v.tirEquity);
  f("tirSponsor", v.tirSponsor);
  f("tirSponsorM0", v.tirSponsorM0);
  f("moicEquity", v.moicEquity);
  f("moicSponsor", v.moicSponsor);
  f("byKey", v.byKey);
  f("to", v.to);
  f("caixa", v.caixa);
  f("aporte", v.aporte);
  f("acum", v.acum);
  f("acumAgg", v.acumAgg);
  f("acumByKey", v.acumByKey);
}

template <typename F>
void visitFields(const DisbursementRow& v, F&& f) {
  f("mes", v.mes);
  f("total", v.total);
  f("acum", v.acum);
  f("equity", v.equity);
  f("cri", v.cri);
  f("permuta", v.permuta);
}

}  // namespace orv::engine
