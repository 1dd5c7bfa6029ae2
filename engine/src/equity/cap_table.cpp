/*
 * Builds the equity cap table from the cash equity needed and the swap partners taking equity.
 * Swap entries are merged into one partner per company, or per name when no company is given, and
 * their bases are summed. Cash holders come from the stored sponsor and LP participants, or a
 * single default investor at 100%. Cash equity is split by their percentages. Every holder's
 * ownership is its capital over total equity, with cash holders listed first and swap partners
 * after them.
 */
#include "orv/engine/equity/cap_table.h"

#include <algorithm>

#include "orv/engine/round.h"

namespace orv::engine {

CapTable capTable(const TeseData& data, const CostSchedule& cc, double equityNec) {
  CapTable cap;
  cap.cashEquity = std::max(0.0, equityNec);

  std::vector<CapParticipant> partners;
  std::vector<double> partnerSums;
  for (const auto& p : cc.permutas) {
    // Only equity swaps with a positive base enter the table.
    if (!p.equity || !(p.base > 0.0)) continue;
    // Two swaps of the same company, with bases 300 and 200, become one partner with capital 500.
    const std::string key = p.empresaId ? "emp:" + *p.empresaId : "perm:" + p.nome;
    auto it = std::find_if(partners.begin(), partners.end(),
                           [&](const CapParticipant& c) { return c.key == key; });
    if (it == partners.end()) {
      CapParticipant c;
      c.key = key;
      c.nome = p.empresaNome && !p.empresaNome->empty() ? *p.empresaNome
               : !p.nome.empty()                        ? p.nome
                                                        : "Permutante";
      c.papel = "permutante";
      c.empresaId = p.empresaId;
      c.modo = p.modo;
      c.prefIndexacao = p.indexacao;
      partners.push_back(std::move(c));
      partnerSums.push_back(p.base);
    } else {
      const auto i = static_cast<size_t>(it - partners.begin());
      partnerSums[i] += p.base;
      // The first index found for a partner is kept; later swaps only fill it when it is still
      // empty.
      if (!it->prefIndexacao) it->prefIndexacao = p.indexacao;
    }
  }
  double permTotal = 0.0;
  for (size_t i = 0; i < partners.size(); ++i) {
    partners[i].capital = round2(partnerSums[i]);
    permTotal += partners[i].capital;
  }
  cap.permEquityTotal = round2(permTotal);

  std::vector<const Participante*> stored;
  for (const auto& p : data.equity.participantes) {
    if (p.papel == "sponsor" || p.papel == "lp") stored.push_back(&p);
  }
  std::vector<CapParticipant> cash;
  std::vector<double> pcts;
  if (stored.empty()) {
    CapParticipant c;
    c.key = "lp";
    c.nome = "Investidor";
    c.papel = "lp";
    c.isCash = true;
    cash.push_back(std::move(c));
    pcts.push_back(100.0);
  } else {
    // A lock is honoured only when there are at least two cash holders to share the rest.
    const bool canLock = stored.size() >= 2;
    for (size_t i = 0; i < stored.size(); ++i) {
      const auto& p = *stored[i];
      CapParticipant c;
      c.key = p.id && !p.id->empty() ? *p.id : "cash" + std::to_string(i);
      c.nome = p.nome && !p.nome->empty() ? *p.nome : (p.papel == "sponsor" ? "Sponsor" : "LP");
      c.papel = p.papel;
      c.isCash = true;
      c.empresaId = p.empresaId;
      if (canLock && p.trava) {
        // The return lock is floored at 0 and the bonus clamped to 0..100.
        c.trava = CapTrava{std::max(0.0, p.trava->tirPct.value_or(0.0)),
                           std::clamp(p.trava->bonusPct.value_or(0.0), 0.0, 100.0)};
      }
      cash.push_back(std::move(c));
      pcts.push_back(std::max(0.0, p.pct.value_or(0.0)));
    }
  }
  double pctSum = 0.0;
  for (double x : pcts) pctSum += x;
  cap.pctSum = round2(pctSum);
  cap.totalEquity = round2(cap.cashEquity + cap.permEquityTotal);
  for (size_t i = 0; i < cash.size(); ++i) {
    // With every share at 0 nobody has claimed more than anyone else: split evenly rather
    // than divide by zero.
    cash[i].cashShare = pctSum > 0.0 ? pcts[i] / pctSum : 1.0 / static_cast<double>(cash.size());
    // With shares 60 and 20, the split is 0.75 and 0.25, so cash equity 1000 gives 750 and 250.
    cash[i].capital = round2(cap.cashEquity * cash[i].cashShare);
  }
  for (auto& c : cash) cap.participants.push_back(std::move(c));
  for (auto& c : partners) cap.participants.push_back(std::move(c));
  for (auto& c : cap.participants)
    c.ownershipPct = cap.totalEquity > 0.0 ? round2(c.capital / cap.totalEquity * 100.0) : 0.0;
  return cap;
}

}  // namespace orv::engine
