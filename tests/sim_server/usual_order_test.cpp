// The usual order of use against the default plant, through the library's public API: search
// and list the CPUs, open each, ask about the CPU and its base, read and write device memory,
// SLMP, the catalogue, detach and close.
#include <algorithm>
#include <array>
#include <set>

#include <morvane/sim/catalogue.h>
#include <morvane/sim/slmp.h>

#include "sim_server/plant_test.h"

namespace Morvane::simtest {
namespace {

using sim::CpuDescription;
using sim::Series;

class UsualOrder : public PlantTest {};

std::vector<const CpuDescription*> onEther(const sim::PlantDescription& description) {
  std::vector<const CpuDescription*> cpus;
  for (const auto& cpu : description.cpus) {
    if (cpu.ipAddress) cpus.push_back(&cpu);
  }
  return cpus;
}

// What the search of either class must give for `cpu`; the Unicode class gives an absent label
// or comment where the plant holds none, the ANSI class an empty one.
void expectFound(const CPUINFO& found, const CpuDescription& cpu, bool unicode) {
  EXPECT_EQ(found.IpAddress, *cpu.ipAddress) << cpu.id;
  EXPECT_EQ(found.SubNetMask, cpu.subnetMask) << cpu.id;
  EXPECT_EQ(found.MacAddress, cpu.macAddress) << cpu.id;
  EXPECT_EQ(found.CpuName(), u16(cpu.model));
  EXPECT_EQ(found.ConnectType, ConnectType::Ether);
  EXPECT_EQ(static_cast<int32_t>(found.SeriesType), static_cast<int32_t>(cpu.series));
  const auto expectedText = [unicode](const std::optional<std::string>& text) -> OptString {
    if (!text && unicode) return std::nullopt;
    return u16(text.value_or(""));
  };
  EXPECT_EQ(found.Label, expectedText(cpu.label)) << cpu.id;
  EXPECT_EQ(found.Comment, expectedText(cpu.comment)) << cpu.id;
}

template <class Communication>
void searchAndOpenEach(const sim::PlantDescription& description,
                       int32_t (*factory)(std::unique_ptr<Communication>&), bool unicode) {
  const auto expected = onEther(description);
  auto communication = create(factory);
  int32_t count = -1;
  ASSERT_EQ(communication->SearchCpuListOnEther(1000, count), 0);
  ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
  std::vector<CPUINFO> found;
  ASSERT_EQ(communication->GetCpuListOnEther(count, found), 0);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    expectFound(found[i], *expected[i], unicode);
    // The connection parameters of a found CPU reach it.
    auto open = create(factory);
    EXPECT_EQ(open->Open(ECMOPEN(found[i])), 0) << expected[i]->id;
    EXPECT_EQ(open->Close(), 0);
  }
}

TEST_F(UsualOrder, EachClassFindsTheCpusOnTheEthernetAndOpensEachOfThem) {
  searchAndOpenEach(description(), MRVCommunication::CreateCommunication, false);
  searchAndOpenEach(description(), MRVCommunicationW::CreateCommunicationW, true);
}

TEST_F(UsualOrder, UsbReachesTheUsbCpu) {
  const auto usb = std::find_if(description().cpus.begin(), description().cpus.end(),
                                [](const CpuDescription& cpu) { return cpu.usb; });
  ASSERT_NE(usb, description().cpus.end());
  auto communication = create(MRVCommunicationW::CreateCommunicationW);
  ECMOPEN open;
  open.lProtocolType = ProtocolType::USB;
  open.lpszHostAddress.reset();
  ASSERT_EQ(communication->Open(open), 0);
  auto cpuSystem = attachedTo(MRVCpuSystemW::CreateCpuSystemW, *communication);
  String name;
  EXPECT_EQ(cpuSystem->CheckCPUType(name), 0);
  EXPECT_EQ(name, u16(usb->model));
}

std::vector<const sim::UnitDescription*> activeUnits(const CpuDescription& cpu) {
  std::vector<const sim::UnitDescription*> units;
  for (const auto& unit : cpu.units) {
    if (unit.active) units.push_back(&unit);
  }
  std::sort(units.begin(), units.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
  return units;
}

std::vector<const sim::UnitDescription*> allUnits(const CpuDescription& cpu) {
  std::vector<const sim::UnitDescription*> units;
  for (const auto& unit : cpu.units) units.push_back(&unit);
  return units;
}

// The CPU's model name and product number, and the product numbers of `expected`, in order.
template <class Communication, class CpuSystem>
void expectCpuAndUnits(const CpuDescription& cpu,
                       int32_t (*communicationFactory)(std::unique_ptr<Communication>&),
                       int32_t (*cpuSystemFactory)(std::unique_ptr<CpuSystem>&),
                       const std::vector<const sim::UnitDescription*>& expected) {
  auto communication = openTo(communicationFactory, cpu);
  auto cpuSystem = attachedTo(cpuSystemFactory, *communication);
  String name;
  EXPECT_EQ(cpuSystem->CheckCPUType(name), 0);
  EXPECT_EQ(name, u16(cpu.model));
  String productNumber;
  EXPECT_EQ(cpuSystem->GetCpuProductNumberInformation(productNumber), 0);
  EXPECT_EQ(productNumber, u16(cpu.productNumber));
  std::vector<ProductNumInfo> units;
  EXPECT_EQ(cpuSystem->GetUnitProductNumberInformation(units), 0);
  ASSERT_EQ(units.size(), expected.size()) << cpu.id;
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].SlotNum, expected[i]->slot);
    EXPECT_EQ(units[i].IoNum, expected[i]->startIo);
    EXPECT_EQ(units[i].ProductNum, u16(expected[i]->productNumber));
  }
  EXPECT_EQ(cpuSystem->Detach(), 0);
  EXPECT_EQ(communication->Close(), 0);
}

