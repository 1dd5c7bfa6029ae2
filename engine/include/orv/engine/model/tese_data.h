#pragma once
// A scenario's assumptions after every default and migration on read has been applied.
// Numbers that may be absent (and where absent differs from 0) stay std::optional.
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/indexation.h"
#include "orv/engine/model/modes.h"

namespace orv::engine {

// Disbursement curve: monthly values from the owner's first construction month, plus an
// amount at the closing, as shares of the owner's total or in R$.
struct Curva {
  CurveUnit modo = CurveUnit::Pct;
  std::vector<std::optional<double>> meses;
  std::optional<double> mes0;

  bool isPct() const { return modo == CurveUnit::Pct; }
  bool filled() const;

  bool operator==(const Curva&) const = default;
};

// The swap fields shared by the land, cost items and soft costs.
struct SwapTerms {
  std::optional<double> pct;
  bool equity = false;
  SwapRemuneration remunModo = SwapRemuneration::Direta;
  std::optional<Indexacao> indexacao;
  bool inicioConforme = false;
  std::optional<double> inicioMes;
  std::optional<std::string> empresaId;
  std::optional<std::string> empresaNome;

  bool operator==(const SwapTerms&) const = default;
};

struct CustoItem {
  std::string id;
  std::string nome;
  double valor = 0.0;
  bool seguirObra = true;
  std::optional<Curva> curva;
  bool permuta = false;
  SwapTerms swap;

  bool operator==(const CustoItem&) const = default;
};

struct DegrauAluguel {
  double de = 0.0;
  double ate = 0.0;
  double valorM2 = 0.0;

  bool operator==(const DegrauAluguel&) const = default;
};

// A warehouse (galpão) or a yard (pátio): same fields, lease values already resolved against
// the thesis-wide lease group.
struct Building {
  std::string id;
  std::optional<std::string> nome;
  std::optional<double> ablM2;
  std::optional<double> custoTotal;
  std::optional<double> inicioMes;
  std::optional<double> prazoMeses;
  std::optional<Curva> curva;
  std::vector<CustoItem> custoItens;
  std::optional<double> aluguelM2Mes;
  std::optional<double> pagamentoInicioMes;
  std::optional<double> carenciaAluguelMeses;
  std::optional<double> prazoContratoMeses;
  RentMode aluguelModo = RentMode::Indexado;
  std::vector<DegrauAluguel> aluguelDegraus;
  std::optional<Indexacao> reajusteIndexacao;
  std::optional<double> reajusteInicioMes;
  // Set when the warehouse carries its own index (not the thesis-wide one).
  bool ownReajuste = false;
  // The lease term stored on the item itself.
  std::optional<double> ownPrazoContrato;

  bool operator==(const Building&) const = default;
};

struct SoftCost {
  std::string id;
  std::string nome;
  std::optional<double> pct;
  std::optional<double> valor;
  SoftCostBase base = SoftCostBase::Obra;
  bool seguirObra = true;
  std::optional<Curva> curva;
  FundingSource fonte = FundingSource::Equity;
  std::optional<double> fonteCriPct;
  bool permuta = false;
  SwapTerms swap;

  bool operator==(const SoftCost&) const = default;
};

struct ParcelaTerreno {
  std::optional<double> mes;
  std::optional<double> valor;
  std::optional<double> pct;

  bool operator==(const ParcelaTerreno&) const = default;
};

struct Terreno {
  std::optional<double> areaTotalM2;
  double valor = 0.0;
  std::optional<double> permutaPct;
  std::optional<double> itbiPct;
  std::optional<std::string> ownerName;
  FundingSource fonte = FundingSource::Equity;
  std::optional<double> fonteCriPct;
  FundingSource itbiFonte = FundingSource::Equity;
  std::optional<double> itbiFonteCriPct;
  SwapTerms swap;
  LandPayment parcelamentoModo = LandPayment::AVista;
  std::vector<ParcelaTerreno> parcelas;
  bool diluir = true;

  bool operator==(const Terreno&) const = default;
};

struct Obras {
  std::vector<Building> galpoes;
  std::vector<Building> patios;
  std::optional<double> prazoMeses;
  std::vector<SoftCost> softCosts;
  FundingSource fonte = FundingSource::Proporcional;
  std::optional<double> fonteCriPct;

  bool operator==(const Obras&) const = default;
};

struct Locacao {
  std::optional<double> aluguelGalpaoM2Mes;
  std::optional<double> aluguelPatioM2Mes;
  std::optional<double> pagamentoInicioMes;
  std::optional<double> carenciaAluguelMeses;
  std::optional<double> prazoContratoMeses;
  std::optional<Indexacao> reajusteIndexacao;
  std::optional<double> reajusteInicioMes;

