// The CC-Link master search of both classes: the model tables with their conditions and order,
// the unit-information and system-construction records, and what each listed unit holds.
#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>
#include <morvane/errors.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "answer_builder.h"
#include "cpu_system_test.h"
#include "cpusystem/model_table.h"
#include "fake/shift_jis.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESCpuSystem;
using interfaces::ESCpuSystemW;

// A negative result that the fakes return in place of success. The tests expect the same value
// back from the search, so a wrapper that replaced it with a code of its own would fail them.
constexpr int32_t kServerCode = static_cast<int32_t>(0x80A20002U);

// The lookup is a case-sensitive search for a row's text anywhere in the model name, so suffixes
// such as "-T2" do no harm. Table order decides between two matches, not the position in the name:
// "QD77GF16 LJ71GF11" gives LJ71GF11.
TEST(ModelTables, QlTableTakesTheFirstRowWhoseTextAndConditionHold) {
  struct Case {
    std::u16string model;
    uint16_t startIo;
    std::optional<PlcUnitType> expected;
  };
  // The start I/O number is the condition of the LJ61BT11, L26CPU-BT and L26CPU-PBT rows: these
  // cases accept them at 1 and refuse them at the other numbers tried. The remaining matching
  // models appear with various numbers, zero included.
  const Case cases[] = {
      {u"QJ71GF11-T2", 0, PlcUnitType::QJ71GF11},
      {u"qj71gf11-t2", 0, std::nullopt},
      {u"LJ71GF11-T2", 0x20, PlcUnitType::LJ71GF11},
      {u"LJ61BT11", 1, PlcUnitType::LJ61BT11},
      {u"LJ61BT11", 0, std::nullopt},
      {u"LJ61BT11", 2, std::nullopt},
      {u"L26CPU-BT", 1, PlcUnitType::L26CPUBT},
      {u"L26CPU-BT", 0, std::nullopt},
      {u"L26CPU-PBT", 1, PlcUnitType::L26CPUPBT},
      {u"L26CPU-PBT", 2, std::nullopt},
      {u"QD77GF16", 5, PlcUnitType::QD77GF16},
      // A failed condition does not decide: the next rows are still tried.
      {u"LJ61BT11+QJ71GF11", 0, PlcUnitType::QJ71GF11},
      {u"LJ61BT11+QJ71GF11", 1, PlcUnitType::LJ61BT11},
      {u"QD77GF16 LJ71GF11", 0, PlcUnitType::LJ71GF11},
      {u"QJ61BT11", 1, std::nullopt},
      {u"RJ71GF11", 0, std::nullopt},
      {u"", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cpusystem::qlModelFor(c.model, c.startIo), c.expected)
        << std::string(c.model.begin(), c.model.end()) << " at " << c.startIo;
  }
}