// IQR: from the slot table, the active units by slot; Q and L: the product-number table's
// entries in the table's order.
TEST_F(UsualOrder, EachSeriesTellsItsModelAndProductNumbers) {
  const CpuDescription& iqr = cpuOf(Series::IQR);
  expectCpuAndUnits(iqr, MRVCommunicationW::CreateCommunicationW, MRVCpuSystemW::CreateCpuSystemW,
                    activeUnits(iqr));
  for (const Series series : {Series::Q, Series::L}) {
    const CpuDescription& cpu = cpuOf(series);
    expectCpuAndUnits(cpu, MRVCommunication::CreateCommunication, MRVCpuSystem::CreateCpuSystem,
                      allUnits(cpu));
  }
}

TEST_F(UsualOrder, RawSystemInformationAnswersTheThreeRequestsOnceTheAccessEnds) {
  auto communication = openTo(MRVCommunicationW::CreateCommunicationW, cpuOf(Series::IQR));
  auto cpuSystem = attachedTo(MRVCpuSystemW::CreateCpuSystemW, *communication);
  std::vector<SYSTEMINFORMATION> requests(3);
  requests[0].systemInformationNo = 0x231;
  requests[1].systemInformationNo = 0x233;
  requests[2].systemInformationNo = 0x335;
  ASSERT_EQ(cpuSystem->ReadSystemInformation(requests), 0);
  int32_t size = 0;
  EXPECT_NE(cpuSystem->GetSystemInformationSize(size), 0) << "answered while still busy";
  int polls = 0;
  while (cpuSystem->IsAccess() != 0) ASSERT_LT(++polls, 100);
  EXPECT_EQ(polls, static_cast<int>(plant().busyReplies()));
  ASSERT_EQ(cpuSystem->GetSystemInformationSize(size), 0);
  std::vector<uint8_t> answer(static_cast<std::size_t>(size));
  ASSERT_EQ(cpuSystem->GetSystemInformationData(answer, size), 0);
  ASSERT_GE(answer.size(), 2 + 2 * (1 + 65));
  EXPECT_EQ(answer[0] | answer[1] << 8, 3);
  EXPECT_EQ(answer[2] | answer[3] << 8, 65) << "the slot-status block holds a word per position";
}

