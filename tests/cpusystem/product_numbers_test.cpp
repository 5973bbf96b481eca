// The CPU type check of both classes, the product-number table of MRVCpuSystem, and the
// product numbers that MRVCpuSystemW takes from the slot table.
#include <morvane/communication_w.h>
#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>
#include <morvane/errors.h>

#include <cstring>
#include <string>

#include "answer_builder.h"
#include "cpu_system_test.h"
#include "fake/shift_jis.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESCpuSystem;
using interfaces::ESCpuSystemW;

// The cast is needed because 0x80A10001 does not fit a signed 32-bit value. The code differs from
// -1, which the library returns for answers it rejects itself, so a test can tell whose failure
// came back.
constexpr int32_t kServerCode = static_cast<int32_t>(0x80A10001U);

using AnsiCpu = test::AnsiCpuSystemTest;
using UnicodeCpu = test::UnicodeCpuSystemTest;

// --- CheckCPUType ---

struct NameCase {
  int32_t result;
  std::string written;  // bytes the server writes, or units for the Unicode class
  std::u16string expected;
};

// One byte more than the 255 that are kept. The fake fills the buffer with no NUL, and the
// expected text is 255 letters, so both the cut and the missing terminator are covered.
const std::string kFullName(256, 'Q');

const NameCase kNameCases[] = {
    {0, "R04ENCPU", u"R04ENCPU"},
    {0, "", u""},
    {0, kFullName, std::u16string(255, u'Q')},
    {kServerCode, "R04ENCPU", u""},
};

// The output string starts as "previous", so an empty name after a failure shows that the method
// cleared it. In the failure case the fake still writes R04ENCPU, which must not reach the caller.
TEST_F(AnsiCpu, CheckCpuTypeTakesTheNameUpTo255BytesAndIsEmptyOnFailure) {
  for (const auto& c : kNameCases) {
    server->on(ESCpuSystem::CheckCPUType, [&](int32_t zero, int32_t* filled, char* name) {
      EXPECT_EQ(zero, 0);
      EXPECT_NE(filled, nullptr);
      *filled = 77;
      // Copies no terminator. The short names come out right only if the lent buffer is already
      // zero behind them, so this also pins that the library clears it before the call.
      std::copy(c.written.begin(), c.written.end(), name);
      return c.result;
    });
    String cpuName = u"previous";
    EXPECT_EQ(cpu->CheckCPUType(cpuName), c.result);
    EXPECT_EQ(cpuName, c.expected) << c.written;
  }
  // ANSI text goes through the code page.
  server->on(ESCpuSystem::CheckCPUType, [](int32_t, int32_t*, char* name) {
    // The expected euro sign depends on a thread code page that maps byte 0x80 to U+20AC, as 1252
    // does. A conversion that merely widened bytes would give U+0080 instead.
    const std::string written = "Q\x80";
    std::copy(written.begin(), written.end(), name);
    return 0;
  });
  String cpuName;
  cpu->CheckCPUType(cpuName);
  EXPECT_EQ(cpuName, u"Q\u20AC");
}

TEST_F(UnicodeCpu, CheckCpuTypeTakesTheNameUpTo255UnitsAndIsEmptyOnFailure) {
  for (const auto& c : kNameCases) {
    server->on(ESCpuSystemW::CheckCPUType,
               [&](int32_t zero, int32_t* first, int32_t* second, void* none, char16_t* name) {
                 EXPECT_EQ(zero, 0);
                 EXPECT_NE(first, nullptr);
                 EXPECT_NE(second, nullptr);
                 EXPECT_NE(first, second);
                 EXPECT_EQ(none, nullptr);
                 *first = 1;
                 *second = 2;
                 // Each byte is widened to one unit. Going through unsigned char keeps a byte of
                 // 0x80 or above from being sign-extended where char is signed. As in the ANSI
                 // test, no terminator is written.
                 for (std::size_t i = 0; i < c.written.size(); ++i)
                   name[i] = static_cast<char16_t>(static_cast<unsigned char>(c.written[i]));
                 return c.result;
               });
    String cpuName = u"previous";
    EXPECT_EQ(cpu->CheckCPUType(cpuName), c.result);
    EXPECT_EQ(cpuName, c.expected) << c.written;
  }
  server->on(ESCpuSystemW::CheckCPUType, [](int32_t, int32_t*, int32_t*, void*, char16_t* name) {
    std::u16string text = u"R\u4E2D";
    // Copies three units, 6 bytes: the two characters and the NUL that c_str() guarantees. The
    // character U+4E2D must arrive unchanged, since no code page is involved here.
    std::memcpy(name, text.c_str(), 2 * (text.size() + 1));
    return 0;
  });
  String cpuName;
  cpu->CheckCPUType(cpuName);
  EXPECT_EQ(cpuName, u"R\u4E2D");
}

