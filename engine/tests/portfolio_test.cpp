#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "orv/engine/dispatch.h"
#include "orv/engine/round.h"
#include "test_support.h"

using json = nlohmann::json;
using orv::engine::call;
using orv::engine::round2;
using orv::engine::testing::expectAllFinite;
using orv::engine::testing::loadFixture;

namespace {

// A fixture's thesis inside a saved entry of the base, as the platform stores it.
json savedEntry(const std::string& id, const json& fixture) {
  json det = fixture.at("property").value("detalhamento", json::object());
  const json& slim = fixture.at("property");
  if (slim.contains("landArea")) det["area_m2"] = slim["landArea"];
  if (slim.contains("askingSalePrice"))
    det["comercial"]["asking_sale_price"] = slim["askingSalePrice"];
  if (slim.contains("ownerName")) det["comercial"]["owner_name"] = slim["ownerName"];
  det["teses"] = json::array({fixture.at("tese")});
  return {{"id", id}, {"name", id}, {"scenario", {{"detalhamento", det}}}};
}

json item(const std::string& savedId, const json& fixture, const std::string& cenario,
          json offset) {
  return {{"savedId", savedId},
          {"teseId", fixture.at("tese").at("id")},
          {"cenarioId", cenario},
          {"offset", std::move(offset)}};
}

json answer(const char* name, const json& request) {
  const auto r = call(name, request.dump());
  EXPECT_TRUE(r.ok) << r.json;
  return json::parse(r.json);
}

// The thesis call's own result for the fixture's CB scenario.
json thesisResult(const json& fixture, const json& macro) {
  json request = fixture;
  request["macro"] = macro;
  return answer("thesis", request).at("scenarios")[0].at("result");
}

std::vector<double> increments(const json& running) {
  std::vector<double> d;
  for (size_t t = 0; t < running.size(); ++t) {
    const double x = running[t].get<double>();
    d.push_back(t == 0 ? x : round2(x - running[t - 1].get<double>()));
  }
  return d;
}

class Portfolio : public ::testing::Test {
 protected:
  json fixture = loadFixture("bts_cri.json");
  json macro = fixture.at("macro");
  json properties = json::array({savedEntry("a", fixture), savedEntry("b", fixture)});

  json run(const json& itens) {
    const json out = answer("portfolio", {{"portfolio", {{"nome", "P"}, {"itens", itens}}},
                                          {"properties", properties},
                                          {"macro", macro}});
    expectAllFinite(out);
    return out;
  }
};

}  // namespace

// One thesis at month 0 is the thesis itself: its statements, returns and figures.
TEST_F(Portfolio, OneThesisAtMonthZeroIsTheThesis) {
  const json r = thesisResult(fixture, macro);
  const json p = run(json::array({item("a", fixture, "__cb__", 0)}));
  for (const char* view : {"equity", "cri"}) {
    const auto& own = r.at("statement").at(view);
    const auto& mine = p.at("statement").at(view);
    EXPECT_EQ(mine.at("cols"), own.at("cols")) << view;
    EXPECT_EQ(mine.at("rows"), own.at("rows")) << view;
    EXPECT_EQ(mine.at("totals"), own.at("totals")) << view;
  }
  const auto& c = p.at("combined");
  const auto& row = c.at("porTese")[0];
  EXPECT_EQ(row.at("tir"), r.at("equityReturns").at("tirEquity"));
  EXPECT_EQ(row.at("equityNec"), r.at("eqc").at("equityNec"));
  EXPECT_EQ(c.at("capexTotal"), r.at("cc").at("capexTotal"));
  EXPECT_EQ(c.at("exitSugeridoMes"), 36);
  EXPECT_EQ(p.at("items")[0].at("cor"), "#22d3ee");
  // A start month below zero or not a number starts at month 0.
  for (const json& offset : {json(-3), json("3"), json(nullptr)})
    EXPECT_EQ(run(json::array({item("a", fixture, "__cb__", offset)})), p) << offset;
  // The scenario chosen by id; its position picks the colour.
  const json c1 = run(json::array({item("a", fixture, "c1", 0)}));
  EXPECT_EQ(c1.at("items")[0].at("cor"), "#f59e0b");
  EXPECT_NE(c1.at("items")[0].at("nome"), p.at("items")[0].at("nome"));
}