// The models that each search lists (the further start I/O condition of three ANSI rows aside).
bool isMasterOf(const std::string& model, bool iqr) {
  static const std::array<const char*, 4> kIqr{"RJ71EN71", "RJ61BT11", "RJ71GF11", "RD77GF"};
  static const std::array<const char*, 3> kQl{"LJ71GF11", "QJ71GF11", "QD77GF16"};
  const auto in = [&model](const auto& texts) {
    return std::any_of(texts.begin(), texts.end(), [&model](const char* text) {
      return model.find(text) != std::string::npos;
    });
  };
  return iqr ? in(kIqr) : in(kQl);
}

template <class Communication, class CpuSystem>
void expectMasters(const CpuDescription& cpu,
                   int32_t (*communicationFactory)(std::unique_ptr<Communication>&),
                   int32_t (*cpuSystemFactory)(std::unique_ptr<CpuSystem>&)) {
  const bool iqr = cpu.series == Series::IQR;
  auto communication = openTo(communicationFactory, cpu);
  auto cpuSystem = attachedTo(cpuSystemFactory, *communication);
  std::vector<PlcUnitInfo> masters;
  EXPECT_EQ(cpuSystem->SearchCCLinkMaster(masters), 0);
  std::set<int32_t> expectedSlots;
  for (const auto& unit : cpu.units) {
    if (unit.active && isMasterOf(unit.model, iqr)) expectedSlots.insert(unit.slot);
  }
  std::set<int32_t> foundSlots;
  for (const auto& master : masters) {
    foundSlots.insert(master.SlotNum);
    const auto unit = std::find_if(cpu.units.begin(), cpu.units.end(),
                                   [&](const auto& u) { return u.slot == master.SlotNum; });
    ASSERT_NE(unit, cpu.units.end());
    EXPECT_EQ(master.IsIQR, iqr);
    EXPECT_EQ(master.XyTop, unit->startIo);
    EXPECT_EQ(master.ProductNum, u16(unit->productNumber));
    EXPECT_EQ(master.SerialNum, iqr ? String() : u16(unit->serialNumber));
    EXPECT_NE(master.UnitType, PlcUnitType::UNKNOWN);
  }
  EXPECT_EQ(foundSlots, expectedSlots) << cpu.id;
  EXPECT_FALSE(expectedSlots.empty()) << cpu.id << " has no master unit to find";
}

TEST_F(UsualOrder, TheCcLinkMasterSearchOfEachClassListsTheMastersOnTheBase) {
  expectMasters(cpuOf(Series::IQR), MRVCommunicationW::CreateCommunicationW,
                MRVCpuSystemW::CreateCpuSystemW);
  expectMasters(cpuOf(Series::Q), MRVCommunication::CreateCommunication,
                MRVCpuSystem::CreateCpuSystem);
  expectMasters(cpuOf(Series::L), MRVCommunication::CreateCommunication,
                MRVCpuSystem::CreateCpuSystem);
}