// Here too the row order wins over the order in the text: "RJ71GF11 RJ71EN71" gives RJ71EN71. The
// Ethernet flag needs both the RJ71EN71 row and the text "E+CCIEF"; that text behind RJ71GF11-T2
// leaves it false.
TEST(ModelTables, IqrTableTakesTheFirstRowAndMarksEthernetWithIeField) {
  struct Case {
    std::u16string model;
    std::optional<PlcUnitType> expected;
    bool etherAndIEField;
  };
  const Case cases[] = {
      {u"RJ71EN71(E+CCIEF)", PlcUnitType::RJ71EN71, true},
      {u"RJ71EN71", PlcUnitType::RJ71EN71, false},
      {u"RJ71GF11 RJ71EN71", PlcUnitType::RJ71EN71, false},
      {u"RJ61BT11", PlcUnitType::RJ61BT11, false},
      {u"RJ71GF11-T2 E+CCIEF", PlcUnitType::RJ71GF11, false},
      {u"RD77GF16", PlcUnitType::RD77GF, false},
      {u"rj71gf11", std::nullopt, false},
      {u"QJ71GF11", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto model = cpusystem::iqrModelFor(c.model);
    // This has to be an ASSERT: if a model were found where none is expected, the comparison below
    // would dereference an empty optional.
    ASSERT_EQ(model.has_value(), c.expected.has_value());
    if (!model) continue;
    EXPECT_EQ(model->unitType, *c.expected);
    EXPECT_EQ(model->isEtherAndIEField, c.etherAndIEField);
  }
}

// --- MRVCpuSystem ---

// One slot of the ANSI base: its unit-information entry and its start I/O number.
struct AnsiSlot {
  // Index into the 64-entry tables that the library lends, so it must stay below 64. The unit
  // entry of slot s begins at byte 42 * s.
  std::size_t slot;
  // Occupies bytes 8 to 25 of the 42-byte entry. A name of the full 18 bytes has no NUL and runs
  // straight into the serial number at byte 26.
  std::string model;   // up to 18 bytes
  std::string serial;  // up to 16 bytes
  uint16_t startIo;
};

// Fixture for the ANSI class. The fake is installed before the wrapper is created, because
// creation has to find it. A test then calls serve() to script the three server calls of a search,
// and may set unitResult and constructionResult before or after that, since the handlers read them
// when they are called.
class AnsiSearch : public fake::ServerTest {
 protected:
  void SetUp() override {
    server = &install<ESCpuSystem>();
    ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(cpu), 0);
  }

  // Scripts slots 21, 20 and 41 for `slots` and the unit product numbers `products`
  // (start I/O number, product number), checking the records the library lent.
  void serve(const std::vector<AnsiSlot>& slots,
             const std::vector<std::pair<uint16_t, std::string>>& products,
             int32_t productResult = 0) {
    // The handler keeps its own copy of the slots, because the tests pass temporary lists that are
    // gone by the time the search calls back.
    server->on(ESCpuSystem::GetUnitInformation,
               [this, slots](uint8_t* many, uint8_t* one) -> int32_t {
                 // Each record is 12 bytes: two 32-bit words, the second being the number of
                 // entries, and a 32-bit address of the entries at byte 8.
                 const auto manyRecord = fake::bytesAt(many, 12);
                 const auto oneRecord = fake::bytesAt(one, 12);
                 EXPECT_EQ(fake::u32At(manyRecord, 0), 0U);
                 EXPECT_EQ(fake::u32At(manyRecord, 4), 64U);
                 EXPECT_EQ(fake::u32At(oneRecord, 0), 0U);
                 EXPECT_EQ(fake::u32At(oneRecord, 4), 1U);
                 auto* entries = fake::pointerAt<uint8_t*>(manyRecord, 8);
                 auto* single = fake::pointerAt<uint8_t*>(oneRecord, 8);
                 // The entries must arrive zeroed. The handler fills just the scripted slots and
                 // writes no terminators, so empty slots and short texts end at zeros the library
                 // put there.
                 EXPECT_EQ(fake::bytesAt(entries, 64 * 42), std::vector<uint8_t>(64 * 42, 0));
                 EXPECT_EQ(fake::bytesAt(single, 42), std::vector<uint8_t>(42, 0));
                 std::memset(single, 'X', 42);  // never read
                 for (const auto& s : slots) {
                   uint8_t* entry = entries + 42 * s.slot;
                   // Non-NUL filler ahead of the model name: a serial number read beyond its 16
                   // bytes would pick up these characters from the next entry.
                   std::memset(entry, 'Z', 8);
                   std::copy(s.model.begin(), s.model.end(), entry + 8);
                   std::copy(s.serial.begin(), s.serial.end(), entry + 26);
                 }
                 return unitResult;
               });
    server->on(ESCpuSystem::GetSystemConstruction, [this, slots](uint8_t* address) -> int32_t {
      // Three 32-bit words followed by six 32-bit table addresses: 12 + 6 * 4 = 36 bytes.
      const auto record = fake::bytesAt(address, 36);
      EXPECT_EQ(fake::u32At(record, 0), 63U);
      EXPECT_EQ(fake::u32At(record, 4), 0U);
      EXPECT_EQ(fake::u32At(record, 8), 64U);
      // Table lengths in 16-bit words, hence the factor 2 wherever bytes are compared or filled.
      const std::size_t lengths[] = {8, 8, 64, 64, 64, 64};
      for (std::size_t i = 0; i < 6; ++i) {
        auto* table = fake::pointerAt<uint8_t*>(record, 12 + 4 * i);
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(fake::bytesAt(table, 2 * lengths[i]), std::vector<uint8_t>(2 * lengths[i], 0));
        // Table 4, whose address lies at 12 + 4 * 4 = 28, holds the start I/O numbers and keeps
        // its zeros. A search that read one of the others would get 0x7777 and fail the comparison
        // of XyTop.
        if (i != 4) std::memset(table, 0x77, 2 * lengths[i]);  // never read
      }
      auto* startIo = fake::pointerAt<uint8_t*>(record, 28);
      for (const auto& s : slots) {
        EXPECT_LT(s.slot, 64U) << "the start I/O table has 64 entries";
        // EXPECT_LT reports but does not stop the handler, so this keeps a wrong slot from writing
        // past the table.
        if (s.slot >= 64) continue;
        // Low byte first: 0xA0 in slot 7 becomes A0 00 at bytes 14 and 15.
        startIo[2 * s.slot] = static_cast<uint8_t>(s.startIo);
        startIo[2 * s.slot + 1] = static_cast<uint8_t>(s.startIo >> 8);
      }
      return constructionResult;
    });
    server->on(ESCpuSystem::GetProductNumberInformation,
               [products, productResult](int32_t unit, int32_t* size, uint8_t* table) {
                 EXPECT_EQ(unit, -1);
                 EXPECT_EQ(*size, 2048);
                 std::vector<uint8_t> bytes(2048, 0);
                 // The first word counts the words after it: three more header words and ten per
                 // product. Four products give 43, and 2 * (1 + 43) = 88 bytes, the same as the
                 // 8-byte header plus four entries of 20 bytes.
                 test::putWordAt(bytes, 0, static_cast<uint16_t>(3 + 10 * products.size()));
                 test::putWordAt(bytes, 2, static_cast<uint16_t>(products.size()));
                 test::putWordAt(bytes, 6, 10);
                 for (std::size_t k = 0; k < products.size(); ++k) {
                   // Within an entry the start I/O number is at byte 2 and the product number at
                   // byte 4, which leaves 16 bytes for the text. Shorter texts are ended by the
                   // zeros of the buffer.
                   test::putWordAt(bytes, 8 + 20 * k + 2, products[k].first);
                   std::memcpy(bytes.data() + 8 + 20 * k + 4, products[k].second.data(),
                               products[k].second.size());
                 }
                 // The copy is limited to the size passed in, since the size check above does not
                 // stop the handler when it fails.
                 std::memcpy(table, bytes.data(),
                             std::min(bytes.size(), static_cast<std::size_t>(*size)));
                 return productResult;
               });
  }

  fake::FakeServer<ESCpuSystem>* server = nullptr;
  std::unique_ptr<MRVCpuSystem> cpu;
  int32_t unitResult = 0;
  int32_t constructionResult = 0;
};