// The same thesis twice, the second from month 12: flows, statements and the companies
// (which carry catalogue ids) add up shifted by twelve months.
TEST_F(Portfolio, OffsetsShiftAndSameCompanyIsOneRow) {
  const json r = thesisResult(fixture, macro);
  const json one = run(json::array({item("a", fixture, "__cb__", 0)}));
  const json two =
      run(json::array({item("a", fixture, "__cb__", 0), item("b", fixture, "__cb__", 12.4)}));
  const auto& c = two.at("combined");
  EXPECT_EQ(c.at("exitSugeridoMes"), 48);
  EXPECT_EQ(c.at("porTese")[1].at("offset"), 12);
  const auto d = increments(r.at("equityReturns").at("acumAgg"));
  const auto& net = c.at("equityNet");
  ASSERT_EQ(net.size(), d.size() + 12);
  for (size_t t = 0; t < net.size(); ++t) {
    const double expected = round2((t < d.size() ? d[t] : 0.0) + (t >= 12 ? d[t - 12] : 0.0));
    EXPECT_DOUBLE_EQ(net[t].get<double>(), expected) << t;
  }
  EXPECT_EQ(c.at("capexTotal"), round2(2 * r.at("cc").at("capexTotal").get<double>()));
  // Equal holders with a catalogue id: one row each, twice the capital, both theses.
  const auto& solo = one.at("combined").at("empresas");
  const auto& both = c.at("empresas");
  ASSERT_EQ(both.size(), solo.size());
  for (size_t k = 0; k < both.size(); ++k) {
    EXPECT_EQ(both[k].at("key").get<std::string>().rfind("emp:", 0), 0u);
    EXPECT_EQ(both[k].at("teses"), 2);
    EXPECT_DOUBLE_EQ(both[k].at("capital").get<double>(),
                     round2(2 * solo[k].at("capital").get<double>()));
  }
  // The cri view: flows add with the shift; service and DSCR come from the summed lines.
  const auto& cri = two.at("statement").at("cri");
  const auto& rows1 = one.at("statement").at("cri").at("rows");
  const int h1 = one.at("statement").at("cri").at("horizon");
  EXPECT_EQ(cri.at("horizon"), h1 + 12);
  for (const auto& row : cri.at("rows")) {
    const int t = row.at("mes");
    const auto& v = row.at("v");
    auto own = [&](int m, const char* key) {
      return m >= 0 && m <= h1 ? rows1[m].at("v").at(key).get<double>() : 0.0;
    };
    EXPECT_DOUBLE_EQ(v.at("noi").get<double>(), round2(own(t, "noi") + own(t - 12, "noi")));
    const double servico = round2(v.at("juros").get<double>() + v.at("amort").get<double>());
    EXPECT_DOUBLE_EQ(v.at("servico").get<double>(), servico);
    const double noi = v.at("noi").get<double>();
    EXPECT_DOUBLE_EQ(v.at("dscr").get<double>(),
                     servico < 0 && noi > 0 ? round2(noi / -servico) : 0.0)
        << t;
  }
}

// Holders without a catalogue id stay one row per thesis.
TEST_F(Portfolio, HoldersWithoutCompanyStayPerThesis) {
  for (auto& p : fixture["tese"]["data"]["equity"]["participantes"]) p.erase("empresa_id");
  properties = json::array({savedEntry("a", fixture), savedEntry("b", fixture)});
  const json one = run(json::array({item("a", fixture, "__cb__", 0)}));
  const json two =
      run(json::array({item("a", fixture, "__cb__", 0), item("b", fixture, "__cb__", 12)}));
  const auto n = one.at("combined").at("empresas").size();
  ASSERT_GT(n, 0u);
  EXPECT_EQ(two.at("combined").at("empresas").size(), 2 * n);
  for (const auto& e : two.at("combined").at("empresas")) EXPECT_EQ(e.at("teses"), 1);
}

// Items that no longer resolve are left out; nothing left gives empty figures, not NaN.
TEST_F(Portfolio, UnresolvedItemsAreLeftOut) {
  const json p = run(json::array(
      {item("gone", fixture, "__cb__", 0), {{"savedId", "a"}, {"teseId", "x"}, {"offset", "3"}}}));
  EXPECT_TRUE(p.at("items").empty());
  const auto& c = p.at("combined");
  for (const char* key : {"tirBlended", "moicBlended", "dscrMin", "dscrMedio", "ltc", "ltv"})
    EXPECT_TRUE(c.at(key).is_null()) << key;
  EXPECT_EQ(c.at("capexTotal"), 0);
  EXPECT_TRUE(p.at("statement").empty());
}

