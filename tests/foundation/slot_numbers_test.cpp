// The slot number of every server operation that the library calls, written down here from the
// server's operation tables rather than taken from the library's interface tables, so that a
// wrong number in those tables fails here; the fake answers by the library's own numbers and
// could not tell.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include <morvane/interfaces/server.h>

namespace Morvane::interfaces {
namespace {

struct ServerSlot {
  const char* interfaceName;
  const char* operation;
  std::size_t slot;
};

const ServerSlot kServerSlots[] = {
    {"ESCommunication", "Open", 6},
    {"ESCommunication", "Close", 19},
    {"ESCommunication", "SearchCpuListOnEther", 388},
    {"ESCommunication", "GetCpuListOnEther", 389},
    {"ESCommunicationW", "Open", 4},
    {"ESCommunicationW", "Close", 10},
    {"ESCommunicationW", "SearchCpuListOnEther", 88},
    {"ESCommunicationW", "GetCpuListOnEther", 89},
    {"ESCpuSystem", "Attach", 3},
    {"ESCpuSystem", "Detach", 4},
    {"ESCpuSystem", "IsAccess", 6},
    {"ESCpuSystem", "CheckCPUType", 9},
    {"ESCpuSystem", "GetSystemConstruction", 20},
    {"ESCpuSystem", "GetUnitInformation", 21},
    {"ESCpuSystem", "GetProductNumberInformation", 41},
    {"ESCpuSystemW", "Attach", 3},
    {"ESCpuSystemW", "Detach", 4},
    {"ESCpuSystemW", "IsAccess", 6},
    {"ESCpuSystemW", "CheckCPUType", 14},
    {"ESCpuSystemW", "ReadSystemInformation", 17},
    {"ESCpuSystemW", "GetSystemInformationSize", 18},
    {"ESCpuSystemW", "GetSystemInformationData", 19},
    {"ESDeviceBlock", "Attach", 3},
    {"ESDeviceBlock", "Detach", 4},
    {"ESDeviceBlock", "IsAccess", 6},
    {"ESDeviceBlock", "ReadDirect", 28},
    {"ESDeviceBlock", "WriteDirect", 29},
    {"ESDeviceBlockW", "Attach", 3},
    {"ESDeviceBlockW", "Detach", 4},
    {"ESDeviceBlockW", "IsAccess", 6},
    {"ESDeviceBlockW", "ReadDirect", 33},
    {"ESDeviceBlockW", "WriteDirect", 34},
    {"ESDeviceRandomW", "Attach", 3},
    {"ESDeviceRandomW", "Detach", 4},
    {"ESDeviceRandomW", "IsAccess", 6},
    {"ESDeviceRandomW", "ReadDirect", 26},
    {"ESSpecialUnitW", "Attach", 3},
    {"ESSpecialUnitW", "Detach", 4},
    {"ESSpecialUnitW", "GetLastError", 5},
    {"ESSpecialUnitW", "IsAccess", 6},
    {"ESSpecialUnitW", "SLMPCommandSendRecieve", 14},
    {"ESSpecialUnitW", "GetSLMPData", 23},
    {"ESSpecialUnitW", "GetSLMPSize", 24},
    {"ESSpecialUnitW", "SetSLMPData", 26},
    {"ESSystem", "GetSupportCpuTypeSizeEX", 23},
    {"ESSystem", "GetSupportCpuTypeEX", 24},
    {"ESSystemW", "GetSupportCpuTypeSize", 12},
    {"ESSystemW", "GetSupportCpuType", 13},
};

// The slots that one interface table lists, as the library numbers them.
template <class Interface>
std::vector<ServerSlot> listedSlots() {
  std::vector<ServerSlot> listed;
  std::apply(
      [&listed](const auto&... slot) {
        (listed.push_back({Interface::name, slot.name, slot.index}), ...);
      },
      Interface::slots);
  return listed;
}

template <class... Interfaces>
std::vector<ServerSlot> everyListedSlot() {
  std::vector<ServerSlot> every;
  (
      [&every] {
        const auto listed = listedSlots<Interfaces>();
        every.insert(every.end(), listed.begin(), listed.end());
      }(),
      ...);
  return every;
}

std::string keyOf(const ServerSlot& slot) {
  return std::string(slot.interfaceName) + "." + slot.operation;
}

TEST(SlotNumbers, EveryInterfaceTableListsExactlyTheServerSlotsWithTheirNumbers) {
  const auto listed =
      everyListedSlot<ESCommunication, ESCommunicationW, ESCpuSystem, ESCpuSystemW, ESDeviceBlock,
                      ESDeviceBlockW, ESDeviceRandomW, ESSpecialUnitW, ESSystem, ESSystemW>();
  for (const auto& expected : kServerSlots) {
    std::size_t found = 0;
    for (const auto& slot : listed) {
      if (keyOf(slot) != keyOf(expected)) continue;
      ++found;
      EXPECT_EQ(slot.slot, expected.slot) << keyOf(expected);
    }
    EXPECT_EQ(found, 1U) << keyOf(expected) << " is listed " << found << " times";
  }
  EXPECT_EQ(listed.size(), std::size(kServerSlots)) << "an interface table lists other slots";
}

TEST(SlotNumbers, ReleaseIsTheOnlyUnknownSlotTheLibraryCalls) {
  EXPECT_EQ(unknown::Release.index, 2U);
  EXPECT_EQ(unknown::QueryInterface.index, 0U);
  EXPECT_EQ(unknown::AddRef.index, 1U);
}

}  // namespace
}  // namespace Morvane::interfaces
