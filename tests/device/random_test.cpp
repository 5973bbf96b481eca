// Random reads of MRVDeviceRandomW: the packed name lists, counts and buffers the server sees,
// and the result arrays the caller gets back.
#include <morvane/device_random_w.h>
#include <morvane/errors.h>

#include <array>
#include <string_view>

#include "device/packed_name_list.h"
#include "fake/server_test.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using namespace interfaces;
using fake::asWord;

// Drives ReadDirect and ReadWordDirect against a scripted fake server and compares both ends of
// the call. A test first calls script, whose lambda copies the arguments into seen and stores
// markers in the result buffers, then reads through random and checks seen against the caller's
// own arrays. The kinds are numbered 0 to 3 in the order of the call's arguments, and that number
// indexes the per-kind arrays here. The tests of refused or failing reads script nothing: they
// check that the arrays keep their contents and that the server counts no call. The packing of
// names is also tested alone, with no server.
constexpr std::array<const char*, 4> kKinds = {"bit", "word", "double word", "quad word"};

// Units as the little-endian bytes the server reads.
std::vector<uint8_t> bytesOf(std::u16string_view units) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : units) {
    // Low byte first, so the unit 0x4E2D becomes 0x2D, 0x4E.
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// The names one after another, each with its NUL, zero-filled up to `total` units.
std::vector<uint8_t> packed(std::initializer_list<std::u16string_view> names, std::size_t total) {
  std::u16string units;
  for (auto name : names) {
    units += name;
    units += u'\0';
  }
  // The total must cover the names and their NULs, because resize would cut a longer text off. For
  // D100 and M5 with a total of 48, 5 + 3 units are text and the other 40 are zero.
  units.resize(total, u'\0');
  return bytesOf(units);
}

// The value the fake stores at `index` of kind `kind`'s result buffer.
uint64_t marker(std::size_t kind, std::size_t index) { return 0x1000 * (kind + 1) + index; }

// What one call of the read slot received, copied during the call.
struct Seen {
  std::array<uint32_t, 4> counts{};
  // Addresses as 32-bit numbers, here and in values below; 0 stands for a null pointer, which is
  // how the tests tell "no buffer" from "an empty buffer".
  std::array<uint32_t, 4> names{};
  std::array<std::vector<uint8_t>, 4> nameBytes;
  int32_t errorCheck = 0;
  std::array<uint32_t, 4> values{};
};

class DeviceRandomTest : public fake::ServerTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use server and random
  // without checking them.
  void SetUp() override {
    server = &install<ESDeviceRandomW>();
    ASSERT_EQ(MRVDeviceRandomW::CreateDeviceRandomW(random), 0);
  }

  // Scripts the read to record what it received, keep `units[kind]` units of each name list
  // (16 per entry unless set), store markers into every element of each result buffer that the
  // counts say it holds, and answer `result`.
  void script(int32_t result, std::array<std::size_t, 4> units = {}) {
    // The lambda runs later, inside the read, when the parameters of script are gone; it therefore
    // holds result and units by value and reaches seen through this.
    server->on(
        ESDeviceRandomW::ReadDirect,
        [this, result, units](
            uint32_t bits, uint32_t words, uint32_t doubleWords, uint32_t quadWords,
            const char16_t* bitNames, const char16_t* wordNames, const char16_t* doubleWordNames,
            const char16_t* quadWordNames, int32_t errorCheck, uint16_t* bitValues,
            uint16_t* wordValues, uint32_t* doubleWordValues, uint64_t* quadWordValues) {
          // Assigns the whole record, so name bytes kept from an earlier call are cleared before
          // the loop below copies the new ones.
          seen = {
              {bits, words, doubleWords, quadWords},
              {asWord(bitNames), asWord(wordNames), asWord(doubleWordNames), asWord(quadWordNames)},
              {},
              errorCheck,
              {asWord(bitValues), asWord(wordValues), asWord(doubleWordValues),
               asWord(quadWordValues)}};
          const std::array<const char16_t*, 4> names = {bitNames, wordNames, doubleWordNames,
                                                        quadWordNames};
          for (std::size_t kind = 0; kind < 4; ++kind) {
            // A units entry of 0 means "not set" and falls back to 16 units per entry: a count of
            // 3 keeps 48 units, or 96 bytes. With a count of 0 that is 0 bytes, so nothing is
            // asked of the null name pointers that ReadWordDirect sends for the other kinds.
            const std::size_t kept = units[kind] != 0 ? units[kind] : 16 * seen.counts[kind];
            seen.nameBytes[kind] = fake::bytesAt(names[kind], kept * 2);
          }
          // The last argument is the kind's number, which gives each buffer its own range of
          // markers; two buffers passed in swapped places would show up in expectMarkers.
          fill(bitValues, bits, 0);
          fill(wordValues, words, 1);
          fill(doubleWordValues, doubleWords, 2);
          fill(quadWordValues, quadWords, 3);
          return result;
        });
  }

  template <class Element>
  static void fill(Element* values, uint32_t count, std::size_t kind) {
    // A null buffer is skipped even if its count is not 0, so such a mismatch ends in a failed
    // expectation and not in a crash of the test program.
    if (values == nullptr) return;
    for (uint32_t index = 0; index < count; ++index) {
      // The markers fit the 16-bit kinds without loss at the counts used here: kind 1, index 2
      // gives 0x2002.
      values[index] = static_cast<Element>(marker(kind, index));
    }
  }

  template <class Element>
  static void expectMarkers(const std::vector<Element>& values, std::size_t count,
                            std::size_t kind) {
    // The size comes first because the loop indexes up to count. A failed ASSERT_EQ leaves only
    // this helper; the test that called it goes on.
    ASSERT_EQ(values.size(), count) << kKinds[kind];
    for (std::size_t index = 0; index < count; ++index) {
      EXPECT_EQ(values[index], static_cast<Element>(marker(kind, index))) << kKinds[kind];
    }
  }

  // Points at the fake that install returned by reference; the fixture does not delete it.
  fake::FakeServer<ESDeviceRandomW>* server = nullptr;
  std::unique_ptr<MRVDeviceRandomW> random;
  Seen seen;
};

