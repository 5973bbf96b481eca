// The model tables of the CC-Link master search: which model texts the ANSI (L and Q series)
// and the Unicode (IQR series) searches list, and as what.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <morvane/records.h>

namespace Morvane::cpusystem {

// The first row, in table order, whose text occurs in `model` (exact case) and that
// `accepts`; null when none does.
template <class Row, class Accepts>
const Row* firstMatch(std::span<const Row> rows, std::u16string_view model, Accepts&& accepts) {
  for (const Row& row : rows) {
    if (model.find(row.text) != std::u16string_view::npos && accepts(row)) return &row;
  }
  return nullptr;
}

// The unit type of an L- or Q-series model with start I/O number `startIo`, or nothing when
// the unit is not listed.
std::optional<PlcUnitType> qlModelFor(std::u16string_view model, uint16_t startIo);

struct IqrModel {
  PlcUnitType unitType;
  bool isEtherAndIEField;
};

// The unit type of an IQR-series model, or nothing when the unit is not listed.
std::optional<IqrModel> iqrModelFor(std::u16string_view model);

}  // namespace Morvane::cpusystem