TEST_F(AnsiSearch, ListsTheMatchingSlotsWithStartIoSerialAndProductNumbers) {
  // Slot 3 is dropped because LJ61BT11 does not hold at 0x60, and slot 7 because of its lower
  // case. Products are joined by start I/O number: 0x20 occurs twice and the later entry, "NEWER",
  // wins, while 0x3E0 belongs to no slot, so "CPU" appears nowhere.
  serve({{0, "L26CPU-BT", "CPUSERIAL", 1},
         {1, "LJ71GF11-T2", "1234567890ABCDEF", 0x20},
         {2, "QJ71GF11-T2", "S2", 0x40},
         {3, "LJ61BT11", "S3", 0x60},
         {5, "QD77GF16-XXXXXXXXX", "S5", 0x80},
         {7, "qd77gf16", "S7", 0xA0}},
        {{0x20, "OLDER"}, {0x3E0, "CPU"}, {0x20, "NEWER"}, {0x80, "P80"}});
  // Both entries must disappear: this class replaces the contents of the list, whereas the Unicode
  // search appends to it.
  std::vector<PlcUnitInfo> unitList(2);
  unitList[0].SerialNum = u"before";
  EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), 0);
  EXPECT_EQ(server->slotsCalled(), (std::vector<std::size_t>{21, 20, 41}));

  struct Expected {
    int32_t slot;
    int32_t xyTop;
    PlcUnitType type;
    std::u16string serial;
    std::u16string product;
  };
  const Expected expected[] = {
      {0, 1, PlcUnitType::L26CPUBT, u"CPUSERIAL", u""},
      {1, 0x20, PlcUnitType::LJ71GF11, u"1234567890ABCDEF", u"NEWER"},
      {2, 0x40, PlcUnitType::QJ71GF11, u"S2", u""},
      {5, 0x80, PlcUnitType::QD77GF16, u"S5", u"P80"},
  };
  ASSERT_EQ(unitList.size(), std::size(expected));
  for (std::size_t i = 0; i < unitList.size(); ++i) {
    const auto& unit = unitList[i];
    EXPECT_FALSE(unit.IsIQR);
    EXPECT_EQ(unit.SlotNum, expected[i].slot);
    EXPECT_EQ(unit.XyTop, expected[i].xyTop);
    EXPECT_EQ(unit.UnitType, expected[i].type);
    EXPECT_EQ(unit.SerialNum, expected[i].serial);
    EXPECT_EQ(unit.ProductNum, expected[i].product);
    EXPECT_FALSE(unit.IsEtherAndIEField);
    EXPECT_EQ(unit.TotalNumbOfConnectedDevices, 0);
    EXPECT_TRUE(unit.SlaveInfos.empty());
  }
}