// Runs every row once for each kind, with the other three lists empty. This shows both that the
// packing is the same for all four kinds and that names of one kind do not leak into the count or
// buffers of another.
TEST_F(DeviceRandomTest, EachKindsNamesArePackedIntoOneBufferOfTheirOwn) {
  struct Case {
    const char* what;
    std::vector<OptString> names;
    std::vector<uint8_t> expected;  // the whole packed list
  };
  // An absent entry takes no units in the text but still counts as an entry, so D100, absent, M5
  // has 3 x 16 = 48 units. In the last row the names need 2 + 32 + 27 = 61 units, which fit in the
  // 4 x 16 = 64 that four entries give, so the long names do not enlarge the buffer.
  const std::vector<Case> cases = {
      {"no names", {}, {}},
      {"absent middle entry", {u"D100", std::nullopt, u"M5"}, packed({u"D100", u"M5"}, 48)},
      {"15 characters fill the 16 units", {u"ZR1234567890123"}, packed({u"ZR1234567890123"}, 16)},
      {"empty name takes one NUL", {u"", u"D1"}, packed({u"", u"D1"}, 32)},
      {"only absent entries", {std::nullopt, std::nullopt}, packed({}, 32)},
      {"per cent signs and backslashes",
       {u"%s%%", u"U3\\G10", u"\\\\D%1"},
       packed({u"%s%%", u"U3\\G10", u"\\\\D%1"}, 48)},
      {"UTF-16 unit for unit", {u"D\u4E2D\U0001F600"}, packed({u"D\u4E2D\U0001F600"}, 16)},
      // Names that need more than 16 units per entry get a buffer of what they need.
      {"one long name", {u"ABCDEFGHIJKLMNOPQRST"}, packed({u"ABCDEFGHIJKLMNOPQRST"}, 21)},
      {"long names past short ones",
       {u"A", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", std::nullopt, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
       packed({u"A", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, 64)},
  };
  for (const auto& row : cases) {
    for (std::size_t kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(::testing::Message() << row.what << ", as the " << kKinds[kind] << " list");
      std::array<std::vector<OptString>, 4> lists;
      lists[kind] = row.names;
      std::array<std::size_t, 4> units{};
      // Expected bytes are halved into units, so the fake copies the list to its very end, past
      // the 16 units per entry when a long name needs more: 42 bytes give 21 units.
      units[kind] = row.expected.size() / 2;
      script(0, units);
      // Five elements is a size that no row asks for, so an array left unreplaced fails the size
      // check, also for the kinds with no names, which must come back empty.
      std::vector<uint16_t> bitValues(5, 9);
      std::vector<uint16_t> wordValues(5, 9);
      std::vector<uint32_t> doubleWordValues(5, 9);
      std::vector<uint64_t> quadWordValues(5, 9);
      ASSERT_EQ(random->ReadDirect(lists[0], lists[1], lists[2], lists[3], ErrCheckFlag::NON_ERR,
                                   bitValues, wordValues, doubleWordValues, quadWordValues),
                0);
      const std::array<std::size_t, 4> sizes = {bitValues.size(), wordValues.size(),
                                                doubleWordValues.size(), quadWordValues.size()};
      // Taken after the read, since the read gives each vector new storage and an earlier address
      // would be stale.
      const std::array<uint32_t, 4> addresses = {
          asWord(bitValues.data()), asWord(wordValues.data()), asWord(doubleWordValues.data()),
          asWord(quadWordValues.data())};
      for (std::size_t other = 0; other < 4; ++other) {
        const std::size_t count = other == kind ? row.names.size() : 0;
        EXPECT_EQ(seen.counts[other], count) << kKinds[other];
        EXPECT_EQ(sizes[other], count) << kKinds[other];
        // Every list goes as a valid buffer, an empty one too; a kind with nothing to read gets
        // no value buffer, the others the caller's new array itself.
        EXPECT_NE(seen.names[other], 0U) << kKinds[other];
        EXPECT_EQ(seen.values[other], count == 0 ? 0U : addresses[other]) << kKinds[other];
      }
      EXPECT_EQ(seen.nameBytes[kind], row.expected);
    }
  }
}

// The size is the larger of 16 units per entry and the sum of each present name's length plus its
// NUL. Two names of 20 characters need 42 units, more than 32; with an absent entry between them
// the allowance is 48 and wins.
TEST(PackedNameList, HasSixteenUnitsPerEntryOrWhatItsNamesNeedWhenThatIsMore) {
  const String twenty = u"ABCDEFGHIJKLMNOPQRST";
  struct Case {
    std::vector<OptString> names;
    std::size_t units;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{std::nullopt}, 16},
      {{u"ZR1234567890123"}, 16},
      // A name that fills the room left to it exactly has no room for its NUL.
      {{u"ZR12345678901234"}, 17},
      {{u"A", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"}, 33},
      {{twenty}, 21},
      {{twenty, u""}, 32},
      {{twenty, twenty}, 42},
      {{twenty, std::nullopt, twenty}, 48},
  };
  for (const auto& row : cases) {
    const device::PackedNameList list(row.names, {{"MRVDeviceRandomW", "ReadDirect"}, "names"});
    EXPECT_EQ(list.count(), row.names.size());
    EXPECT_EQ(list.size(), row.units) << row.names.size() << " entries";
    // Holds for the list with no entries too, whose size is 0: the server is to get a valid
    // pointer even then.
    EXPECT_NE(list.data(), nullptr);
  }
}

// Checks that the result code has no influence on the arrays: they take the full counts and keep
// what the server stored, for negative results as well.
TEST_F(DeviceRandomTest, ResultArraysOfTheFullCountsAreFilledInPlaceWhateverTheResult) {
  struct Case {
    ErrCheckFlag errorCheck;
    int32_t flagSent;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {ErrCheckFlag::NON_ERR, 0, 0},
      {ErrCheckFlag::SET_ERR, 1, 0},
      {ErrCheckFlag::SET_ERR, 1, static_cast<int32_t>(0x80A00105U)},
      {static_cast<ErrCheckFlag>(7), 7, -1},
  };
  // The four lists have different lengths, 2, 3, 1 and 4, so counts or buffers that changed places
  // would be noticed.
  const std::vector<OptString> bitNames = {u"M0", u"X1F"};
  const std::vector<OptString> wordNames = {u"D0", std::nullopt, u"W1"};
  const std::vector<OptString> doubleWordNames = {u"D10"};
  const std::vector<OptString> quadWordNames = {u"D20", u"D24", u"D28", std::nullopt};
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << "flag " << row.flagSent << ", result " << row.result);
    script(row.result);
    // The arrays start larger than needed, empty, of the right size and smaller than needed, so
    // each way of reaching the final size is covered.
    std::vector<uint16_t> bitValues(9, 0xEEEE);
    std::vector<uint16_t> wordValues;
    std::vector<uint32_t> doubleWordValues(1, 0xEEEE);
    std::vector<uint64_t> quadWordValues(2, 0xEEEE);
    EXPECT_EQ(
        random->ReadDirect(bitNames, wordNames, doubleWordNames, quadWordNames, row.errorCheck,
                           bitValues, wordValues, doubleWordValues, quadWordValues),
        row.result);
    EXPECT_EQ(seen.errorCheck, row.flagSent);
    EXPECT_EQ(seen.counts, (std::array<uint32_t, 4>{2, 3, 1, 4}));
    // Equal addresses show that the server wrote into the vectors the caller now holds, with no
    // copy in between.
    EXPECT_EQ(seen.values, (std::array<uint32_t, 4>{
                               asWord(bitValues.data()), asWord(wordValues.data()),
                               asWord(doubleWordValues.data()), asWord(quadWordValues.data())}));
    expectMarkers(bitValues, 2, 0);
    expectMarkers(wordValues, 3, 1);
    expectMarkers(doubleWordValues, 1, 2);
    expectMarkers(quadWordValues, 4, 3);
    // The count sent is 3 while the text holds only two names, 3 + 3 units followed by 42 zeros:
    // the absent entry shows in the count and the size, not in the text.
    EXPECT_EQ(seen.nameBytes[1], packed({u"D0", u"W1"}, 48));
  }
}

// Differs from ReadDirect with empty lists: there the unused kinds get valid name buffers, here
// they get null for names and values alike.
TEST_F(DeviceRandomTest, ReadWordDirectHandsTheOtherKindsNoBuffersAtAll) {
  struct Case {
    std::vector<OptString> names;
    std::vector<uint8_t> expected;
    ErrCheckFlag errorCheck;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {{}, {}, ErrCheckFlag::SET_ERR, 0},
      {{u"D0", std::nullopt, u"SD%\\1"}, packed({u"D0", u"SD%\\1"}, 48), ErrCheckFlag::NON_ERR, 0},
      {{u"R0"}, packed({u"R0"}, 16), ErrCheckFlag::SET_ERR, -3},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.names.size() << " names");
    script(row.result);
    std::vector<uint16_t> wordValues(7, 0xEEEE);
    EXPECT_EQ(random->ReadWordDirect(row.names, row.errorCheck, wordValues), row.result);
    const auto count = static_cast<uint32_t>(row.names.size());
    EXPECT_EQ(seen.counts, (std::array<uint32_t, 4>{0, count, 0, 0}));
    EXPECT_EQ(seen.names[0], 0U);
    // The word list itself goes as a valid buffer even in the row with no names, whose value
    // buffer is null.
    EXPECT_NE(seen.names[1], 0U);
    EXPECT_EQ(seen.names[2], 0U);
    EXPECT_EQ(seen.names[3], 0U);
    EXPECT_EQ(seen.nameBytes[1], row.expected);
    EXPECT_EQ(seen.errorCheck, static_cast<int32_t>(row.errorCheck));
    EXPECT_EQ(seen.values,
              (std::array<uint32_t, 4>{0, count == 0 ? 0U : asWord(wordValues.data()), 0, 0}));
    expectMarkers(wordValues, count, 1);
  }
}