TEST_F(UsualOrder, BlocksWrittenInEveryWidthAndClassReadBack) {
  const CpuDescription& cpu = cpuOf(Series::IQR);
  auto wide = openTo(MRVCommunicationW::CreateCommunicationW, cpu);
  auto ansi = openTo(MRVCommunication::CreateCommunication, cpu);
  auto wideBlock = attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *wide);
  auto ansiBlock = attachedTo(MRVDeviceBlock::CreateDeviceBlock, *ansi);

  // Words: one per element, the low 16 bits of a wider element.
  const std::vector<uint64_t> words{0x1234, 0xFFFF, 0, 7};
  ASSERT_EQ(wideBlock->WriteDirect(u"D100", words, false), 0);
  std::vector<uint32_t> narrow;
  ASSERT_EQ(ansiBlock->ReadDirect(4, u"D100", narrow), 0);
  EXPECT_EQ(narrow, (std::vector<uint32_t>{0x1234, 0xFFFF, 0, 7}));
  ASSERT_EQ(ansiBlock->WriteDirect(u"W1A", std::vector<uint32_t>{0xBEEF, 0x10001}), 0);
  std::vector<uint64_t> wider;
  ASSERT_EQ(ansiBlock->ReadDirect(2, u"W1A", wider), 0);
  EXPECT_EQ(wider, (std::vector<uint64_t>{0xBEEF, 0x0001}));
  ASSERT_EQ(ansiBlock->WriteDirect(u"R5", std::vector<uint64_t>{0x4242}), 0);
  std::vector<uint64_t> back;
  ASSERT_EQ(wideBlock->ReadDirect(1, u"R5", back, false), 0);
  EXPECT_EQ(back, (std::vector<uint64_t>{0x4242}));

  // Bits, sixteen points to an element: the Unicode class in elements, the ANSI class in points.
  ASSERT_EQ(wideBlock->WriteDirect(u"M16", std::vector<uint64_t>{0x8001, 0x00F0}, true), 0);
  ASSERT_EQ(wideBlock->ReadDirect(2, u"M16", back, true), 0);
  EXPECT_EQ(back, (std::vector<uint64_t>{0x8001, 0x00F0}));
  ASSERT_EQ(ansiBlock->ReadDirect(16, u"M16", narrow), 0);
  EXPECT_EQ(narrow[0], 0x8001U);
  ASSERT_EQ(ansiBlock->ReadDirect(4, u"M31", narrow), 0);
  EXPECT_EQ(narrow, (std::vector<uint32_t>{0x1, 0, 0, 0})) << "M31 is set, M32..M34 are not";
  ASSERT_EQ(wideBlock->WriteDirect(u"Y1F", {0}, true), 0);
  ASSERT_EQ(ansiBlock->WriteDirect(u"Y1F", std::vector<uint32_t>{0x5}), 0);
  ASSERT_EQ(wideBlock->ReadDirect(1, u"Y1F", back, true), 0);
  EXPECT_EQ(back, (std::vector<uint64_t>{0x1})) << "a count of one point writes one point";

  EXPECT_EQ(wideBlock->Detach(), 0);
  EXPECT_EQ(ansiBlock->Detach(), 0);
}

TEST_F(UsualOrder, TheRandomReadSeesWhatTheBlocksWrote) {
  auto communication = openTo(MRVCommunicationW::CreateCommunicationW, cpuOf(Series::IQR));
  auto block = attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *communication);
  auto random = attachedTo(MRVDeviceRandomW::CreateDeviceRandomW, *communication);
  ASSERT_EQ(block->WriteDirect(u"D200", {0x1111, 0x2222, 0x3333, 0x4444, 0x5555}, false), 0);
  ASSERT_EQ(block->WriteDirect(u"M0", {0x0005}, true), 0);

  std::vector<uint16_t> bits, words;
  std::vector<uint32_t> dwords;
  std::vector<uint64_t> qwords;
  ASSERT_EQ(random->ReadDirect({u"M0", u"M1", u"M2"}, {u"D204", u"D200"}, {u"D201"}, {u"D200"},
                               ErrCheckFlag::SET_ERR, bits, words, dwords, qwords),
            0);
  EXPECT_EQ(bits, (std::vector<uint16_t>{1, 0, 1}));
  EXPECT_EQ(words, (std::vector<uint16_t>{0x5555, 0x1111}));
  EXPECT_EQ(dwords, (std::vector<uint32_t>{0x33332222}));
  EXPECT_EQ(qwords, (std::vector<uint64_t>{0x4444333322221111}));
  ASSERT_EQ(random->ReadWordDirect({u"D203"}, ErrCheckFlag::NON_ERR, words), 0);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x4444}));
}

std::vector<uint8_t> slmpExchange(MRVSpecialUnitW& unit, const std::vector<uint8_t>& request) {
  EXPECT_EQ(unit.SetSLMPData(request), 0);
  EXPECT_EQ(unit.SLMPCommandSendRecieve(0, 255, 0x3FF, 4096), 0);
  int32_t size = 0;
  EXPECT_EQ(unit.GetSLMPSize(size), 0);
  int32_t offset = 0;
  std::vector<uint8_t> answer;
  EXPECT_EQ(unit.GetSLMPData(offset, size, answer), 0);
  EXPECT_EQ(unit.GetLastError(), 0);
  return answer;
}