TEST_F(AnsiSearch, StartIoNumbersAreReadThroughTheAddressTheRecordHoldsAfterTheCall) {
  // The 0x40 given here never reaches the lent table, because the handler for that call is
  // replaced below. "LENT" is a decoy that must not turn up in the result.
  serve({{2, "QJ71GF11", "S2", 0x40}}, {{0x40, "LENT"}, {0x90, "OWN"}});
  // A server that points the record at a start I/O table of its own.
  std::array<uint8_t, 128> ownTable{};
  // Slot 2, low byte first. The lent table stays zero, so a search that kept its old pointer would
  // report 0 instead of 0x90.
  ownTable[2 * 2] = 0x90;
  server->on(ESCpuSystem::GetSystemConstruction, [&ownTable](uint8_t* record) {
    fake::putAddressAt(record, 28, ownTable.data());
    return 0;
  });
  std::vector<PlcUnitInfo> unitList;
  EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), 0);
  ASSERT_EQ(unitList.size(), 1U);
  EXPECT_EQ(unitList[0].XyTop, 0x90);
  EXPECT_EQ(unitList[0].ProductNum, u"OWN");
}

// Slot 0 has nine filler characters and the eight of QD77GF16, 17 in all, and matches. Slot 1 has
// ten, so its name is cut to end in "QD77GF1" and no row fits.
TEST_F(AnsiSearch, ModelNameIsTakenUpToSeventeenBytes) {
  // 18 bytes without NUL: the 18th byte is not part of the name.
  serve({{0, "XXXXXXXXXQD77GF16", "", 0}, {1, "XXXXXXXXXXQD77GF16", "", 0}}, {});
  std::vector<PlcUnitInfo> unitList;
  EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), 0);
  ASSERT_EQ(unitList.size(), 1U);
  EXPECT_EQ(unitList[0].SlotNum, 0);
}