TEST_F(DeviceRandomTest, OneArrayForBitAndWordValuesIsRefusedBeforeTheServer) {
  // Both kinds have 16-bit values, so one vector could be handed in for both; the server would
  // then write the bit values into an array sized for the words.
  const std::vector<OptString> bitNames = {u"M0", u"M1", u"M2", u"M3", u"M4"};
  const std::vector<OptString> wordNames = {u"D0"};
  // Two elements match neither the 5 bit names nor the 1 word name, so a resize for either kind
  // before the refusal would be seen.
  std::vector<uint16_t> shared(2, 9);
  std::vector<uint32_t> doubleWordValues(1, 9);
  std::vector<uint64_t> quadWordValues(1, 9);
  EXPECT_THROW(random->ReadDirect(bitNames, wordNames, {}, {}, ErrCheckFlag::NON_ERR, shared,
                                  shared, doubleWordValues, quadWordValues),
               std::invalid_argument);
  EXPECT_EQ(shared, (std::vector<uint16_t>{9, 9}));
  // The arrays that are not shared must be untouched too, so the refusal has to come before any
  // array is replaced.
  EXPECT_EQ(doubleWordValues, std::vector<uint32_t>{9});
  EXPECT_EQ(quadWordValues, std::vector<uint64_t>{9});
  EXPECT_EQ(server->callsTo(ESDeviceRandomW::ReadDirect), 0U);
}