TEST_F(UsualOrder, SlmpLoopsBackAndReadsWhatABlockWrote) {
  auto communication = openTo(MRVCommunicationW::CreateCommunicationW, cpuOf(Series::IQR));
  auto unit = attachedTo(MRVSpecialUnitW::CreateSpecialUnitW, *communication);
  auto block = attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *communication);

  EXPECT_EQ(slmpExchange(*unit, {0x19, 0x06, 0, 0, 3, 0, 'a', 'b', 'c'}),
            (std::vector<uint8_t>{0, 0, 3, 0, 'a', 'b', 'c'}));

  ASSERT_EQ(block->WriteDirect(u"D300", {0xA1B2, 0xC3D4}, false), 0);
  const uint8_t d = sim::slmp::deviceCode(sim::DeviceCode::D);
  // Batch read: start 300 (24 bits), device code, two words.
  EXPECT_EQ(slmpExchange(*unit, {0x01, 0x04, 0, 0, 0x2C, 0x01, 0, d, 2, 0}),
            (std::vector<uint8_t>{0, 0, 0xB2, 0xA1, 0xD4, 0xC3}));
}

template <class System>
void expectCatalogue(int32_t (*factory)(std::unique_ptr<System>&),
                     int32_t (System::*size)(int32_t&),
                     int32_t (System::*entry)(int32_t, int32_t&, OptString&)) {
  auto system = create(factory);
  const auto catalogue = sim::cpuTypeCatalogue();
  int32_t count = 0;
  ASSERT_EQ(((*system).*size)(count), 0);
  ASSERT_EQ(count, static_cast<int32_t>(catalogue.size()));
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = 0;
    OptString name;
    ASSERT_EQ(((*system).*entry)(i, code, name), 0);
    EXPECT_EQ(code, catalogue[static_cast<std::size_t>(i)].code);
    EXPECT_EQ(name, u16(catalogue[static_cast<std::size_t>(i)].name));
  }
  int32_t code = -7;
  OptString name = u"kept";
  EXPECT_NE(((*system).*entry)(count, code, name), 0);
  EXPECT_EQ(code, -7);
  EXPECT_EQ(name, std::nullopt) << "no text past the catalogue";
}

TEST_F(UsualOrder, TheCatalogueOfEachWidthListsEverySupportedCpuType) {
  expectCatalogue(MRVSystem::CreateSystem, &MRVSystem::GetSupportCpuTypeSizeEX,
                  &MRVSystem::GetSupportCpuTypeEX);
  expectCatalogue(MRVSystemW::CreateSystemW, &MRVSystemW::GetSupportCpuTypeSize,
                  &MRVSystemW::GetSupportCpuType);
}

TEST_F(UsualOrder, SeveralConnectionsWorkOnTheirOwnCpusAtOnce) {
  const CpuDescription& q = cpuOf(Series::Q);
  const CpuDescription& l = cpuOf(Series::L);
  auto toQ = openTo(MRVCommunication::CreateCommunication, q);
  auto toL = openTo(MRVCommunication::CreateCommunication, l);
  auto onQ = attachedTo(MRVDeviceBlock::CreateDeviceBlock, *toQ);
  auto onL = attachedTo(MRVDeviceBlock::CreateDeviceBlock, *toL);
  ASSERT_EQ(onQ->WriteDirect(u"D10", std::vector<uint32_t>{111}), 0);
  ASSERT_EQ(onL->WriteDirect(u"D10", std::vector<uint32_t>{222}), 0);
  std::vector<uint32_t> value;
  ASSERT_EQ(onQ->ReadDirect(1, u"D10", value), 0);
  EXPECT_EQ(value, std::vector<uint32_t>{111});
  ASSERT_EQ(onL->ReadDirect(1, u"D10", value), 0);
  EXPECT_EQ(value, std::vector<uint32_t>{222});

  // A working object follows its communication object: after Close it reaches no CPU.
  EXPECT_EQ(toQ->Close(), 0);
  EXPECT_EQ(onQ->ReadDirect(1, u"D10", value), sim::result::notOpen);
  // The attached object keeps the communication object alive after its wrapper is gone.
  toL.reset();
  ASSERT_EQ(onL->ReadDirect(1, u"D10", value), 0);
  EXPECT_EQ(value, std::vector<uint32_t>{222});
}

}  // namespace
}  // namespace Morvane::simtest