TEST_F(AnsiCpu, CheckCpuTypeUnderCodePage932LosesOnlyACharacterCutAtTheLimit) {
  const fake::ScopedThreadCodePage codePage(932);
  for (const auto& c : fake::shiftJisFieldCases(255)) {
    server->on(ESCpuSystem::CheckCPUType, [&c](int32_t, int32_t*, char* name) {
      // A case that fills all 255 bytes may end in a lead byte. Index 255 then holds 0x7B, a valid
      // trail byte, so converting 256 bytes would join the two into a character, while the name
      // must stop before the cut one.
      std::copy(c.written.begin(), c.written.end(), name);
      // A name that reaches the limit goes on: here with the trail byte of a cut character.
      if (c.written.size() == 255) name[255] = '\x7B';
      return 0;
    });
    String cpuName;
    EXPECT_EQ(cpu->CheckCPUType(cpuName), 0);
    EXPECT_EQ(cpuName, c.expected) << c.what;
  }
}

TEST_F(UnicodeCpu, CheckCpuTypeLosesAHighSurrogateCutAtTheLimit) {
  for (const auto& c : fake::surrogateFieldCases(255)) {
    server->on(ESCpuSystemW::CheckCPUType,
               [&c](int32_t, int32_t*, int32_t*, void*, char16_t* name) {
                 std::copy(c.written.begin(), c.written.end(), name);
                 // 0xDE00 is a low surrogate, the second half of a pair that begins at index 254.
                 // The kept 255 units would end in a lone high surrogate, which has to be dropped.
                 if (c.written.size() == 255) name[255] = u'\xDE00';
                 return 0;
               });
    String cpuName;
    EXPECT_EQ(cpu->CheckCPUType(cpuName), 0);
    EXPECT_EQ(cpuName, c.expected) << c.what;
  }
}

// --- the product-number table of MRVCpuSystem ---

struct TableEntry {
  uint16_t slot;
  uint16_t io;
  std::string product;
};

// Builds the 2048-byte buffer image: four header words, then 20-byte entries made of slot, I/O
// number and 16 product bytes. The header values are passed apart from the entries so that a test
// can make them disagree. A consistent word count is 3 + 10 per entry, so 2 entries give 23 and 65
// give 653.
std::vector<uint8_t> productTable(uint16_t words, uint16_t count, uint16_t entryWords,
                                  const std::vector<TableEntry>& entries) {
  std::vector<uint8_t> table(2048, 0);
  test::putWordAt(table, 0, words);
  test::putWordAt(table, 2, count);
  // The third header word is filled with a nonzero value, so a reader that took it for the count
  // or the entry size would fail these tests.
  test::putWordAt(table, 4, 0xBEEF);
  test::putWordAt(table, 6, entryWords);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Entry 0 starts at byte 8 and entry 1 at byte 28. The 65th entry starts at 1288 and ends
    // before 1308, well inside the table.
    const std::size_t at = 8 + 20 * k;
    test::putWordAt(table, at, entries[k].slot);
    test::putWordAt(table, at + 2, entries[k].io);
    // A shorter number leaves zeros behind it. The limit of 16 keeps a longer one from running
    // into the next entry's slot word.
    std::memcpy(table.data() + at + 4, entries[k].product.data(),
                std::min<std::size_t>(entries[k].product.size(), 16));
  }
  return table;
}

// Scripts slot 41 to write `table`, checking what the library lent.
void serveProductTable(fake::FakeServer<ESCpuSystem>& server, const std::vector<uint8_t>& table,
                       int32_t result = 0, int32_t expectedUnit = -1) {
  // The table is captured by value because callers pass temporaries that are gone by the time the
  // library calls the fake.
  server.on(ESCpuSystem::GetProductNumberInformation,
            [table, result, expectedUnit](int32_t unit, int32_t* size, uint8_t* buffer) {
              EXPECT_EQ(unit, expectedUnit);
              EXPECT_EQ(*size, 2048);
              // The buffer has to arrive zeroed over its full 2048 bytes, so nothing from an
              // earlier read can be taken for table content.
              EXPECT_EQ(fake::bytesAt(buffer, 2048), std::vector<uint8_t>(2048, 0));
              std::memcpy(buffer, table.data(), table.size());
              *size = 1;  // never read back
              return result;
            });
}