// The arrays hold fives, so even one that was replaced at its old size, with zeros, would fail the
// comparison.
TEST_F(DeviceRandomTest, ReleasedObjectReachesNoServerAndLeavesTheArrays) {
  random->Dispose();
  const std::vector<OptString> names = {u"D0"};
  std::vector<uint16_t> bitValues(1, 5);
  std::vector<uint16_t> wordValues(2, 5);
  std::vector<uint32_t> doubleWordValues(3, 5);
  std::vector<uint64_t> quadWordValues(4, 5);
  EXPECT_THROW(random->ReadDirect(names, names, names, names, ErrCheckFlag::NON_ERR, bitValues,
                                  wordValues, doubleWordValues, quadWordValues),
               ObjectReleasedError);
  EXPECT_THROW(random->ReadWordDirect(names, ErrCheckFlag::NON_ERR, wordValues),
               ObjectReleasedError);
  EXPECT_EQ(bitValues, std::vector<uint16_t>(1, 5));
  EXPECT_EQ(wordValues, std::vector<uint16_t>(2, 5));
  EXPECT_EQ(doubleWordValues, std::vector<uint32_t>(3, 5));
  EXPECT_EQ(quadWordValues, std::vector<uint64_t>(4, 5));
  EXPECT_EQ(server->callsTo(ESDeviceRandomW::ReadDirect), 0U);
  // One release, made by Dispose; the two refused calls add none.
  EXPECT_EQ(server->releases(), 1U);
}

