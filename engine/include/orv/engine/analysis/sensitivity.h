#pragma once
// The sensitivity views of a scenario: three heat maps over two stressed assumptions and three
// tornados of one-at-a-time stresses, from one set of engine runs (a stressed copy that reads
// the same as another is run once).
#include <optional>
#include <string>
#include <vector>

#include "orv/engine/json_io.h"
#include "orv/engine/model/tese_data.h"

namespace orv::engine {

struct SensitivityGrid {
  std::string id;
  std::string title;
  std::string caption;
  std::string axes;          // "cap ↓ obra →"
  std::vector<double> rows;  // steps, in rowUnit
  std::vector<double> cols;  // steps, in colUnit
  std::vector<std::string> rowLabels;
  std::vector<std::string> colLabels;
  std::vector<std::vector<std::optional<double>>> cells;  // cells[row][col]
  // The cell of the two zero steps, which the colours compare against; absent: no view.
  std::optional<double> base;
};

struct TornadoBar {
  std::string label;
  double low = 0.0;
  double high = 0.0;
};

struct Tornado {
  std::string id;
  std::string title;
  std::string unit;
  // The unstressed scenario's figure; without it there are no bars.
  std::optional<double> base;
  std::vector<TornadoBar> bars;  // widest first
};

struct Sensitivity {
  std::vector<SensitivityGrid> grids;
  std::vector<Tornado> tornados;
  // Full engine runs made, the unstressed one included.
  int runs = 0;
};

Sensitivity sensitivity(const TeseData& data, const MacroSnapshot* macro);

// A step as its axis label: "+0.5pp", "-1pp", "0%", "+15%".
std::string stepLabel(double step, const std::string& unit);

template <typename F>
void visitFields(const SensitivityGrid& v, F&& f) {
  f("id", v.id);
  f("title", v.title);
  f("caption", v.caption);
  f("axes", v.axes);
  f("rows", v.rows);
  f("cols", v.cols);
  f("rowLabels", v.rowLabels);
  f("colLabels", v.colLabels);
  f("cells", v.cells);
  f("base", v.base);
}

template <typename F>
void visitFields(const TornadoBar& v, F&& f) {
  f("label", v.label);
  f("low", v.low);
  f("high", v.high);
}

template <typename F>
void visitFields(const Tornado& v, F&& f) {
  f("id", v.id);
  f("title", v.title);
  f("unit", v.unit);
  f("base", v.base);
  f("bars", v.bars);
}

template <typename F>
void visitFields(const Sensitivity& v, F&& f) {
  f("grids", v.grids);
  f("tornados", v.tornados);
  f("runs", v.runs);
}

}  // namespace orv::engine
