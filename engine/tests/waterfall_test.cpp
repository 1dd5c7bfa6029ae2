/*
 * Tests how the cap table splits equity and how the waterfall splits an equity flow among
 * participants. The helpers build three things: a monthly flow with one capital call at month 0
 * and one distribution at the last month, cash participants with an optional lock (trava), and a
 * table whose totalEquity is the sum of its capitals. Each test feeds these to capTable,
 * equityWaterfall or permutanteExitPlan and checks each holder's net flow, IRR, MOIC and the swap
 * partner's exit plan.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orv/engine/equity/cap_table.h"
#include "orv/engine/equity/waterfall.h"
#include "test_support.h"

using namespace orv::engine;
using orv::engine::testing::scenarioData;
using json = nlohmann::json;

namespace {

// A valid equity flow: `net` by month from 0.
EquityFlow flowOf(const std::vector<double>& net) {
  EquityFlow f;
  f.ok = true;
  // Only the month and the last field (the net) are set, and the three middle fields stay zero.
  for (size_t t = 0; t < net.size(); ++t) f.fluxo.push_back({static_cast<int>(t), 0, 0, 0, net[t]});
  return f;
}

std::vector<double> yearFlow(double call, double distribution, int months = 12) {
  // The vector has months + 1 entries. With the default of 12, index 12 is the distribution one
  // year after the call.
  std::vector<double> net(static_cast<size_t>(months) + 1, 0.0);
  net[0] = -call;
  net.back() = distribution;
  return net;
}

CapParticipant cash(const std::string& key, double share, double capital,
                    std::optional<CapTrava> trava = std::nullopt) {
  CapParticipant p;
  p.key = key;
  p.nome = key;
  p.papel = "lp";
  p.isCash = true;
  p.cashShare = share;
  p.capital = capital;
  p.trava = trava;
  return p;
}

CapTable tableOf(std::vector<CapParticipant> ps) {
  CapTable t;
  // The total is summed before ps is moved into the table.
  for (const auto& p : ps) t.totalEquity += p.capital;
  t.participants = std::move(ps);
  return t;
}

}  // namespace

TEST(CapTable, SharesAreNormalisedAndLocksNeedTwoHolders) {
  const auto cc = CostSchedule{};
  struct Case {
    const char* participantes;
    std::vector<double> capital;
    bool locked;
  } cases[] = {
      {R"([{"id": "a", "papel": "lp", "pct": 60, "trava": {"tir_pct": 25}}])", {1000}, false},
      {R"([{"id": "a", "papel": "sponsor", "pct": 30}, {"id": "b", "papel": "lp", "pct": 30}])",
       {500, 500},
       false},
      // All shares at 0 would divide 0 by 0: split evenly instead.
      {R"([{"id": "a", "papel": "sponsor", "pct": 0}, {"id": "b", "papel": "lp"}])",
       {500, 500},
       false},
      {R"([{"papel": "outro", "pct": 100}])", {1000}, false},
      {R"([{"papel": "lp", "pct": 50, "trava": {"tir_pct": 20, "bonus_pct": 150}}, {"papel": "lp", "pct": 50}])",
       {500, 500},
       true},
  };
  // Each case checks capital against 1000 split by normalised share. A lone 60 % holder gets the
  // whole 1000, and 30/30 becomes 500/500.
  for (const auto& c : cases) {
    const auto data =
        scenarioData(json{{"equity", {{"participantes", json::parse(c.participantes)}}}});
    const auto cap = capTable(data, cc, 1000);
    ASSERT_EQ(cap.participants.size(), c.capital.size()) << c.participantes;
    for (size_t i = 0; i < c.capital.size(); ++i) {
      EXPECT_EQ(cap.participants[i].capital, c.capital[i]) << c.participantes;
      EXPECT_TRUE(std::isfinite(cap.participants[i].cashShare)) << c.participantes;
      EXPECT_TRUE(std::isfinite(cap.participants[i].ownershipPct)) << c.participantes;
    }
    // The lock survives only in the last case, which has two holders. The lone lp of the first
    // case loses its trava.
    EXPECT_EQ(cap.participants[0].trava.has_value(), c.locked) << c.participantes;
  }
  const auto fallback = capTable(scenarioData(json::object()), cc, 1000);
  EXPECT_EQ(fallback.participants[0].key, "lp");
  EXPECT_EQ(fallback.participants[0].nome, "Investidor");
  const auto locked = capTable(
      scenarioData(json{{"equity", {{"participantes", json::parse(cases[4].participantes)}}}}), cc,
      1000);
  // A bonus_pct of 150 is read back as 100, and an entry with no id gets the key cash0.
  EXPECT_EQ(locked.participants[0].trava->bonusPct, 100.0);
  EXPECT_EQ(locked.participants[0].key, "cash0");
}

TEST(Waterfall, LockedReturnThenBonusThenPariPassu) {
  const auto data = scenarioData(json::object());
  // A locked at 25 % a.a. with a 20 % bonus; B pari-passu; one year, 1000 in, 2000 out.
  const auto wf =
      equityWaterfall(data, nullptr, flowOf(yearFlow(1000, 2000)),
                      tableOf({cash("A", 0.5, 500, CapTrava{25, 20}), cash("B", 0.5, 500)}));
  ASSERT_TRUE(wf.ok);
  const auto& a = wf.participants[0].net;
  const auto& b = wf.participants[1].net;
  EXPECT_EQ(a[0], -500.0);
  // Capital back (500 each), A's fixed return (125), then 20 % of the remaining 875 to A.
  EXPECT_NEAR(a[12], 500 + 125 + 175, 0.01);
  // B gets its capital plus the 875 − 175 = 700 that A's bonus leaves.
  EXPECT_NEAR(b[12], 500 + 700, 0.01);
  // A puts in 500 and gets 800 after 12 months, 1.6 times, which is 60 % a year.
  EXPECT_EQ(wf.participants[0].tir, 60.0);
  // 2000 out over 1000 in.
  EXPECT_EQ(wf.cashMoic, 2.0);
  EXPECT_EQ(wf.promoteTotal, 0.0);
}

TEST(Waterfall, EveryoneLockedWithoutBonusSplitsTheExcessByCapital) {
  const auto wf = equityWaterfall(
      scenarioData(json::object()), nullptr, flowOf(yearFlow(1000, 3000)),
      tableOf({cash("A", 0.25, 250, CapTrava{0, 0}), cash("B", 0.75, 750, CapTrava{0, 0})}));
  // Locks at 0 % with no bonus leave the 2000 excess to be split 1:3 by capital: 250 + 500 and 750
  // + 1500.
  EXPECT_NEAR(wf.participants[0].net[12], 750, 0.01);
  EXPECT_NEAR(wf.participants[1].net[12], 2250, 0.01);
}

TEST(Waterfall, NoDistributionMeansNoReturn) {
  const auto wf = equityWaterfall(scenarioData(json::object()), nullptr, flowOf(yearFlow(1000, 0)),
                                  tableOf({cash("A", 1, 1000)}));
  // A flow of −1000 then 0 never turns positive, so no IRR exists. MOIC is 0 / 1000.
  EXPECT_EQ(wf.participants[0].tir, std::nullopt);
  EXPECT_EQ(wf.cashTir, std::nullopt);
  EXPECT_EQ(wf.participants[0].moic, 0.0);
}

TEST(Waterfall, SwapPartnerPaidLaterIsParkedAtPresentValue) {
  // The key matches the partner built below, so these instalments and this parking rate apply to
  // that partner.
  const auto data = scenarioData(json::parse(R"({"equity": {"permutante_saida": [
    {"key": "emp:x", "parcelas": [{"mes": 12, "pct": 50}, {"mes": 24, "pct": 50}],
     "indexacao_parking": {"mode": "manual", "manual_rate": 10}}]}})"));
  CapParticipant partner;
  partner.key = "emp:x";
  partner.nome = "Permutante X";
  partner.papel = "permutante";
  partner.capital = 1000;
  partner.modo = SwapRemuneration::Direta;
  // This 10 % manual rate is what grows the instalment deferred to month 24.
  partner.prefIndexacao = readIndexacao(json::parse(R"({"mode": "manual", "manual_rate": 10})"));
  const auto wf = equityWaterfall(data, nullptr, flowOf(yearFlow(1000, 4000)),
                                  tableOf({cash("C", 1, 1000), partner}));
  ASSERT_TRUE(wf.ok);
  const auto& c = wf.participants[0].net;
  const auto& p = wf.participants[1].net;
  // The partner's vector runs to month 24, the last instalment, although the equity flow ends at
  // 12.
  ASSERT_EQ(p.size(), 25u);
  EXPECT_EQ(p[0], -1000.0);
  // With equal capital, the partner's share of the 4000 is 2000. Half is paid at month 12 and half
  // at month 24.
  EXPECT_EQ(p[12], 1000.0);
  EXPECT_EQ(p[24], 1100.0);  // grows by the partner's 10 % over the year
  EXPECT_EQ(c[12], 2000.0);  // parked at 10 %: reserve = share, nothing freed for the cash
  EXPECT_EQ(c[24], 0.0);
  // There is one plan entry per instalment. The first falls at the take-out, and the deferred one
  // keeps 1000 in reserve.
  ASSERT_EQ(wf.saidaPlan.size(), 2u);
  EXPECT_EQ(wf.saidaPlan[1].direcao, "frente");
  EXPECT_EQ(wf.saidaPlan[1].reserva, 1000.0);
  EXPECT_EQ(wf.saidaPlan[0].direcao, "take-out");

  // One instalment at the take-out is no plan at all.
  const auto single = permutanteExitPlan(
      {partner},
      scenarioData(
          json::parse(
              R"({"equity": {"permutante_saida": [{"key": "emp:x", "parcelas": [{"pct": 100}]}]}})"))
          .equity,
      12, nullptr);
  EXPECT_FALSE(single.has);
}