TEST_F(DeviceRandomTest, RunningOutOfMemoryLeavesEveryResultArrayAsItWas) {
  const std::vector<OptString> names = {u"D0", u"D1"};
  // Allocations 1 to 4 are the packed name lists, 5 to 8 the four new result arrays.
  for (unsigned failing : {1U, 4U, 5U, 8U}) {
    std::vector<uint16_t> bitValues(1, 5);
    std::vector<uint16_t> wordValues(2, 5);
    std::vector<uint32_t> doubleWordValues(3, 5);
    std::vector<uint64_t> quadWordValues(4, 5);
    // Set up after the vectors above, so that their own allocations do not shift the count.
    seams::ScopedAllocationFailure failure(failing);
    EXPECT_THROW(random->ReadDirect(names, names, names, names, ErrCheckFlag::NON_ERR, bitValues,
                                    wordValues, doubleWordValues, quadWordValues),
                 std::bad_alloc)
        << failing;
    EXPECT_EQ(bitValues, std::vector<uint16_t>(1, 5)) << failing;
    EXPECT_EQ(wordValues, std::vector<uint16_t>(2, 5)) << failing;
    EXPECT_EQ(doubleWordValues, std::vector<uint32_t>(3, 5)) << failing;
    EXPECT_EQ(quadWordValues, std::vector<uint64_t>(4, 5)) << failing;
  }
  EXPECT_EQ(server->callsTo(ESDeviceRandomW::ReadDirect), 0U);
}

}  // namespace
}  // namespace Morvane