  bool operator==(const Locacao&) const = default;
};

// A parked reserve's settings (DSRA, extra PMTs) or the mismatch carry's.
struct ReserveSettings {
  std::optional<double> n;
  ReserveOrigin origem = ReserveOrigin::Cri;
  std::optional<double> criPct;
  ReserveCall dist = ReserveCall::Diluida;
  std::optional<Indexacao> indexacao;

  bool operator==(const ReserveSettings&) const = default;
};

struct Cri {
  std::optional<double> volumeBruto;
  std::optional<double> feeEstruturacaoPct;
  Indexacao indexacao;
  // Whether the thesis stores an index for the CRI (else the default one above is read).
  bool hasIndexacao = false;
  std::optional<Indexacao> indexacaoPos;
  std::optional<double> habiteSeMes;
  std::optional<double> carenciaMeses;
  std::optional<double> durationMeses;
  CriRelease liberacaoModo = CriRelease::TotalInicio;
  CallPeriod periodicidade = CallPeriod::Mensal;
  ReserveSettings dsra;
  ReserveSettings pmts;
  bool carregoDesc = false;
  ReserveSettings carrego;
  bool jurosCarenciaTakeOut = false;
  bool zerarNaVenda = false;
  std::optional<double> prePagamentoPct;
  bool usadoTerreno = false;
  bool usadoItbi = false;
  std::optional<Indexacao> parkingEquityIndexacao;
  // Older reserve settings: carried along for the CRI tab, read by no figure.
  std::string reservaModo = "nenhum";
  std::optional<double> reservaMeses;
  std::string reservaDim = "auto";
  std::string reservaPmtsDist = "diluida";
  double reservaHibridoCriPct = 50.0;

  bool operator==(const Cri&) const = default;
};

struct Trava {
  std::optional<double> tirPct;
  std::optional<double> bonusPct;

  bool operator==(const Trava&) const = default;
};

struct Participante {
  std::optional<std::string> id;
  std::string papel;
  std::optional<std::string> nome;
  std::optional<double> pct;
  std::optional<std::string> empresaId;
  std::optional<Trava> trava;

  bool operator==(const Participante&) const = default;
};

struct ParcelaSaida {
  std::optional<double> mes;
  std::optional<double> pct;

  bool operator==(const ParcelaSaida&) const = default;
};

struct PermutanteSaida {
  std::string key;
  std::vector<ParcelaSaida> parcelas;
  std::optional<Indexacao> indexacaoParking;
  PartnerPayment forma = PartnerPayment::Caixa;

  bool operator==(const PermutanteSaida&) const = default;
};

struct Equity {
  std::optional<double> exitCapRate;
  std::optional<double> takeOutMes;
  std::optional<double> custoTransacaoPct;
  std::optional<std::string> takeOutForma;
  EquityCalls aporteModo = EquityCalls::TotalInicio;
  std::optional<double> valuationNoiMes;
  std::optional<double> yocNoiMes;
  std::vector<Participante> participantes;
  std::vector<PermutanteSaida> permutanteSaida;
  std::optional<double> sponsorPct;
  std::optional<Indexacao> prefIndexacao;
  std::optional<double> promotePct;

  bool operator==(const Equity&) const = default;
};

struct Retrofit {
  bool present = false;
  std::optional<double> valorImovel;
  std::optional<double> criSaldo;
  std::optional<Indexacao> criIndexacao;
  RetrofitDebt criModo = RetrofitDebt::Acumula;
  std::optional<double> criParcelaValor;
  InstalmentPeriod criParcelaPeriodicidade = InstalmentPeriod::Mensal;
  OwnerPaymentBase pagamentoDonoBase = OwnerPaymentBase::Hoje;

  bool operator==(const Retrofit&) const = default;
};

struct TeseData {
  std::string tipo = "desenvolvimento";
  Terreno terreno;
  Obras obras;
  Locacao locacao;
  Cri cri;
  Equity equity;
  Retrofit retrofit;
  // Whether the lease group or any item sets a lease start (a valid equity flow needs one).
  bool hasLeaseStart = false;

  bool operator==(const TeseData&) const = default;
};

// The few property values a scenario reads.
struct PropertyInfo {
  std::optional<double> askingSalePrice;
  std::optional<double> landArea;
  std::optional<std::string> ownerName;
  std::optional<std::string> displayName;

  bool operator==(const PropertyInfo&) const = default;
};

}  // namespace orv::engine