TEST(PortfolioRequest, BadInputIsRefusedInPortuguese) {
  const json entry = {{"id", "a"}};
  const struct {
    json request;
    const char* message;
  } cases[] = {
      {{{"properties", json::array()}}, "O campo \"portfolio\" deve ser um objeto."},
      {{{"portfolio", {{"itens", 3}}}, {"properties", json::array()}},
       "O campo \"portfolio.itens\" deve ser uma lista de teses."},
      {{{"portfolio", {{"itens", json::array({1})}}}, {"properties", json::array()}},
       "O campo \"portfolio.itens\" deve ser uma lista de teses."},
      {{{"portfolio", json::object()}, {"properties", entry}},
       "O campo \"properties\" deve ser uma lista de imóveis."},
      {{{"portfolio", {{"itens", json::array({{{"savedId", "a"}, {"offset", 5000}}})}}},
        {"properties", json::array({entry})}},
       "O mês de início de uma tese deve estar entre 0 e 1200."},
      {{{"portfolio", {{"itens", json::array({{{"savedId", json::array()}}})}}},
        {"properties", json::array()}},
       "O campo \"itens.savedId\" deve ser um texto."},
  };
  for (const auto& c : cases) {
    const auto r = call("portfolio", c.request.dump());
    EXPECT_FALSE(r.ok) << c.request;
    EXPECT_EQ(json::parse(r.json), (json{{"error", c.message}})) << c.request;
  }
}

// Soft costs carry per-thesis ids: across theses the same name is one line, while two
// same-named costs of one thesis stay two lines in the portfolio too.
TEST_F(Portfolio, SoftCostsMergeByNameAcrossTheses) {
  auto withSofts = [&](const std::string& id, const char* prefix) {
    json f = fixture;
    f["tese"]["data"]["obras"]["soft_costs"] =
        json::array({{{"id", std::string(prefix) + "1"}, {"nome", "Projeto"}, {"pct", 1}},
                     {{"id", std::string(prefix) + "2"}, {"nome", "Projeto"}, {"pct", 2}}});
    return savedEntry(id, f);
  };
  properties = json::array({withSofts("a", "x"), withSofts("b", "y")});
  const json one = run(json::array({item("a", fixture, "__cb__", 0)}));
  const json two =
      run(json::array({item("a", fixture, "__cb__", 0), item("b", fixture, "__cb__", 0)}));
  const auto& cols1 = one.at("statement").at("equity").at("cols");
  const auto& cols2 = two.at("statement").at("equity").at("cols");
  ASSERT_EQ(cols2, cols1);
  int projeto = 0;
  for (const auto& c : cols1) {
    const std::string key = c.at("key");
    const double own = one.at("statement").at("equity").at("totals").at(key);
    if (c.at("label").get<std::string>().rfind("Projeto", 0) == 0) {
      ++projeto;
      EXPECT_LT(own, 0.0);
    }
    if (c.at("stock").get<bool>()) continue;
    EXPECT_DOUBLE_EQ(two.at("statement").at("equity").at("totals").at(key).get<double>(),
                     round2(2 * own))
        << key;
  }
  EXPECT_EQ(projeto, 2);
}

// Pinned by hand for the BTS thesis (CAPEX R$ 89,086,000, CRI R$ 62 M with a 2.5 % fee, equity
// R$ 36,944,520.45 split 80/20, take-out at month 36) twice, from months 0 and 12. Two equal
// deals shifted have the single deal's IRR: the portfolio NPV is the deal's times (1 + v^12).
TEST_F(Portfolio, TwoCopiesPinnedByHand) {
  const json p =
      run(json::array({item("a", fixture, "__cb__", 0), item("b", fixture, "__cb__", 12)}));
  const auto& c = p.at("combined");
  EXPECT_DOUBLE_EQ(c.at("capexTotal").get<double>(), 178172000.00);
  EXPECT_DOUBLE_EQ(c.at("criVolume").get<double>(), 124000000.00);
  EXPECT_DOUBLE_EQ(c.at("feeTotal").get<double>(), 3100000.00);
  EXPECT_DOUBLE_EQ(c.at("equityNec").get<double>(), 73889040.90);
  EXPECT_DOUBLE_EQ(c.at("ltc").get<double>(), 69.60);  // 124 / 178.172
  EXPECT_EQ(c.at("exitSugeridoMes"), 48);
  EXPECT_DOUBLE_EQ(c.at("tirBlended").get<double>(), c.at("porTese")[0].at("tir").get<double>());
  const auto& lp = c.at("empresas")[0];
  EXPECT_EQ(lp.at("key"), "emp:c-hor");
  EXPECT_DOUBLE_EQ(lp.at("capital").get<double>(), 59111232.72);  // 2 × 80 % of the equity
  EXPECT_DOUBLE_EQ(c.at("empresas")[1].at("capital").get<double>(), 14777808.18);
  const auto& net = lp.at("net");
  ASSERT_EQ(net.size(), 49u);
  EXPECT_DOUBLE_EQ(net[0].get<double>(), -29555616.36);
  EXPECT_DOUBLE_EQ(net[12].get<double>(), -29555616.36);
  EXPECT_DOUBLE_EQ(net[36].get<double>(), net[48].get<double>());
  EXPECT_DOUBLE_EQ(lp.at("tir").get<double>(), c.at("porTese")[0].at("tir").get<double>());
}
