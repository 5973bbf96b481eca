// The rows of the two model tables.
#include "cpusystem/model_table.h"

namespace Morvane::cpusystem {
namespace {

// A row whose text matches but whose start I/O condition fails does not decide: the next
// rows are still tried.
struct QlModelRow {
  std::u16string_view text;
  bool needsStartIoOne;
  PlcUnitType unitType;
};

constexpr QlModelRow kQlModels[] = {
    {u"LJ71GF11", false, PlcUnitType::LJ71GF11}, {u"LJ61BT11", true, PlcUnitType::LJ61BT11},
    {u"L26CPU-BT", true, PlcUnitType::L26CPUBT}, {u"L26CPU-PBT", true, PlcUnitType::L26CPUPBT},
    {u"QJ71GF11", false, PlcUnitType::QJ71GF11}, {u"QD77GF16", false, PlcUnitType::QD77GF16},
};

struct IqrModelRow {
  std::u16string_view text;
  PlcUnitType unitType;
  // The text that, also present in the model, marks an Ethernet unit serving CC-Link IE Field.
  std::u16string_view etherAndIEFieldMark;
};

constexpr IqrModelRow kIqrModels[] = {
    {u"RJ71EN71", PlcUnitType::RJ71EN71, u"E+CCIEF"},
    {u"RJ61BT11", PlcUnitType::RJ61BT11, {}},
    {u"RJ71GF11", PlcUnitType::RJ71GF11, {}},
    {u"RD77GF", PlcUnitType::RD77GF, {}},
};

}  // namespace

std::optional<PlcUnitType> qlModelFor(std::u16string_view model, uint16_t startIo) {
  const auto* row = firstMatch<QlModelRow>(kQlModels, model, [startIo](const QlModelRow& r) {
    return !r.needsStartIoOne || startIo == 1;
  });
  if (row == nullptr) return std::nullopt;
  return row->unitType;
}

std::optional<IqrModel> iqrModelFor(std::u16string_view model) {
  const auto* row =
      firstMatch<IqrModelRow>(kIqrModels, model, [](const IqrModelRow&) { return true; });
  if (row == nullptr) return std::nullopt;
  const bool marked = !row->etherAndIEFieldMark.empty() &&
                      model.find(row->etherAndIEFieldMark) != std::u16string_view::npos;
  return IqrModel{row->unitType, marked};
}

}  // namespace Morvane::cpusystem