// The accepted ranges are 3 to 653 words, at most 65 entries and exactly 10 words per entry. The
// case with 3 words and 65 entries shows that the word count is checked against its range but not
// against the entry count.
TEST_F(AnsiCpu, ProductTableHeaderChecksDecideBetweenEntriesAndMinusOne) {
  struct Case {
    uint16_t words, count, entryWords;
    int32_t result;
  };
  const Case cases[] = {{3, 0, 10, 0},    {653, 65, 10, 0},  {3, 65, 10, 0},  {2, 0, 10, -1},
                        {654, 0, 10, -1}, {653, 66, 10, -1}, {653, 1, 9, -1}, {653, 1, 11, -1}};
  for (const auto& c : cases) {
    std::vector<TableEntry> entries(c.count <= 65 ? c.count : 0, TableEntry{1, 2, "P"});
    serveProductTable(*server, productTable(c.words, c.count, c.entryWords, entries), 0, 5);
    // Three leftover elements make sure the result replaces the array: a rejected header has to
    // leave it empty, and an accepted one leaves exactly the counted entries.
    std::vector<ProductNumInfo> infos(3);
    EXPECT_EQ(cpu->GetProductNumberInformation(5, infos), c.result)
        << c.words << " " << c.count << " " << c.entryWords;
    EXPECT_EQ(infos.size(), c.result == 0 ? c.count : 0U);
  }
}

// The first number fills all 16 bytes and has no NUL. The byte after it is 0x01, the low byte of
// the next slot number, so reading up to a NUL would append it. Slot 0xFFFF is passed on as it
// stands.
TEST_F(AnsiCpu, ProductTableEntriesKeepTheirOrderAndSixteenByteNumbers) {
  serveProductTable(
      *server,
      productTable(23, 2, 10, {{0xFFFF, 0x3E0, "ABCDEFGHIJKLMNOP"}, {0x0001, 0x0010, "SHORT"}}));
  std::vector<ProductNumInfo> infos;
  ASSERT_EQ(cpu->GetProductNumberInformation(-1, infos), 0);
  ASSERT_EQ(infos.size(), 2U);
  EXPECT_EQ(infos[0].SlotNum, 0xFFFF);
  EXPECT_EQ(infos[0].IoNum, 0x3E0);
  EXPECT_EQ(infos[0].ProductNum, u"ABCDEFGHIJKLMNOP");  // nothing of the next entry
  EXPECT_EQ(infos[1].SlotNum, 1);
  EXPECT_EQ(infos[1].IoNum, 0x10);
  EXPECT_EQ(infos[1].ProductNum, u"SHORT");
}

TEST_F(AnsiCpu, ShiftJisProductNumbersThatFillTheirSixteenBytesLoseOnlyACutCharacter) {
  const fake::ScopedThreadCodePage codePage(932);
  const auto cases = fake::shiftJisFieldCases(16);
  std::vector<TableEntry> entries;
  entries.reserve(cases.size());
  for (const auto& c : cases) entries.push_back({1, 0x10, c.written});
  // Each entry is followed by the next one's slot number, here a trail byte.
  const auto count = static_cast<uint16_t>(entries.size());
  auto table = productTable(static_cast<uint16_t>(3 + 10 * count), count, 10, entries);
  // Overwrites the byte right after each product field. For k = 0 the field covers bytes 12 to 27
  // and the write goes to 28. After the last entry it lands in unused table space.
  for (std::size_t k = 0; k < entries.size(); ++k) table[8 + 20 * (k + 1)] = 0x7B;
  serveProductTable(*server, table);
  std::vector<ProductNumInfo> infos;
  ASSERT_EQ(cpu->GetProductNumberInformation(-1, infos), 0);
  ASSERT_EQ(infos.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(infos[k].ProductNum, cases[k].expected) << cases[k].what;
  }
}

TEST_F(AnsiCpu, ServerFailureGivesItsCodeAndEmptyResults) {
  // The table itself is well formed, so the empty results come from the server's code alone. The
  // default expected unit of -1 also pins that the CPU and unit queries ask for the whole system.
  serveProductTable(*server, productTable(23, 1, 10, {{0, 0x3E0, "CPU"}}), kServerCode);
  std::vector<ProductNumInfo> infos(2);
  EXPECT_EQ(cpu->GetProductNumberInformation(-1, infos), kServerCode);
  EXPECT_TRUE(infos.empty());
  String productNum = u"previous";
  EXPECT_EQ(cpu->GetCpuProductNumberInformation(productNum), kServerCode);
  EXPECT_EQ(productNum, u"");
  infos.resize(2);
  EXPECT_EQ(cpu->GetUnitProductNumberInformation(infos), kServerCode);
  EXPECT_TRUE(infos.empty());

  // Here the server reports success but a word count of 2 is below the minimum of 3, so the result
  // is the library's own -1.
  serveProductTable(*server, productTable(2, 1, 10, {{0, 0x3E0, "CPU"}}));
  productNum = u"previous";
  EXPECT_EQ(cpu->GetCpuProductNumberInformation(productNum), -1);
  EXPECT_EQ(productNum, u"");
}