TEST_F(AnsiSearch, ShiftJisSerialNumbersThatFillTheirSixteenBytesLoseOnlyACutCharacter) {
  // Must be in force before the search, which converts the serial numbers through the ANSI code
  // page. In 932 a character may take two bytes, so the 16-byte limit can fall between them.
  const fake::ScopedThreadCodePage codePage(932);
  const auto cases = fake::shiftJisFieldCases(16);
  std::vector<AnsiSlot> slots;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The serial number ends the entry; the next entry begins with 'Z', a trail byte too.
    slots.push_back({i, "QJ71GF11", cases[i].written, static_cast<uint16_t>(0x20 * i)});
  }
  serve(slots, {});
  std::vector<PlcUnitInfo> unitList;
  EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), 0);
  ASSERT_EQ(unitList.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(unitList[i].SerialNum, cases[i].expected) << cases[i].what;
  }
}

TEST_F(AnsiSearch, ServerFailuresEndTheSearchButProductNumberFailuresDoNot) {
  struct Case {
    int32_t unit, construction, products;
    std::vector<std::size_t> slots;
    std::size_t listed;
  };
  // A failure in slot 21 or 20 stops the later calls and leaves the list empty, although it came
  // in with three entries. A failure in slot 41 is returned as well, but the unit already found
  // stays listed.
  const Case cases[] = {{kServerCode, 0, 0, {21}, 0},
                        {0, kServerCode, 0, {21, 20}, 0},
                        {0, 0, kServerCode, {21, 20, 41}, 1}};
  for (const auto& c : cases) {
    unitResult = c.unit;
    constructionResult = c.construction;
    serve({{4, "QJ71GF11", "S4", 0x10}}, {{0x10, "P10"}}, c.products);
    std::vector<PlcUnitInfo> unitList(3);
    // The fake records calls across all rounds of the loop, so each round compares just what was
    // added after this point.
    const auto before = static_cast<long>(server->calls().size());
    EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), kServerCode);
    const auto called = server->slotsCalled();
    EXPECT_EQ(std::vector<std::size_t>(called.begin() + before, called.end()), c.slots);
    ASSERT_EQ(unitList.size(), c.listed);
    if (c.listed == 1) {
      EXPECT_EQ(unitList[0].SerialNum, u"S4");
      // The fake did write "P10" into the table before failing; the table of a failed call must
      // not be used.
      EXPECT_EQ(unitList[0].ProductNum, u"");
    }
  }
}

// --- MRVCpuSystemW ---

class UnicodeSearch : public test::UnicodeCpuSystemTest {
 protected:
  // Puts an empty function in place of the library's sleeps, so that the searches do not really
  // wait.
  seams::ScopedSleepHook sleeps{[] {}};
};

