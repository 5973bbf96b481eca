// The identifiers of the ten server classes as the COM runtime receives them, and the size of
// each method table. In the Windows build the text comes from the runtime itself.
#include <gtest/gtest.h>

#include <string>

#include <morvane/interfaces/server.h>

#include "platform/com_runtime.h"

namespace Morvane::interfaces {
namespace {

struct Row {
  const char* name{};
  interfaces::Guid classId{};
  interfaces::Guid interfaceId{};
  std::size_t slotCount{};
  const char* classText{};
  const char* interfaceText{};
  std::size_t highestSlot{};
};

template <class Interface>
Row row(const char* classText, const char* interfaceText, std::size_t highestSlot) {
  return {Interface::name,      Interface::classId, Interface::interfaceId,
          Interface::slotCount, classText,          interfaceText,
          highestSlot};
}

TEST(ServerIdentifiers, ReachTheRuntimeAsTheRegistryWritesThem) {
  const Row rows[] = {
      row<ESCommunication>("{64686430-D0D4-11D0-8CFE-0000F4CA95F1}",
                           "{64686431-D0D4-11D0-8CFE-0000F4CA95F1}", 389),
      row<ESCommunicationW>("{BB2BD370-CAE4-4A9E-A6A2-7F6E99868453}",
                            "{BB2BD371-CAE4-4A9E-A6A2-7F6E99868453}", 89),
      row<ESCpuSystem>("{E4587760-D1CC-11D0-8CFF-0000F4CA95F1}",
                       "{E4587761-D1CC-11D0-8CFF-0000F4CA95F1}", 41),
      row<ESCpuSystemW>("{671131C0-2BC4-4B47-8B22-AE835BCF55E9}",
                        "{671131C1-2BC4-4B47-8B22-AE835BCF55E9}", 19),
      row<ESDeviceBlock>("{C0B23F40-3627-11D1-AD1C-00A024BDBF2B}",
                         "{C0B23F41-3627-11D1-AD1C-00A024BDBF2B}", 29),
      row<ESDeviceBlockW>("{55476D00-8239-4C6D-B676-899D1024F376}",
                          "{55476D01-8239-4C6D-B676-899D1024F376}", 34),
      row<ESDeviceRandomW>("{32E169A0-BB81-4B5D-97B5-924D487BF8CF}",
                           "{32E169A1-BB81-4B5D-97B5-924D487BF8CF}", 26),
      row<ESSpecialUnitW>("{F335B5F0-95B0-47FE-8958-A5650E684216}",
                          "{F335B5F1-95B0-47FE-8958-A5650E684216}", 26),
      row<ESSystem>("{DB2935F0-200C-11D1-8C74-00C04FB96E01}",
                    "{DB2935F1-200C-11D1-8C74-00C04FB96E01}", 24),
      row<ESSystemW>("{51D9D080-AEA9-4F14-86B6-A22CDF91F0F4}",
                     "{51D9D081-AEA9-4F14-86B6-A22CDF91F0F4}", 13),
  };
  for (const Row& r : rows) {
    EXPECT_EQ(platform::guidText(r.classId), r.classText) << r.name;
    EXPECT_EQ(platform::guidText(r.interfaceId), r.interfaceText) << r.name;
    EXPECT_EQ(r.slotCount, r.highestSlot + 1) << r.name;
  }
}

}  // namespace
}  // namespace Morvane::interfaces