// The first entry with I/O number 0x3E0 gives the CPU number. The unit list leaves out both
// entries with that number, not just the first, and keeps the other two in table order.
TEST_F(AnsiCpu, CpuAndUnitProductNumbersSplitTheWholeSystemByTheCpuIoNumber) {
  serveProductTable(*server, productTable(43, 4, 10,
                                          {{0, 0x3E0, "CPU-FIRST"},
                                           {1, 0x000, "UNIT-A"},
                                           {2, 0x010, "UNIT-B"},
                                           {3, 0x3E0, "CPU-SECOND"}}));
  String productNum;
  EXPECT_EQ(cpu->GetCpuProductNumberInformation(productNum), 0);
  EXPECT_EQ(productNum, u"CPU-FIRST");

  std::vector<ProductNumInfo> units(5);
  EXPECT_EQ(cpu->GetUnitProductNumberInformation(units), 0);
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].ProductNum, u"UNIT-A");
  EXPECT_EQ(units[0].IoNum, 0x000);
  EXPECT_EQ(units[1].ProductNum, u"UNIT-B");
  EXPECT_EQ(units[1].SlotNum, 2);
}

// --- the product numbers of MRVCpuSystemW, from the slot table ---

// A base with the CPU at position 0, units at positions 1 and 2, an inactive position 3 and a
// second CPU entry at position 4.
test::SlotAnswer iqrBase() {
  test::SlotAnswer answer;
  answer.startIo.assign(65, 0);
  // 0x8000 is bit 15, the one that marks a position active. Position 3 stays inactive although it
  // has a start I/O and a full 16-character number, so it tests that the unit list goes by the
  // status bit.
  for (std::size_t p : {0U, 1U, 2U, 4U}) answer.slotStatus[p] = 0x8000;
  answer.startIo[0] = 0x3E0;
  answer.startIo[1] = 0x000;
  answer.startIo[2] = 0x020;
  answer.startIo[3] = 0x040;
  answer.startIo[4] = 0x3E0;
  answer.products = {{"CPU0000000000001", "R04ENCPU"},
                     {"UNIT000000000001", "RJ71GF11"},
                     {"SHORT", "RJ71EN71"},
                     {"UNIT000000000003", "RD77GF"},
                     {"CPU0000000000002", "R08CPU"}};
  return answer;
}

TEST_F(UnicodeCpu, UnitProductNumbersOfAnIqrBaseEndToEnd) {
  auto& communicationServer = install<interfaces::ESCommunicationW>();
  std::unique_ptr<MRVCommunicationW> communication;
  ASSERT_EQ(MRVCommunicationW::CreateCommunicationW(communication), 0);
  server->on(ESCpuSystemW::Attach, [&](void* link) {
    EXPECT_EQ(link, communication->pESCommW());
    return 0;
  });
  // Attaching comes before the slot script is set up, and the fake checks that the communication
  // object's own interface pointer is handed over.
  ASSERT_EQ(cpu->Attach(*communication), 0);

  test::SlotRead seen;
  test::serveSlotAnswer(*server, iqrBase().bytes(), seen);
  int sleeps = 0;
  seams::ScopedSleepHook sleep([&] { ++sleeps; });
  std::vector<ProductNumInfo> units(1);
  EXPECT_EQ(cpu->GetUnitProductNumberInformation(units), 0);
  ASSERT_EQ(units.size(), 2U);
  // The slot number is the table position less one, because position 0 belongs to the CPU:
  // position 1 gives slot 0 and position 2 gives slot 1.
  EXPECT_EQ(units[0].SlotNum, 0);
  EXPECT_EQ(units[0].IoNum, 0x000);
  EXPECT_EQ(units[0].ProductNum, u"UNIT000000000001");
  EXPECT_EQ(units[1].SlotNum, 1);
  EXPECT_EQ(units[1].IoNum, 0x020);
  EXPECT_EQ(units[1].ProductNum, u"");  // a 15-character or shorter number is not taken
  EXPECT_EQ(sleeps, 1);
  // Slot 3 is the attach call. The read then goes through 17, 6, 18 and 19: request, access poll,
  // size and data. One poll is enough here, hence the single sleep.
  EXPECT_EQ(server->slotsCalled(), (std::vector<std::size_t>{3, 17, 6, 18, 19}));
  // Request records are 16 bytes long, so offset 16 is the number of the second one.
  EXPECT_EQ(fake::u16At(seen.requests, 16), 0x233);

  cpu->Dispose();
  communication->Dispose();
  EXPECT_EQ(server->releases(), 1U);
  EXPECT_EQ(communicationServer.releases(), 1U);
}

