// The usual order of use through the agent, against the simulated plant that the agent hosts
// (the default plant): find the CPUs, open one, ask it about itself, read and write its memory,
// and close; with the operations' out-parameters, result codes and exceptions as in-process.
#include <morvane/errors.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "remote_fixture.h"

namespace Morvane {
namespace {

using testing::RemoteTest;
using testing::setEnvironment;

String u16(std::string_view text) { return String(text.begin(), text.end()); }

class PlantThroughAgent : public RemoteTest {
 protected:
  PlantThroughAgent() {
    // Inherited by the agent that the first factory call starts.
    setEnvironment("MORVANE_AGENT_SIM", "default");
  }
  ~PlantThroughAgent() override { setEnvironment("MORVANE_AGENT_SIM", ""); }

  template <class Class>
  static std::unique_ptr<Class> made(int32_t (*factory)(std::unique_ptr<Class>&)) {
    std::unique_ptr<Class> object;
    EXPECT_EQ(factory(object), 0);
    if (!object) throw std::runtime_error("no object");
    return object;
  }

  static ECMOPEN tcpTo(std::array<uint8_t, 4> address) {
    ECMOPEN open;
    open.lpszHostAddress = std::vector<uint8_t>(address.begin(), address.end());
    return open;
  }
};

TEST_F(PlantThroughAgent, TheUsualOrderOfUse) {
  auto communication = made(&MRVCommunicationW::CreateCommunicationW);
  // A token, not null while live, null once released.
  EXPECT_NE(communication->pESCommW(), nullptr);

  int32_t found = -1;
  ASSERT_EQ(communication->SearchCpuListOnEther(100, found), 0);
  ASSERT_EQ(found, 3);
  std::vector<CPUINFO> cpus{CPUINFO{}};
  ASSERT_EQ(communication->GetCpuListOnEther(found, cpus), 0);
  ASSERT_EQ(cpus.size(), 3U);
  const auto iqr = std::find_if(cpus.begin(), cpus.end(), [](const CPUINFO& cpu) {
    return cpu.IpAddress == std::array<uint8_t, 4>{192, 168, 3, 39};
  });
  ASSERT_NE(iqr, cpus.end());
  EXPECT_EQ(iqr->Label, OptString(u"LINE-A"));
  ASSERT_EQ(communication->Open(ECMOPEN(*iqr)), 0);

  auto cpu = made(&MRVCpuSystemW::CreateCpuSystemW);
  ASSERT_EQ(cpu->Attach(*communication), 0);
  String name = u"stale";
  EXPECT_EQ(cpu->CheckCPUType(name), 0);
  EXPECT_EQ(name, u"R16SIMCPU");
  std::vector<ProductNumInfo> units{ProductNumInfo{}};
  EXPECT_EQ(cpu->GetUnitProductNumberInformation(units), 0);
  EXPECT_FALSE(units.empty());
  // Appended after what the caller's list already holds, as in-process.
  std::vector<PlcUnitInfo> masters(1);
  EXPECT_EQ(cpu->SearchCCLinkMaster(masters), 0);
  EXPECT_GT(masters.size(), 1U);

  auto block = made(&MRVDeviceBlockW::CreateDeviceBlockW);
  ASSERT_EQ(block->Attach(*communication), 0);
  EXPECT_EQ(block->IsAccess(), 0);
  ASSERT_EQ(block->WriteDirect(u16("D100"), {7, 0xFFFF, 0}, false), 0);
  std::vector<uint64_t> words{1, 2, 3, 4, 5};
  ASSERT_EQ(block->ReadDirect(3, u16("D100"), words, false), 0);
  EXPECT_EQ(words, (std::vector<uint64_t>{7, 0xFFFF, 0}));

  auto random = made(&MRVDeviceRandomW::CreateDeviceRandomW);
  ASSERT_EQ(random->Attach(*communication), 0);
  std::vector<uint16_t> values;
  EXPECT_EQ(random->ReadWordDirect({u"D101", u"D100"}, ErrCheckFlag::NON_ERR, values), 0);
  EXPECT_EQ(values, (std::vector<uint16_t>{0xFFFF, 7}));

  auto system = made(&MRVSystemW::CreateSystemW);
  int32_t types = 0;
  ASSERT_EQ(system->GetSupportCpuTypeSize(types), 0);
  ASSERT_GT(types, 0);
  int32_t typeNumber = 0;
  OptString typeName;
  EXPECT_EQ(system->GetSupportCpuType(0, typeNumber, typeName), 0);
  EXPECT_TRUE(typeName.has_value());

  EXPECT_EQ(block->Detach(), 0);
  EXPECT_EQ(cpu->Detach(), 0);
  EXPECT_EQ(random->Detach(), 0);
  EXPECT_EQ(communication->Close(), 0);
  communication->Dispose();
  EXPECT_EQ(communication->pESCommW(), nullptr);
  communication->Dispose();
}

TEST_F(PlantThroughAgent, TheLibrarysExceptionsAndCodesComeThroughUnchanged) {
  auto communication = made(&MRVCommunicationW::CreateCommunicationW);
  ECMOPEN absent;
  absent.lpszHostAddress.reset();
  try {
    static_cast<void>(communication->Open(absent));
    ADD_FAILURE() << "no NullReferenceError";
  } catch (const NullReferenceError& error) {
    EXPECT_NE(std::string(error.what()).find("MRVCommunicationW::Open"), std::string::npos);
  }
  ECMOPEN nowhere = tcpTo({10, 0, 0, 1});
  EXPECT_NE(communication->Open(nowhere), 0);

  auto block = made(&MRVDeviceBlockW::CreateDeviceBlockW);
  std::vector<uint64_t> kept{9, 9};
  EXPECT_THROW(static_cast<void>(block->ReadDirect(0xFFFFFFFFU, u16("D0"), kept, true)),
               std::bad_alloc);
  // The array was never replaced, so the caller's array is as it was.
  EXPECT_EQ(kept, (std::vector<uint64_t>{9, 9}));

  auto random = made(&MRVDeviceRandomW::CreateDeviceRandomW);
  std::vector<uint16_t> shared;
  std::vector<uint32_t> doubles;
  std::vector<uint64_t> quads;
  EXPECT_THROW(static_cast<void>(random->ReadDirect({u"M0"}, {u"D0"}, {}, {}, ErrCheckFlag::NON_ERR,
                                                    shared, shared, doubles, quads)),
               std::invalid_argument);

  block->Dispose();
  EXPECT_THROW(static_cast<void>(block->IsAccess()), ObjectReleasedError);
}

// The agent and the client keep the room of their largest answer for the next ones: each read
// gets exactly its own elements, however large the one before; a refused read leaves the array
// the library made for it, zeros, as in-process. The first read's answer (96,000 bytes of
// elements) is sent from the library's array, the others' (below 65,536) copied into the answer.
TEST_F(PlantThroughAgent, AReadAfterALargerOneGetsOnlyItsOwnElements) {
  auto communication = made(&MRVCommunicationW::CreateCommunicationW);
  ASSERT_EQ(communication->Open(tcpTo({192, 168, 3, 39})), 0);
  auto block = made(&MRVDeviceBlockW::CreateDeviceBlockW);
  ASSERT_EQ(block->Attach(*communication), 0);
  std::vector<uint64_t> large(12000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = (i * 7919U) & 0xFFFFU;
  ASSERT_EQ(block->WriteDirect(u16("D4000"), large, false), 0);
  std::vector<uint64_t> written(3000);
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = 0x8000 + i;
  ASSERT_EQ(block->WriteDirect(u16("D1000"), written, false), 0);

  std::vector<uint64_t> read;
  ASSERT_EQ(block->ReadDirect(12000, u16("D4000"), read, false), 0);
  EXPECT_EQ(read, large);
  ASSERT_EQ(block->ReadDirect(3000, u16("D1000"), read, false), 0);
  EXPECT_EQ(read, written);
  ASSERT_EQ(block->ReadDirect(2, u16("D1001"), read, false), 0);
  EXPECT_EQ(read, (std::vector<uint64_t>{0x8001, 0x8002}));
  EXPECT_NE(block->ReadDirect(3000, u16("D18000"), read, false), 0);
  EXPECT_EQ(read, std::vector<uint64_t>(3000, 0));
  ASSERT_EQ(block->ReadDirect(1, u16("D3999"), read, false), 0);
  EXPECT_EQ(read, (std::vector<uint64_t>{0x8000 + 2999}));
  EXPECT_EQ(communication->Close(), 0);
}

// The ANSI classes through the agent, each doing its work on the plant: a wrapper of one kind
// must reach an object of that kind in the agent, and Dispose must release it.
TEST_F(PlantThroughAgent, TheAnsiClassesWorkAndReleaseTheirObjects) {
  auto communication = made(&MRVCommunication::CreateCommunication);
  ASSERT_EQ(communication->Open(tcpTo({192, 168, 3, 40})), 0);
  auto cpu = made(&MRVCpuSystem::CreateCpuSystem);
  ASSERT_EQ(cpu->Attach(*communication), 0);
  String name;
  EXPECT_EQ(cpu->CheckCPUType(name), 0);
  EXPECT_EQ(name, u"Q16SIMCPU");
  auto block = made(&MRVDeviceBlock::CreateDeviceBlock);
  ASSERT_EQ(block->Attach(*communication), 0);
  ASSERT_EQ(block->WriteDirect(u16("D300"), std::vector<uint32_t>{5, 0x10006}), 0);
  std::vector<uint32_t> words;
  ASSERT_EQ(block->ReadDirect(2, u16("D300"), words), 0);
  EXPECT_EQ(words, (std::vector<uint32_t>{5, 6})) << "the ANSI block's elements are words";
  auto system = made(&MRVSystem::CreateSystem);
  int32_t types = 0;
  EXPECT_EQ(system->GetSupportCpuTypeSizeEX(types), 0);
  EXPECT_EQ(types, 8);

  block->Dispose();
  EXPECT_THROW(static_cast<void>(block->IsAccess()), ObjectReleasedError);
  cpu->Dispose();
  EXPECT_THROW(static_cast<void>(cpu->IsAccess()), ObjectReleasedError);
  system->Dispose();
  EXPECT_THROW(static_cast<void>(system->GetSupportCpuTypeSizeEX(types)), ObjectReleasedError);
  EXPECT_EQ(communication->Close(), 0);
  communication->Dispose();
  EXPECT_EQ(communication->pESComm(), nullptr);
}

// SLMP through the agent, the numbers of the target in their places (own network 0, own station
// 0xFF, the CPU's I/O number 0x3FF): a batch read of D0 to D2 of the IQR CPU (1, 2, 3).
TEST_F(PlantThroughAgent, AnSlmpRequestReachesItsTargetAndItsAnswerComesBack) {
  auto communication = made(&MRVCommunicationW::CreateCommunicationW);
  ASSERT_EQ(communication->Open(tcpTo({192, 168, 3, 39})), 0);
  auto unit = made(&MRVSpecialUnitW::CreateSpecialUnitW);
  ASSERT_EQ(unit->Attach(*communication), 0);
  ASSERT_EQ(unit->SetSLMPData({0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x03, 0x00}), 0);
  ASSERT_EQ(unit->SLMPCommandSendRecieve(0, 0xFF, 0x3FF, 512), 0);
  int32_t size = 0;
  ASSERT_EQ(unit->GetSLMPSize(size), 0);
  EXPECT_EQ(size, 8);
  int32_t offset = 0;
  std::vector<uint8_t> answer;
  ASSERT_EQ(unit->GetSLMPData(offset, size, answer), 0);
  EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
  // Another station is no target of this CPU.
  EXPECT_NE(unit->SLMPCommandSendRecieve(0, 0x01, 0x3FF, 512), 0);
  EXPECT_EQ(unit->Detach(), 0);
  EXPECT_EQ(communication->Close(), 0);
}

// A released wrapper names its class and operation, as in-process: every operation of the W
// classes and of the ANSI block, after Dispose.
TEST_F(PlantThroughAgent, EveryOperationOfADisposedWrapperNamesItself) {
  auto communication = made(&MRVCommunicationW::CreateCommunicationW);
  auto cpu = made(&MRVCpuSystemW::CreateCpuSystemW);
  auto block = made(&MRVDeviceBlockW::CreateDeviceBlockW);
  auto ansiBlock = made(&MRVDeviceBlock::CreateDeviceBlock);
  auto random = made(&MRVDeviceRandomW::CreateDeviceRandomW);
  auto unit = made(&MRVSpecialUnitW::CreateSpecialUnitW);
  auto system = made(&MRVSystemW::CreateSystemW);
  auto live = made(&MRVCommunicationW::CreateCommunicationW);
  communication->Dispose();
  cpu->Dispose();
  block->Dispose();
  ansiBlock->Dispose();
  random->Dispose();
  unit->Dispose();
  system->Dispose();

  int32_t number = 0;
  int32_t other = 0;
  String text;
  OptString optional;
  std::vector<CPUINFO> cpus;
  std::vector<ProductNumInfo> products;
  std::vector<PlcUnitInfo> units;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> shorts;
  std::vector<uint32_t> words;
  std::vector<uint64_t> wide;
  const std::vector<OptString> names{u"D0"};
  struct Case {
    const char* name;
    std::function<int32_t()> call;
  };
  const Case cases[] = {
      {"MRVCommunicationW::Open", [&] { return communication->Open(ECMOPEN{}); }},
      {"MRVCommunicationW::Close", [&] { return communication->Close(); }},
      {"MRVCommunicationW::SearchCpuListOnEther",
       [&] { return communication->SearchCpuListOnEther(1, number); }},
      {"MRVCommunicationW::GetCpuListOnEther",
       [&] { return communication->GetCpuListOnEther(1, cpus); }},
      {"MRVCpuSystemW::Attach", [&] { return cpu->Attach(*live); }},
      {"MRVCpuSystemW::Detach", [&] { return cpu->Detach(); }},
      {"MRVCpuSystemW::IsAccess", [&] { return cpu->IsAccess(); }},
      {"MRVCpuSystemW::CheckCPUType", [&] { return cpu->CheckCPUType(text); }},
      {"MRVCpuSystemW::GetCpuProductNumberInformation",
       [&] { return cpu->GetCpuProductNumberInformation(text); }},
      {"MRVCpuSystemW::GetUnitProductNumberInformation",
       [&] { return cpu->GetUnitProductNumberInformation(products); }},
      {"MRVCpuSystemW::SearchCCLinkMaster", [&] { return cpu->SearchCCLinkMaster(units); }},
      {"MRVCpuSystemW::ReadSystemInformation",
       [&] { return cpu->ReadSystemInformation(std::vector<SYSTEMINFORMATION>(1)); }},
      {"MRVCpuSystemW::GetSystemInformationSize",
       [&] { return cpu->GetSystemInformationSize(number); }},
      {"MRVCpuSystemW::GetSystemInformationData",
       [&] { return cpu->GetSystemInformationData(bytes, number); }},
      {"MRVDeviceBlockW::Attach", [&] { return block->Attach(*live); }},
      {"MRVDeviceBlockW::Detach", [&] { return block->Detach(); }},
      {"MRVDeviceBlockW::IsAccess", [&] { return block->IsAccess(); }},
      {"MRVDeviceBlockW::ReadDirect", [&] { return block->ReadDirect(1, u"D0", wide, false); }},
      {"MRVDeviceBlockW::WriteDirect", [&] { return block->WriteDirect(u"D0", {1}, false); }},
      {"MRVDeviceBlock::IsAccess", [&] { return ansiBlock->IsAccess(); }},
      {"MRVDeviceBlock::ReadDirect", [&] { return ansiBlock->ReadDirect(1, u"D0", words); }},
      {"MRVDeviceBlock::ReadDirect", [&] { return ansiBlock->ReadDirect(1, u"D0", wide); }},
      {"MRVDeviceBlock::WriteDirect",
       [&] { return ansiBlock->WriteDirect(u"D0", std::vector<uint32_t>{1}); }},
      {"MRVDeviceBlock::WriteDirect",
       [&] { return ansiBlock->WriteDirect(u"D0", std::vector<uint64_t>{1}); }},
      {"MRVDeviceRandomW::Attach", [&] { return random->Attach(*live); }},
      {"MRVDeviceRandomW::IsAccess", [&] { return random->IsAccess(); }},
      {"MRVDeviceRandomW::ReadDirect",
       [&] {
         std::vector<uint16_t> bits;
         std::vector<uint32_t> doubles;
         return random->ReadDirect(names, {}, {}, {}, ErrCheckFlag::NON_ERR, bits, shorts, doubles,
                                   wide);
       }},
      {"MRVDeviceRandomW::ReadWordDirect",
       [&] { return random->ReadWordDirect(names, ErrCheckFlag::NON_ERR, shorts); }},
      {"MRVSpecialUnitW::Attach", [&] { return unit->Attach(*live); }},
      {"MRVSpecialUnitW::GetLastError", [&] { return unit->GetLastError(); }},
      {"MRVSpecialUnitW::SetSLMPData", [&] { return unit->SetSLMPData({1}); }},
      {"MRVSpecialUnitW::SLMPCommandSendRecieve",
       [&] { return unit->SLMPCommandSendRecieve(0, 0xFF, 0x3FF, 512); }},
      {"MRVSpecialUnitW::GetSLMPSize", [&] { return unit->GetSLMPSize(number); }},
      {"MRVSpecialUnitW::GetSLMPData", [&] { return unit->GetSLMPData(number, other, bytes); }},
      {"MRVSystemW::GetSupportCpuTypeSize", [&] { return system->GetSupportCpuTypeSize(number); }},
      {"MRVSystemW::GetSupportCpuType",
       [&] { return system->GetSupportCpuType(0, number, optional); }},
  };
  for (const auto& c : cases) {
    try {
      static_cast<void>(c.call());
      ADD_FAILURE() << c.name << ": served";
    } catch (const ObjectReleasedError& error) {
      EXPECT_EQ(std::string(error.what()), std::string(c.name) + ": the object has been disposed");
    }
  }
}

}  // namespace
}  // namespace Morvane
