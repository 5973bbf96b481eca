// The slot tables and the decoding of the three-block answer: offsets, the slot-status bit,
// the product chain, and answers that are cut short, hostile or random.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "answer_builder.h"
#include "cpusystem/slot_table.h"
#include "cpusystem/system_information.h"
#include "fake/shift_jis.h"

namespace Morvane::cpusystem {
namespace {

using test::ProductEntry;
using test::SlotAnswer;

constexpr foundation::Operation kOperation{"MRVTest", "Decode"};

// The 16-character product number that the chain examples carry.
const std::string kProduct16 = "1234567890ABCDEF";

bool decode(const SlotAnswer& answer, IqrSlotInfo& table) {
  const auto bytes = answer.bytes();
  return decodeSlotAnswer(bytes, kOperation, table);
}

void expectDefaults(const IqrSlotInfo& table) {
  for (std::size_t p = 0; p < 65; ++p) {
    EXPECT_FALSE(table.IsSlotActive[p]) << p;
    EXPECT_EQ(table.XyTopNum[p], 0xFFFE) << p;
    EXPECT_EQ(table.UnitName[p], u"") << p;
    EXPECT_EQ(table.ProductNum[p], u"") << p;
  }
  EXPECT_EQ(table.UnitCount, 0);
}

bool sameTable(const IqrSlotInfo& a, const IqrSlotInfo& b) {
  return a.UnitCount == b.UnitCount && a.IsSlotActive == b.IsSlotActive &&
         a.XyTopNum == b.XyTopNum && a.UnitName == b.UnitName && a.ProductNum == b.ProductNum;
}

TEST(SlotTables, NewTablesHoldTheirDefaults) {
  expectDefaults(IqrSlotInfo{});
  static_assert(IqrSlotInfo::MaxSlotCount == 65 && SlotInfo::MaxSlotCount == 64);
  const SlotInfo small;
  EXPECT_EQ(small.IsSlotActive.size(), 64U);
  EXPECT_EQ(small.XyTopNum, noStartIo<64>());
  EXPECT_EQ(small.UnitName.size(), 64U);
  EXPECT_EQ(small.UnitCount, 0);
}

TEST(SlotStatusBlock, OnlyBitFifteenMakesAPositionActiveAndNothingTurnsItOff) {
  struct Case {
    uint16_t word;
    bool active;
  };
  const Case cases[] = {{0x8000, true}, {0xFFFF, true}, {0x7FFF, false}, {0x0000, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> body;
    for (int p = 0; p < 65; ++p) test::putWord(body, c.word);
    IqrSlotInfo table;
    getSlotInfo(foundation::ByteReader(body), table);
    for (std::size_t p = 0; p < 65; ++p) ASSERT_EQ(table.IsSlotActive[p], c.active) << c.word;
  }
  // A clear bit keeps an earlier true.
  std::vector<uint8_t> clear(130, 0);
  IqrSlotInfo table;
  table.IsSlotActive[7] = true;
  getSlotInfo(foundation::ByteReader(clear), table);
  EXPECT_TRUE(table.IsSlotActive[7]);
}

TEST(SlotStatusAndXyBlocks, ReadSixtyFiveWordsAndWriteNothingFromAShortBody) {
  std::vector<uint8_t> body;
  for (uint16_t p = 0; p < 65; ++p) test::putWord(body, static_cast<uint16_t>(0x8000 | p));
  IqrSlotInfo table;
  getXYTableInfo(foundation::ByteReader(body), table);
  for (uint16_t p = 0; p < 65; ++p) EXPECT_EQ(table.XyTopNum[p], 0x8000 | p);

  body.pop_back();
  IqrSlotInfo untouched;
  EXPECT_THROW(getSlotInfo(foundation::ByteReader(body), untouched), foundation::ShortBuffer);
  EXPECT_THROW(getXYTableInfo(foundation::ByteReader(body), untouched), foundation::ShortBuffer);
  expectDefaults(untouched);
}

TEST(SlotAnswerLayout, BlockBodiesStandWhereTheLengthsPutThem) {
  SlotAnswer answer;  // L1 = L2 = 65
  answer.slotStatus[0] = 0x8000;
  answer.slotStatus[64] = 0x8001;
  answer.startIo[0] = 0x3E0;
  answer.startIo[64] = 0x1230;
  answer.products = {{kProduct16, "R04CPU"}, {"", "RJ71GF11"}};
  const auto bytes = answer.bytes();
  ASSERT_EQ(answer.startIoBody(), 136U);
  ASSERT_EQ(answer.productBody(), 268U);
  EXPECT_EQ(fake::u16At(bytes, 136), 0x3E0);
  EXPECT_EQ(fake::u16At(bytes, 268 + 2), 0);  // the first entry's mark

  IqrSlotInfo table;
  ASSERT_TRUE(decodeSlotAnswer(bytes, kOperation, table));
  EXPECT_TRUE(table.IsSlotActive[0]);
  EXPECT_TRUE(table.IsSlotActive[64]);
  EXPECT_FALSE(table.IsSlotActive[1]);
  EXPECT_EQ(table.XyTopNum[0], 0x3E0);
  EXPECT_EQ(table.XyTopNum[64], 0x1230);
  EXPECT_EQ(table.XyTopNum[1], 0);
  EXPECT_EQ(table.ProductNum[0], u"1234567890ABCDEF");
  EXPECT_EQ(table.UnitName[0], u"R04CPU");
  EXPECT_EQ(table.UnitName[1], u"RJ71GF11");
  EXPECT_EQ(table.UnitName[2], u"");
}

TEST(SlotAnswerLayout, ShortLengthsReadTheBlocksOnIntoTheNextOnes) {
  // Blocks 1 and 2 are read as 65 words whatever L1 and L2 say; block 3 follows the lengths.
  SlotAnswer answer;
  answer.slotStatus = std::vector<uint16_t>(1, 0x8000);
  answer.startIo = std::vector<uint16_t>(80, 0x8000);
  answer.products = {{"", "RD77GF"}};
  IqrSlotInfo table;
  ASSERT_TRUE(decode(answer, table));
  EXPECT_TRUE(table.IsSlotActive[0]);
  EXPECT_FALSE(table.IsSlotActive[1]);  // the L2 word, 80
  EXPECT_TRUE(table.IsSlotActive[2]);   // block 2 read as block 1 goes on
  EXPECT_EQ(table.XyTopNum[0], 0x8000);
  EXPECT_EQ(table.UnitName[0], u"RD77GF");
}

TEST(ProductChain, MarksUpTo255AreEntriesAndAboveEndTheChain) {
  struct Case {
    uint16_t firstMark;
    bool taken;
  };
  for (const Case c : {Case{0, true}, Case{255, true}, Case{256, false}, Case{0xFFFF, false}}) {
    SlotAnswer answer;
    answer.products = {{kProduct16, "RJ71EN71", c.firstMark}, {kProduct16, "RJ61BT11"}};
    IqrSlotInfo table;
    ASSERT_TRUE(decode(answer, table)) << c.firstMark;
    EXPECT_EQ(table.UnitName[0], c.taken ? u"RJ71EN71" : u"") << c.firstMark;
    EXPECT_EQ(table.ProductNum[0], c.taken ? u"1234567890ABCDEF" : u"") << c.firstMark;
    EXPECT_EQ(table.UnitName[1], c.taken ? u"RJ61BT11" : u"") << c.firstMark;
  }
}

TEST(ProductChain, SixteenCharactersBeforeAnEmptyModelTextAreTaken) {
  SlotAnswer answer;
  answer.products = {{kProduct16, ""}};
  IqrSlotInfo table;
  ASSERT_TRUE(decode(answer, table));
  EXPECT_EQ(table.ProductNum[0], u"1234567890ABCDEF");
  EXPECT_EQ(table.UnitName[0], u"");
}

TEST(ProductChain, ProductNumberIsTakenOnlyWithSixteenCharacters) {
  struct Case {
    std::string productNumber;
    std::u16string expected;
  };
  const Case cases[] = {{kProduct16, u"1234567890ABCDEF"},
                        {"1234567890ABCDE", u""},
                        {"", u""},
                        {"\x80"
                         "234567890ABCDEF",
                         u"\u20AC234567890ABCDEF"}};
  for (const auto& c : cases) {
    SlotAnswer answer;
    answer.products = {{c.productNumber, "RJ71GF11"}};
    IqrSlotInfo table;
    table.ProductNum[0] = u"earlier";
    ASSERT_TRUE(decode(answer, table));
    EXPECT_EQ(table.ProductNum[0], c.expected.empty() ? u"earlier" : c.expected) << c.productNumber;
    EXPECT_EQ(table.UnitName[0], u"RJ71GF11") << c.productNumber;
  }
}

TEST(ProductChain, ShiftJisProductNumbersAreTheirSixteenBytesWithoutACutCharacter) {
  // The model text runs on after a product number of 16 bytes; in code page 932 those are
  // fewer than 16 characters when some take two bytes.
  const fake::ScopedThreadCodePage codePage(932);
  for (const auto& c : fake::shiftJisFieldCases(16)) {
    SlotAnswer answer;
    answer.products = {{c.written, "{RJ71GF11"}};
    IqrSlotInfo table;
    table.ProductNum[0] = u"earlier";
    ASSERT_TRUE(decode(answer, table));
    EXPECT_EQ(table.ProductNum[0], c.written.size() == 16 ? c.expected : u"earlier") << c.what;
    EXPECT_EQ(table.UnitName[0], u"{RJ71GF11") << c.what;
  }
}

TEST(ProductChain, EntryLengthDecidesWhereTheNextEntryBegins) {
  SlotAnswer answer;
  answer.terminator = false;
  // E one word longer than the entry: the next entry begins two bytes further on.
  auto first = SlotAnswer::entryBytes({"", "RJ71EN71"});
  test::putWordAt(first, 0, static_cast<uint16_t>(first.size() / 2));
  test::putWord(first, 0xABCD);
  const auto second = SlotAnswer::entryBytes({"", "RD77GF"});
  auto bytes = answer.bytes();  // an empty product block, filled here by hand
  bytes.insert(bytes.end(), first.begin(), first.end());
  bytes.insert(bytes.end(), second.begin(), second.end());
  test::putWord(bytes, 1);
  test::putWord(bytes, 256);  // the closing entry
  IqrSlotInfo table;
  ASSERT_TRUE(decodeSlotAnswer(bytes, kOperation, table));
  EXPECT_EQ(table.UnitName[0], u"RJ71EN71");
  EXPECT_EQ(table.UnitName[1], u"RD77GF");
  EXPECT_EQ(table.UnitName[2], u"");
}

TEST(ProductChain, LongerThanTheTableStopsAtTheSixtyFifthEntry) {
  SlotAnswer answer;
  for (int k = 0; k < 70; ++k) answer.products.emplace_back(kProduct16, "U" + std::to_string(k));
  IqrSlotInfo table;
  ASSERT_TRUE(decode(answer, table));
  EXPECT_EQ(table.UnitName[0], u"U0");
  EXPECT_EQ(table.UnitName[64], u"U64");

  // An endless chain: entries with E = 0 step two bytes at a time over the same bytes and
  // never reach a mark above 255; the 65 positions bound it.
  SlotAnswer endless;
  endless.terminator = false;
  auto bytes = endless.bytes();
  std::vector<uint8_t> zeros(200, 0);
  bytes.insert(bytes.end(), zeros.begin(), zeros.end());
  IqrSlotInfo zeroLength;
  ASSERT_TRUE(decodeSlotAnswer(bytes, kOperation, zeroLength));
  for (std::size_t p = 0; p < 65; ++p) EXPECT_EQ(zeroLength.UnitName[p], u"") << p;
}

TEST(SlotAnswer, WrongBlockCountOrTooShortAnswerFailsWithTheTableUnchanged) {
  SlotAnswer valid;
  valid.slotStatus.assign(65, 0x8000);
  valid.products = {{kProduct16, "RJ71GF11"}};

  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  for (const uint16_t blocks : std::vector<uint16_t>{0, 2, 4}) {
    SlotAnswer wrong = valid;
    wrong.blockCount = blocks;
    cases.emplace_back("block count", wrong.bytes());
  }
  cases.emplace_back("empty", std::vector<uint8_t>{});
  auto huge = valid.bytes();
  test::putWordAt(huge, 2, 0xFFFF);  // L1 points far past the answer
  cases.emplace_back("L1 past the end", huge);
  auto longEntry = valid.bytes();
  test::putWordAt(longEntry, valid.productBody(), 0x7FFF);  // E runs past the answer
  cases.emplace_back("E past the end", longEntry);
  SlotAnswer unterminated = valid;  // a model text whose NUL would lie past the answer
  unterminated.terminator = false;
  unterminated.products = {{kProduct16, "RJ71GF11", 0, 19}};
  auto noNul = unterminated.bytes();
  noNul[noNul.size() - 2] = 'X';
  noNul[noNul.size() - 1] = 'X';
  cases.emplace_back("text without NUL", noNul);
  auto cutTerminator = valid.bytes();
  cutTerminator.pop_back();
  cutTerminator.pop_back();  // the closing entry's mark is missing
  cases.emplace_back("cut terminator", cutTerminator);

  for (const auto& [what, bytes] : cases) {
    IqrSlotInfo table;
    table.ProductNum[3] = u"kept";
    table.XyTopNum[5] = 0x10;
    const IqrSlotInfo before = table;
    EXPECT_FALSE(decodeSlotAnswer(bytes, kOperation, table)) << what;
    EXPECT_TRUE(sameTable(table, before)) << what;
  }
}

TEST(SlotAnswer, OverwritesOnlyWhatTheAnswerHolds) {
  // A table reused from an earlier read keeps what the new answer does not write.
  IqrSlotInfo table;
  table.IsSlotActive[9] = true;
  table.UnitName[9] = u"stale";
  table.ProductNum[0] = u"STALEPRODUCT0000";
  SlotAnswer answer;
  answer.products = {{"short", "RJ71GF11"}};
  ASSERT_TRUE(decode(answer, table));
  EXPECT_TRUE(table.IsSlotActive[9]);
  EXPECT_EQ(table.UnitName[9], u"stale");
  EXPECT_EQ(table.ProductNum[0], u"STALEPRODUCT0000");
  EXPECT_EQ(table.UnitName[0], u"RJ71GF11");
  EXPECT_EQ(table.XyTopNum[9], 0);
}

TEST(SlotAnswerProperties, EveryCutOfAValidAnswerFailsWithTheTableUnchanged) {
  SlotAnswer answer;
  answer.slotStatus.assign(65, 0x8000);
  for (int k = 0; k < 5; ++k) answer.products.emplace_back(kProduct16, "RJ71GF11");
  const auto bytes = answer.bytes();
  // Also the cuts that fall between two entries: the chain has not reached its closing mark.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
    IqrSlotInfo table;
    table.UnitName[7] = u"earlier";
    const IqrSlotInfo before = table;
    EXPECT_FALSE(decodeSlotAnswer(prefix, kOperation, table)) << length;
    EXPECT_TRUE(sameTable(table, before)) << length;
  }
  IqrSlotInfo whole;
  ASSERT_TRUE(decodeSlotAnswer(bytes, kOperation, whole));
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(whole.UnitName[p], u"RJ71GF11") << p;
}

TEST(SlotAnswerProperties, SeededRandomBytesNeverReadOutsideTheAnswer) {
  std::mt19937 random(20261222);
  int chainsReached = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(random() % 600);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    const bool plausibleHead = round % 2 == 0 && bytes.size() >= 8;
    if (plausibleHead) {
      // Half the rounds keep a plausible head (three blocks, short L1 and L2), so that the
      // product decoder runs on random entries.
      const auto first = static_cast<uint16_t>(random() % 80);
      const auto second = static_cast<uint16_t>(random() % 80);
      test::putWordAt(bytes, 0, 3);
      test::putWordAt(bytes, 2, first);
      const std::size_t secondAt = 4 + 2 * std::size_t{first};
      if (secondAt + 2 <= bytes.size()) test::putWordAt(bytes, secondAt, second);
    }
    IqrSlotInfo table;
    try {
      if (decodeSlotAnswer(bytes, kOperation, table) && plausibleHead) ++chainsReached;
    } catch (const std::invalid_argument&) {
      // A code page without a mapping for some byte refuses the text; nothing else escapes.
    }
  }
  EXPECT_GT(chainsReached, 100);
}

}  // namespace
}  // namespace Morvane::cpusystem