TEST_F(UnicodeCpu, CpuProductNumberIsTheFirstPositionWithTheCpuIoNumber) {
  struct Case {
    std::size_t cpuPosition;
    bool active;
    std::u16string expected;
  };
  const Case cases[] = {{0, true, u"CPU0000000000001"},
                        {1, true, u"UNIT000000000001"},
                        {3, false, u"UNIT000000000003"}};
  for (const auto& c : cases) {
    auto answer = iqrBase();
    // Takes the CPU number away from position 0 before the next line sets it at the tested
    // position. The order matters for the case with position 0. Position 4 keeps 0x3E0, so the
    // search must stop at the first match.
    answer.startIo[0] = 0x3DF;
    answer.startIo[c.cpuPosition] = 0x3E0;
    // With position 3 inactive its number is still expected, so the CPU search goes by start I/O
    // alone, unlike the unit list.
    answer.slotStatus[c.cpuPosition] = c.active ? 0x8000 : 0;
    test::SlotRead seen;
    test::serveSlotAnswer(*server, answer.bytes(), seen);
    seams::ScopedSleepHook sleep([] {});
    String productNum = u"previous";
    EXPECT_EQ(cpu->GetCpuProductNumberInformation(productNum), 0);
    EXPECT_EQ(productNum, c.expected) << c.cpuPosition;
  }
}

TEST_F(UnicodeCpu, FailedSlotTableGivesItsCodeAndEmptyResults) {
  struct Case {
    const char* what;
    int32_t result;
  };
  const Case cases[] = {{"server code", kServerCode}, {"access wait", -1}, {"block count", -1}};
  for (const auto& c : cases) {
    auto answer = iqrBase();
    if (std::string(c.what) == "block count") answer.blockCount = 2;
    test::SlotRead seen;
    test::serveSlotAnswer(*server, answer.bytes(), seen);
    if (std::string(c.what) == "server code") {
      // Set after the whole answer has been scripted, so that it replaces the data step while the
      // earlier steps still succeed.
      server->returns(ESCpuSystemW::GetSystemInformationData, kServerCode);
    }
    // Every poll now answers busy, so the read gives up with -1 after its poll limit. The loop
    // reaches that limit twice, once for each query.
    if (std::string(c.what) == "access wait") server->returns(ESCpuSystemW::IsAccess, 1);
    seams::ScopedSleepHook sleep([] {});
    String productNum = u"previous";
    EXPECT_EQ(cpu->GetCpuProductNumberInformation(productNum), c.result) << c.what;
    EXPECT_EQ(productNum, u"") << c.what;
    std::vector<ProductNumInfo> units(3);
    EXPECT_EQ(cpu->GetUnitProductNumberInformation(units), c.result) << c.what;
    EXPECT_TRUE(units.empty()) << c.what;
  }
}

TEST_F(UnicodeCpu, ReleasedWrapperReachesNoServer) {
  cpu->Dispose();
  String text;
  std::vector<ProductNumInfo> units;
  EXPECT_THROW(cpu->CheckCPUType(text), ObjectReleasedError);
  EXPECT_THROW(cpu->GetCpuProductNumberInformation(text), ObjectReleasedError);
  EXPECT_THROW(cpu->GetUnitProductNumberInformation(units), ObjectReleasedError);
  // Slot 2 is the COM Release made by Dispose. Nothing follows it, so the three calls throw before
  // they touch the interface pointer.
  EXPECT_EQ(server->slotsCalled(), std::vector<std::size_t>{2});
}

// The array is emptied before the table buffer is allocated, so a caller who catches the exception
// does not find old entries in it.
TEST_F(AnsiCpu, ProductTableThatCannotBeMadeLeavesAnEmptyArrayAndReachesNoServer) {
  std::vector<ProductNumInfo> productNumInfos(2);
  seams::ScopedAllocationFailure failure(1);
  EXPECT_THROW(cpu->GetProductNumberInformation(-1, productNumInfos), std::bad_alloc);
  EXPECT_TRUE(productNumInfos.empty());
  EXPECT_EQ(server->callsTo(ESCpuSystem::GetProductNumberInformation), 0U);
}

}  // namespace
}  // namespace Morvane
