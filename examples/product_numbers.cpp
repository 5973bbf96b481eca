// Product numbers and the slot table: the CPU's own product number, one record per unit on its
// base, and the CC-Link masters among them.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>
#include <string>

using namespace Morvane;

static std::string ascii(const String& value) { return std::string(value.begin(), value.end()); }

int main() {
  ComApartment com;
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVCpuSystemW> cpu;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;
  if (MRVCpuSystemW::CreateCpuSystemW(cpu) != 0) return 1;

  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  if (comm->Open(parameters) != 0) return 1;
  int32_t result = cpu->Attach(*comm);

  if (result == 0) {
    String productNum;
    result = cpu->GetCpuProductNumberInformation(productNum);
    std::printf("CPU product number: %s (result %d)\n", ascii(productNum).c_str(), result);
  }
  if (result == 0) {
    std::vector<ProductNumInfo> units;
    result = cpu->GetUnitProductNumberInformation(units);
    for (const ProductNumInfo& unit : units) {
      std::printf("slot %u  I/O 0x%04X  %s\n", unit.SlotNum, unit.IoNum,
                  ascii(unit.ProductNum).c_str());
    }
  }
  if (result == 0) {
    std::vector<PlcUnitInfo> masters;
    result = cpu->SearchCCLinkMaster(masters);
    for (const PlcUnitInfo& master : masters) {
      std::printf("CC-Link master in slot %d, I/O 0x%04X, unit type %d%s\n", master.SlotNum,
                  static_cast<unsigned>(master.XyTop), static_cast<int>(master.UnitType),
                  master.IsEtherAndIEField ? ", Ethernet and CC-Link IE Field" : "");
    }
  }
  cpu->Detach();
  comm->Close();
  return result == 0 ? 0 : 1;
}