// A unit's SlotNum is its position minus one, as position 0 is skipped. Position 3 thus gives slot
// 2 with XyTop 0x3E3. Position 2 is inactive and R04CPU in position 5 matches no row, which leaves
// five units. The five-character product number "SHORT" comes out empty, while those of 16
// characters are kept.
TEST_F(UnicodeSearch, ListsTheActiveMatchingPositionsAfterWhatTheListHeld) {
  test::SlotAnswer answer;
  const struct {
    std::size_t position;
    bool active;
    const char* product;
    const char* model;
  } positions[] = {
      {0, true, "CPU0000000000001", "RJ71GF11"},  // position 0 is never looked at
      {1, true, "GF00000000000001", "RJ71GF11-T2"},
      {2, false, "GF00000000000002", "RJ71GF11"},
      {3, true, "SHORT", "RJ71EN71 E+CCIEF"},
      {4, true, "EN00000000000004", "RJ71EN71 RJ71GF11"},
      {5, true, "XX00000000000005", "R04CPU"},
      {6, true, "BT00000000000006", "RJ61BT11"},
      {7, true, "MC00000000000007", "RD77GF32"},
  };
  for (const auto& p : positions) {
    // Bit 15 of the status word marks the position as active; the others keep the zero the answer
    // starts with.
    if (p.active) answer.slotStatus[p.position] = 0x8000;
    answer.startIo[p.position] = static_cast<uint16_t>(0x3E0 + p.position);
    answer.products.emplace_back(p.product, p.model);
  }
  test::SlotRead seen;
  test::serveSlotAnswer(*server, answer.bytes(), seen);
  std::vector<PlcUnitInfo> unitList(1);
  unitList[0].SerialNum = u"kept";
  EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), 0);

  struct Expected {
    int32_t slot;
    PlcUnitType type;
    bool etherAndIEField;
    std::u16string product;
  };
  const Expected expected[] = {
      {0, PlcUnitType::RJ71GF11, false, u"GF00000000000001"},
      {2, PlcUnitType::RJ71EN71, true, u""},
      {3, PlcUnitType::RJ71EN71, false, u"EN00000000000004"},
      {5, PlcUnitType::RJ61BT11, false, u"BT00000000000006"},
      {6, PlcUnitType::RD77GF, false, u"MC00000000000007"},
  };
  ASSERT_EQ(unitList.size(), 1 + std::size(expected));
  EXPECT_EQ(unitList[0].SerialNum, u"kept");
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& unit = unitList[1 + i];
    EXPECT_TRUE(unit.IsIQR);
    EXPECT_EQ(unit.SlotNum, expected[i].slot);
    EXPECT_EQ(unit.XyTop, 0x3E0 + expected[i].slot + 1);
    EXPECT_EQ(unit.UnitType, expected[i].type);
    EXPECT_EQ(unit.IsEtherAndIEField, expected[i].etherAndIEField);
    EXPECT_EQ(unit.ProductNum, expected[i].product);
    EXPECT_EQ(unit.SerialNum, u"");
  }
}

TEST_F(UnicodeSearch, FailedSlotTableAppendsNothing) {
  // With 3 blocks the answer is sound but the read request fails, and the server's code comes
  // back. With 2 the calls succeed but the block count is wrong, which gives -1. Position 1 is
  // active and matches in both, so a search that carried on would append it.
  for (uint16_t blocks : std::vector<uint16_t>{3, 2}) {
    test::SlotAnswer answer;
    answer.blockCount = blocks;
    answer.slotStatus[1] = 0x8000;
    answer.products = {{"", ""}, {"", "RJ71GF11"}};
    test::SlotRead seen;
    test::serveSlotAnswer(*server, answer.bytes(), seen);
    // Has to follow serveSlotAnswer, which scripts this same call to succeed.
    if (blocks == 3) server->returns(ESCpuSystemW::ReadSystemInformation, kServerCode);
    std::vector<PlcUnitInfo> unitList(2);
    EXPECT_EQ(cpu->SearchCCLinkMaster(unitList), blocks == 3 ? kServerCode : -1);
    EXPECT_EQ(unitList.size(), 2U);
  }
}

using ReleasedWrappers = fake::ServerTest;

TEST_F(ReleasedWrappers, SearchRaisesBeforeAnyServerCall) {
  std::vector<PlcUnitInfo> unitList(1);
  std::unique_ptr<MRVCpuSystem> ansi;
  std::unique_ptr<MRVCpuSystemW> unicode;
  // Both fakes are installed before either wrapper is created through them.
  auto& ansiServer = install<ESCpuSystem>();
  auto& unicodeServer = install<ESCpuSystemW>();
  ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(ansi), 0);
  ASSERT_EQ(MRVCpuSystemW::CreateCpuSystemW(unicode), 0);
  ansi->Dispose();
  unicode->Dispose();
  EXPECT_THROW(ansi->SearchCCLinkMaster(unitList), ObjectReleasedError);
  EXPECT_THROW(unicode->SearchCCLinkMaster(unitList), ObjectReleasedError);
  EXPECT_EQ(unitList.size(), 1U);
  // Slot 2 is IUnknown::Release, made once by Dispose. Any further entry would mean that the
  // search reached the server after the release.
  EXPECT_EQ(ansiServer.slotsCalled(), std::vector<std::size_t>{2});
  EXPECT_EQ(unicodeServer.slotsCalled(), std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace Morvane
