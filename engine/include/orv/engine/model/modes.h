#pragma once
// The stored mode texts of a thesis, read once into enums at normalisation. Each enum keeps
// its stored text (`modeText`), which is what the answers write back. A text no enum value
// names reads as the mode the figures have always given it (see normalize.cpp).
#include <optional>
#include <string_view>
#include <utility>

namespace orv::engine {

// How an index rate is found: the current macro value, a locked rate or a typed rate.
enum class IndexMode { Atualizando, Travado, Manual };
// Curve values: shares of the owner's total, or R$.
enum class CurveUnit { Pct, Reais };
// A swap partner's remuneration: plain (direta) or locked to an index (travada).
enum class SwapRemuneration { Direta, Travada };
enum class RentMode { Indexado, Travado };
enum class LandPayment { AVista, Parcelado };
// Who pays a cost; "proporcional" shares it with the net CRI.
enum class FundingSource { Equity, Cri, Hibrido, Proporcional };
// Who funds a parked reserve.
enum class ReserveOrigin { Cri, Equity, Hibrido };
// When a reserve's deposits are called: spread, with the first tranche, or with the last.
enum class ReserveCall { Diluida, Inicio, Fim };
enum class SoftCostBase { Obra, TerrenoObra, Cri, Capex };
enum class CriRelease { TotalInicio, ConformeCusto };
enum class CallPeriod { Mensal, Trimestral, Semestral, Anual };
// Equity calls: everything at the closing, or following the disbursement.
enum class EquityCalls { TotalInicio, ConformeObra };
// An existing CRI of a retrofit: accrues to the payoff, or is paid in instalments.
enum class RetrofitDebt { Acumula, Parcelas };
enum class InstalmentPeriod { Mensal, Anual };
// The owner's payment of a retrofit: on today's balance or on the accrued payoff.
enum class OwnerPaymentBase { Hoje, Acumulado };
// How a swap partner is paid out: in cash from the flow, or in fund quotas outside it.
enum class PartnerPayment { Caixa, Cotas };

namespace modes {

template <typename E>
struct Table;

#define ORV_MODE_TABLE(E, ...)                                                 \
  template <>                                                                  \
  struct Table<E> {                                                            \
    static constexpr std::pair<E, std::string_view> entries[] = {__VA_ARGS__}; \
  };

ORV_MODE_TABLE(IndexMode, {IndexMode::Atualizando, "atualizando"}, {IndexMode::Travado, "travado"},
               {IndexMode::Manual, "manual"})
ORV_MODE_TABLE(CurveUnit, {CurveUnit::Pct, "pct"}, {CurveUnit::Reais, "valor"})
ORV_MODE_TABLE(SwapRemuneration, {SwapRemuneration::Direta, "direta"},
               {SwapRemuneration::Travada, "travada"})
ORV_MODE_TABLE(RentMode, {RentMode::Indexado, "indexado"}, {RentMode::Travado, "travado"})
ORV_MODE_TABLE(LandPayment, {LandPayment::AVista, "avista"}, {LandPayment::Parcelado, "parcelado"})
ORV_MODE_TABLE(FundingSource, {FundingSource::Equity, "equity"}, {FundingSource::Cri, "cri"},
               {FundingSource::Hibrido, "hibrido"}, {FundingSource::Proporcional, "proporcional"})
ORV_MODE_TABLE(ReserveOrigin, {ReserveOrigin::Cri, "cri"}, {ReserveOrigin::Equity, "equity"},
               {ReserveOrigin::Hibrido, "hibrido"})
ORV_MODE_TABLE(ReserveCall, {ReserveCall::Diluida, "diluida"}, {ReserveCall::Inicio, "inicio"},
               {ReserveCall::Fim, "fim"})
ORV_MODE_TABLE(SoftCostBase, {SoftCostBase::Obra, "obra"},
               {SoftCostBase::TerrenoObra, "terreno_obra"}, {SoftCostBase::Cri, "cri"},
               {SoftCostBase::Capex, "capex"})
ORV_MODE_TABLE(CriRelease, {CriRelease::TotalInicio, "total_inicio"},
               {CriRelease::ConformeCusto, "conforme_custo"})
ORV_MODE_TABLE(CallPeriod, {CallPeriod::Mensal, "mensal"}, {CallPeriod::Trimestral, "trimestral"},
               {CallPeriod::Semestral, "semestral"}, {CallPeriod::Anual, "anual"})
ORV_MODE_TABLE(EquityCalls, {EquityCalls::TotalInicio, "total_inicio"},
               {EquityCalls::ConformeObra, "conforme_obra"})
ORV_MODE_TABLE(RetrofitDebt, {RetrofitDebt::Acumula, "acumula"},
               {RetrofitDebt::Parcelas, "parcelas"})
ORV_MODE_TABLE(InstalmentPeriod, {InstalmentPeriod::Mensal, "mensal"},
               {InstalmentPeriod::Anual, "anual"})
ORV_MODE_TABLE(OwnerPaymentBase, {OwnerPaymentBase::Hoje, "hoje"},
               {OwnerPaymentBase::Acumulado, "acumulado"})
ORV_MODE_TABLE(PartnerPayment, {PartnerPayment::Caixa, "caixa"}, {PartnerPayment::Cotas, "cotas"})

#undef ORV_MODE_TABLE

}  // namespace modes

template <typename E>
concept StoredMode = requires {
  modes::Table<E>::entries;
};

// The stored text of a mode.
template <StoredMode E>
constexpr std::string_view modeText(E mode) {
  for (const auto& [value, text] : modes::Table<E>::entries) {
    if (value == mode) return text;
  }
  return {};
}

// The mode a stored text names; absent for a text the enum does not know.
template <StoredMode E>
constexpr std::optional<E> modeFromText(std::string_view text) {
  for (const auto& [value, name] : modes::Table<E>::entries) {
    if (name == text) return value;
  }
  return std::nullopt;
}

}  // namespace orv::engine
