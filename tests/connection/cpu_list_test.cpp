// The Ethernet CPU search and the CPU list fetch of both communication classes: records built
// byte by byte here, decoded by the library; count limits, failed fetches, unwritten records.
#include <array>
#include <cstring>
#include <limits>
#include <list>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection/cpu_list.h"
#include "connection/kinds.h"
#include "fake/shift_jis.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane::connection_tests {
namespace {

// One CPU as a test server writes it; texts are plain ASCII.
struct CpuBytes {
  // Every member defaults to zero or nothing, so a plain CpuBytes{} also describes a record that
  // the server left unwritten.
  std::array<uint8_t, 4> ip{};
  std::array<uint8_t, 4> mask{};
  std::array<uint8_t, 6> mac{};
  std::string name;
  // Absent and empty differ for the Unicode record: an absent text leaves its address 0 and
  // decodes to nullopt, while an empty one has an address that points at a NUL. In the ANSI record
  // both decode to an empty text.
  std::optional<std::string> label;
  std::optional<std::string> comment;
};

// Needed where a test calls cpuListBufferSize directly. Calls through the wrapper are checked
// against the kind's own class name instead.
constexpr foundation::Operation kOperation{"MRVCommunication", "GetCpuListOnEther"};

// Widens char by char, which is right for ASCII alone. Tests with other characters write their
// bytes or units by hand.
String utf16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Both layouts begin with the same 14 bytes, 4 + 4 + 6, which is why the name starts at offset 14
// in each.
void writeAddresses(uint8_t* record, const CpuBytes& cpu) {
  std::memcpy(record, cpu.ip.data(), 4);
  std::memcpy(record + 4, cpu.mask.data(), 4);
  std::memcpy(record + 8, cpu.mac.data(), 6);
}

// ANSI text written into a field, cut at the field's end (then without a NUL).
void writeAnsiField(uint8_t* field, std::size_t width, const std::string& text) {
  // Writes no terminator. A shorter text is ended by the zeros already in the buffer; a 23-byte
  // name in the 17-byte field leaves 17 bytes and no NUL, so the decoder has to stop at the
  // field's width.
  std::copy_n(text.data(), std::min(width, text.size()), field);
}

struct AnsiList : AnsiKind {
  using Layout = connection::AnsiCpuList;
  // 14 address bytes + 17 + 11 + 65. The sizes are spelled out here rather than taken from Layout,
  // so that a changed library layout fails the tests instead of changing them too.
  static constexpr std::size_t recordSize = 107;
  // 40,139,881 * 107 = 4,294,967,267, which is 28 below 0xFFFFFFFF; one more record would pass it.
  static constexpr uint32_t countLimit = 40'139'881;
  static constexpr std::size_t nameUnits = 17;

  // _STCPULIST: name at 14 (17 bytes), label at 31 (11), comment at 42 (65).
  static void write(uint8_t* record, const CpuBytes& cpu, std::list<std::u16string>& /*texts*/) {
    writeAddresses(record, cpu);
    writeAnsiField(record + 14, 17, cpu.name);
    if (cpu.label) writeAnsiField(record + 31, 11, *cpu.label);
    if (cpu.comment) writeAnsiField(record + 42, 65, *cpu.comment);
  }
  // The ANSI record always holds texts: nothing written is an empty text.
  static OptString decoded(const std::optional<std::string>& text) {
    // A text left out of CpuBytes is expected as an empty one, because zero bytes in the field
    // cannot be told from an empty text.
    return utf16(text.value_or(""));
  }
};

struct UnicodeList : UnicodeKind {
  using Layout = connection::UnicodeCpuList;
  // 14 address bytes + 70 for the name + 4 for the label address + 2 unread + 4 for the comment
  // address. Both addresses are four bytes wide, so the record ends at 94.
  static constexpr std::size_t recordSize = 94;
  // 45,691,141 * 94 = 4,294,967,254, 41 below 0xFFFFFFFF, so another record does not fit.
  static constexpr uint32_t countLimit = 45'691'141;
  static constexpr std::size_t nameUnits = 35;

  // _STWCPULIST: name at 14 (70 bytes), label address at 84, comment address at 90. The texts
  // pointed to live in `texts`, as the server's own texts live in the server.
  static void write(uint8_t* record, const CpuBytes& cpu, std::list<std::u16string>& texts) {
    writeAddresses(record, cpu);
    for (std::size_t i = 0; i < std::min<std::size_t>(35, cpu.name.size()); ++i) {
      // Writes the low byte of each little-endian unit; the high byte at 15 + 2 * i keeps the zero
      // of the buffer, which is enough for ASCII.
      record[14 + 2 * i] = static_cast<uint8_t>(cpu.name[i]);
    }
    const auto pointTo = [&](std::size_t offset, const std::optional<std::string>& text) {
      if (!text) return;
      // The record keeps the bare address, so the string must not move. A std::list leaves its
      // elements in place as it grows; a vector could relocate them, and a short string holds its
      // characters inside itself.
      const char16_t* address = texts.emplace_back(utf16(*text)).c_str();
      fake::putAddressAt(record, offset, address);
    };
    pointTo(84, cpu.label);
    // Nonzero on purpose for the check: a decoder that took the comment address from 88, the next
    // multiple of four after the label, would pick up these bytes and not the address at 90.
    record[88] = 0xA5;  // the two bytes the library does not read
    record[89] = 0x5A;
    pointTo(90, cpu.comment);
  }
  static OptString decoded(const std::optional<std::string>& text) {
    return text ? OptString(utf16(*text)) : std::nullopt;
  }
};

using BothLists = ::testing::Types<AnsiList, UnicodeList>;

// Runs the shared cases once for each layout. Members of the base need this-> in the tests,
// because the base depends on the template parameter.
template <class List>
class CpuList : public CommunicationTest<List> {
 protected:
  // Scripts the fetch: checks that the buffer arrives zeroed, writes `cpus` into its first
  // records and answers `result`.
  void serve(const std::vector<CpuBytes>& cpus, int32_t result = 0) {
    // The handler runs later, inside the wrapper's call, so it holds its own copy of the records:
    // callers pass temporaries to serve. It reaches texts through this.
    this->server.on(List::Interface::GetCpuListOnEther,
                    [this, cpus, result](int32_t count, uint8_t* buffer) {
                      EXPECT_NE(buffer, nullptr);
                      const auto size = static_cast<std::size_t>(count) * List::recordSize;
                      // Looked at before the first write. Unwritten records and unset fields are
                      // expected to decode from zeros, so leftover bytes in the buffer would turn
                      // into false CPUs or wild text addresses.
                      const auto seen = fake::bytesAt(buffer, size);
                      EXPECT_EQ(seen, std::vector<uint8_t>(size, 0)) << "buffer not zeroed";
                      // Stops at the shorter of the two: with one CPU and a count of 3, records 1
                      // and 2 stay zero, and more CPUs than the count would not write past the
                      // buffer.
                      for (std::size_t i = 0; i < cpus.size() && i < std::size_t(count); ++i) {
                        List::write(buffer + i * List::recordSize, cpus[i], texts);
                      }
                      return result;
                    });
  }

  // The last four checks concern members for which the record has no bytes: the connect type is
  // expected as Ether even for an unwritten record, and the others keep their defaults.
  void expectDecoded(const CPUINFO& got, const CpuBytes& cpu, SeriesType series) {
    EXPECT_EQ(got.IpAddress, cpu.ip);
    EXPECT_EQ(got.SubNetMask, cpu.mask);
    EXPECT_EQ(got.MacAddress, cpu.mac);
    // substr gives the whole name when it is shorter than the field, so the same check serves cut
    // and uncut names.
    EXPECT_EQ(got.CpuName(), utf16(cpu.name.substr(0, List::nameUnits)));
    EXPECT_EQ(got.SeriesType, series);
    EXPECT_EQ(got.Label, List::decoded(cpu.label));
    EXPECT_EQ(got.Comment, List::decoded(cpu.comment));
    EXPECT_EQ(got.ConnectType, ConnectType::Ether);
    EXPECT_EQ(got.CpuType, 0);
    EXPECT_TRUE(got.ProductNum.empty());
    EXPECT_TRUE(got.UnitList.empty());
  }

  // A list the caller had before the call; a fetch that fails to start must leave it alone.
  static std::vector<CPUINFO> callersList() {
    // Two entries with a name on the second: clearing, resizing or overwriting the list would each
    // show in the size or in that name.
    std::vector<CPUINFO> list(2);
    list[1].CpuName(u"R00CPU");
    return list;
  }

  // A member of the fixture, so the addresses stored in the Unicode records still point at live
  // strings after the handler has returned and the library decodes them.
  std::list<std::u16string> texts;
};
TYPED_TEST_SUITE(CpuList, BothLists);

// The rows vary the first letter of the name (R, Q, L, lower-case r, none) together with absent,
// empty and filled texts. Bytes such as 0, 1 and 255 in the addresses would show a signed or
// text-like reading.
TYPED_TEST(CpuList, DecodesEveryRecordInOrderWithTheSeriesFromTheName) {
  struct Case {
    CpuBytes cpu{};
    SeriesType series{};
  };
  const std::vector<Case> cases = {
      {{{192, 168, 3, 39},
        {255, 255, 255, 0},
        {0x00, 0x26, 0x92, 0xAB, 0xCD, 0xEF},
        "R04ENCPU",
        "LINE-1",
        "press shop"},
       SeriesType::IQR},
      {{{10, 0, 0, 2}, {255, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, "Q03UDVCPU", "", std::nullopt},
       SeriesType::Q},
      {{{172, 16, 0, 255},
        {255, 255, 0, 0},
        {0xFF, 0, 0xFF, 0, 0xFF, 0},
        "L02SCPU",
        std::nullopt,
        "c"},
       SeriesType::L},
      {{{1, 1, 1, 1}, {}, {}, "r08cpu", "x", "y"}, SeriesType::NON},
      {{{2, 2, 2, 2}, {}, {}, "", "no name", ""}, SeriesType::NON},
  };
  std::vector<CpuBytes> cpus;
  cpus.reserve(cases.size());
  for (const Case& c : cases) cpus.push_back(c.cpu);
  this->serve(cpus);
  auto list = this->callersList();

  const auto count = static_cast<int32_t>(cases.size());
  ASSERT_EQ(this->wrapper->GetCpuListOnEther(count, list), 0);
  // Five, not seven: the caller's two earlier entries are replaced, not added to.
  ASSERT_EQ(list.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    this->expectDecoded(list[i], cases[i].cpu, cases[i].series);
  }
  const auto calls = this->server.callsOf(TypeParam::Interface::GetCpuListOnEther);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].arguments[0], static_cast<uint32_t>(count));
}

TYPED_TEST(CpuList, NameThatFillsItsFieldIsCutAtTheFieldEnd) {
  // Six units longer than the field: 23 for the ANSI width of 17 and 41 for the Unicode width of
  // 35. The field is then full without a NUL, and what follows it is the label or its address,
  // which must not leak into the name.
  const std::string longName = "Q" + std::string(TypeParam::nameUnits + 5, '7');
  const CpuBytes cpu{{192, 168, 0, 1}, {}, {}, longName, "label", "comment"};
  this->serve({cpu});
  std::vector<CPUINFO> list;
  ASSERT_EQ(this->wrapper->GetCpuListOnEther(1, list), 0);
  ASSERT_EQ(list.size(), 1U);
  this->expectDecoded(list[0], cpu, SeriesType::Q);
  EXPECT_EQ(list[0].CpuName().size(), TypeParam::nameUnits);
}

TYPED_TEST(CpuList, FailedFetchStillGivesCountRecordsAndUnwrittenOnesDecodeEmpty) {
  const CpuBytes written{
      {192, 168, 3, 40}, {255, 255, 255, 0}, {9, 8, 7, 6, 5, 4}, "R08CPU", "A", "B"};
  // Above the int32_t maximum, so the cast gives a negative result. The wrapper hands it back as
  // it is and does not raise.
  const auto failure = static_cast<int32_t>(0x80A00101U);
  this->serve({written}, failure);
  auto list = this->callersList();

  EXPECT_EQ(this->wrapper->GetCpuListOnEther(3, list), failure);
  ASSERT_EQ(list.size(), 3U);
  this->expectDecoded(list[0], written, SeriesType::IQR);
  for (std::size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE("unwritten record " + std::to_string(i));
    // CpuBytes{} expects an empty name, series NON and, by layout, empty ANSI texts or absent
    // Unicode ones.
    this->expectDecoded(list[i], CpuBytes{}, SeriesType::NON);
  }
}

TYPED_TEST(CpuList, CountZeroLendsAValidEmptyBufferAndGivesAnEmptyList) {
  // A nonzero answer proves that the result comes from the server even though there is nothing to
  // fetch.
  this->serve({}, 17);
  auto list = this->callersList();
  EXPECT_EQ(this->wrapper->GetCpuListOnEther(0, list), 17);
  EXPECT_TRUE(list.empty());
  const auto calls = this->server.callsOf(TypeParam::Interface::GetCpuListOnEther);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].arguments[0], 0U);
  // The second argument is the buffer's address. It must not be null even when the buffer has no
  // records.
  EXPECT_NE(calls[0].arguments[1], 0U);
}

TYPED_TEST(CpuList, CountsWhoseBufferWouldNotFitRaiseBadAllocWithoutCallingTheServer) {
  this->serve({});
  const auto limit = static_cast<int32_t>(TypeParam::countLimit);
  // One past the limit, the largest count, and two negative ones. Negative counts end in the same
  // error as counts that are too large, and the message shows them signed, such as -1.
  for (int32_t count :
       {limit + 1, std::numeric_limits<int32_t>::max(), -1, std::numeric_limits<int32_t>::min()}) {
    auto list = this->callersList();
    EXPECT_THROW_MSG(this->wrapper->GetCpuListOnEther(count, list), std::bad_alloc,
                     std::string(TypeParam::className) + "::GetCpuListOnEther: cpuListCount " +
                         std::to_string(count) + " cannot be allocated (a buffer holds at most " +
                         std::to_string(limit) + " records)");
    // The list is rebuilt for each count, so every round checks on its own that a refused call
    // left it alone.
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[1].CpuName(), u"R00CPU");
  }
  EXPECT_EQ(this->server.callsTo(TypeParam::Interface::GetCpuListOnEther), 0U);
}

TYPED_TEST(CpuList, TheLimitIsTheLargestCountWhoseBufferFitsInThirtyTwoBits) {
  using Layout = typename TypeParam::Layout;
  // Compares the library's constants with the literals of this test; the products below then show
  // that the literals themselves are right.
  EXPECT_EQ(Layout::recordSize, TypeParam::recordSize);
  EXPECT_EQ(Layout::countLimit, TypeParam::countLimit);
  const auto limit = static_cast<int32_t>(TypeParam::countLimit);
  const std::size_t size =
      connection::cpuListBufferSize(limit, Layout::recordSize, Layout::countLimit, kOperation);
  EXPECT_EQ(size, std::size_t{TypeParam::countLimit} * TypeParam::recordSize);
  EXPECT_LE(uint64_t{TypeParam::countLimit} * TypeParam::recordSize, 0xFFFFFFFFULL);
  // Multiplied in 64 bits, because this product passes 32: 40,139,882 * 107 = 4,294,967,374, which
  // would wrap to 78 and make the comparison meaningless.
  EXPECT_GT((uint64_t{TypeParam::countLimit} + 1) * TypeParam::recordSize, 0xFFFFFFFFULL);
  EXPECT_THROW(
      connection::cpuListBufferSize(limit + 1, Layout::recordSize, Layout::countLimit, kOperation),
      AllocationError);
  EXPECT_EQ(connection::cpuListBufferSize(0, Layout::recordSize, Layout::countLimit, kOperation),
            0U);
}

// The count is in and out for the server, and the wrapper adds nothing of its own: it neither
// clears the variable first nor changes it afterwards.
TYPED_TEST(CpuList, SearchLendsTheCallersCountAndNeverWritesItItself) {
  struct Case {
    std::optional<int32_t> serverWrites{};
    int32_t before{};
    int32_t after{};
  };
  // Where the server writes nothing, the earlier value must survive, even -9. The row that turns
  // -1 into 0 shows that a written zero counts as a result.
  const std::vector<Case> cases = {
      {7, 0, 7}, {std::nullopt, 42, 42}, {0, -1, 0}, {std::nullopt, -9, -9}};
  for (const Case& c : cases) {
    int32_t count = c.before;
    // Scripted anew in each round, since the handler refers to count and c, which end with the
    // round.
    this->server.on(TypeParam::Interface::SearchCpuListOnEther,
                    [&](int32_t timeOut, int32_t* lent) {
                      EXPECT_EQ(timeOut, -250);
                      // Compares addresses, not values: the server must get the caller's own
                      // variable, so a temporary copy inside the wrapper would fail here.
                      EXPECT_EQ(lent, &count);
                      EXPECT_EQ(*lent, c.before);
                      if (c.serverWrites) *lent = *c.serverWrites;
                      return 0x0100;
                    });
    EXPECT_EQ(this->wrapper->SearchCpuListOnEther(-250, count), 0x0100);
    EXPECT_EQ(count, c.after);
  }
  EXPECT_EQ(this->server.callsTo(TypeParam::Interface::SearchCpuListOnEther), cases.size());
}

// Follows a CPU through the whole chain: the fetch decodes it and takes the series from its name,
// ECMOPEN picks parameters from series and connect type, and Open writes them into the record.
TYPED_TEST(CpuList, FoundCpusOpenOverEthernetAndUsbWithTheParametersOfTheirSeries) {
  this->serve({{{192, 168, 3, 39}, {}, {}, "R04ENCPU", "", ""},
               {{10, 0, 0, 2}, {}, {}, "Q03UDVCPU", "", ""},
               {{172, 16, 5, 1}, {}, {}, "L02SCPU", "", ""}});
  std::vector<CPUINFO> found;
  ASSERT_EQ(this->wrapper->GetCpuListOnEther(3, found), 0);
  ASSERT_EQ(found.size(), 3U);
  std::vector<std::vector<uint8_t>> records;
  std::vector<std::vector<uint8_t>> hostTexts;
  this->server.on(TypeParam::Interface::Open, [&](const uint8_t* bytes) {
    records.push_back(fake::bytesAt(bytes, 128));
    // Follows the address at offset 64 while the call still runs, when the wrapper's text is sure
    // to exist. An entry is added for each call, so back() belongs to the latest Open.
    hostTexts.push_back(TypeParam::textBytesAt(fake::pointerAt<const void*>(records.back(), 64)));
    return 0;
  });

  struct Case {
    std::size_t cpu;
    ConnectType connect;
    uint32_t cpuType, unitType, protocol, port, destinationPort;
    const char* host;  // null: no host text, offset 64 holds 0
  };
  // For example, R04ENCPU is series IQR: CPU type 4097, and unit type 4098 (RETHER) over Ethernet
  // or 4100 (RUSB) over USB. Over USB the protocol becomes 13, the port 1 and the destination port
  // 0.
  const std::vector<Case> cases = {
      {0, ConnectType::Ether, 4097, 4098, 5, 0, 5007, "192.168.3.39"},
      {1, ConnectType::Ether, 34, 44, 5, 0, 5007, "10.0.0.2"},
      {2, ConnectType::Ether, 161, 82, 5, 0, 5007, "172.16.5.1"},
      {0, ConnectType::Usb, 4097, 4100, 13, 1, 0, nullptr},
      {1, ConnectType::Usb, 34, 22, 13, 1, 0, nullptr},
      {2, ConnectType::Usb, 161, 81, 13, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    // A copy, because the fetched entries say Ether and the USB rows change that; the list stays
    // as it was fetched for the rows that follow.
    CPUINFO cpu = found[c.cpu];
    cpu.ConnectType = c.connect;
    ASSERT_EQ(this->wrapper->Open(ECMOPEN(cpu)), 0);
    const auto& record = records.back();
    SCOPED_TRACE("CPU " + std::to_string(c.cpu) + " by " + (c.host ? "Ethernet" : "USB"));
    EXPECT_EQ(fake::u32At(record, 24), c.cpuType);
    EXPECT_EQ(fake::u32At(record, 28), c.unitType);
    EXPECT_EQ(fake::u32At(record, 36), c.protocol);
    EXPECT_EQ(fake::u32At(record, 40), c.port);
    EXPECT_EQ(fake::u32At(record, 96), c.destinationPort);
    if (c.host) {
      EXPECT_EQ(hostTexts.back(), TypeParam::expectedText(c.host));
    } else {
      EXPECT_EQ(fake::u32At(record, 64), 0U);
    }
  }
}

class AnsiCpuList : public CpuList<AnsiList> {};

TEST_F(AnsiCpuList, LabelAndCommentThatFillTheirFieldsAreCutAtTheFieldEnd) {
  // The comment is the record's last field: the next record's bytes follow it.
  const CpuBytes full{{1, 2, 3, 4}, {}, {}, "R16CPU", std::string(20, 'L'), std::string(80, 'C')};
  // The address bytes spell ABCD, so a comment read past its 65 bytes would end in visible
  // letters.
  const CpuBytes next{{0x41, 0x42, 0x43, 0x44}, {}, {}, "Q", "n", "n"};
  serve({full, next});
  std::vector<CPUINFO> list;
  ASSERT_EQ(wrapper->GetCpuListOnEther(2, list), 0);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].Label, utf16(std::string(11, 'L')));
  EXPECT_EQ(list[0].Comment, utf16(std::string(65, 'C')));
  EXPECT_EQ(list[1].CpuName(), u"Q");
}

TEST_F(AnsiCpuList, TextTheCodePageRefusesRaisesAndLeavesTheCallersListAlone) {
  serve({CpuBytes{{1, 2, 3, 4}, {}, {}, "R04CPU", "a", "b"}});
  auto list = callersList();
  // Set up once the fetch is scripted and the list is built. The server is still called once, so
  // the refusal arises while decoding, and the caller's list may be replaced only after that has
  // succeeded.
  seams::ScopedCodePageRefusal refusal;
  EXPECT_THROW(wrapper->GetCpuListOnEther(2, list), std::invalid_argument);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[1].CpuName(), u"R00CPU");
  EXPECT_EQ(server.callsTo(AnsiList::Interface::GetCpuListOnEther), 1U);
}

TEST_F(AnsiCpuList, TextsBeyondAsciiComeThroughTheCodePage) {
  server.on(AnsiList::Interface::GetCpuListOnEther, [](int32_t, uint8_t* record) {
    // These bytes map as in code page 1252: 0x80 is the euro sign U+20AC. Copying bytes straight
    // into units would give U+0080 here, and sign extension would turn the 0xFF below into U+FFFF.
    const uint8_t name[] = {'Q', 0x80, 0xE9};
    std::memcpy(record + 14, name, sizeof name);
    record[31] = 0x9F;  // label
    record[42] = 0xFF;  // comment
    return 0;
  });
  std::vector<CPUINFO> list;
  ASSERT_EQ(wrapper->GetCpuListOnEther(1, list), 0);
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].CpuName(), u"Q\u20AC\u00E9");
  EXPECT_EQ(list[0].SeriesType, SeriesType::Q);
  EXPECT_EQ(list[0].Label, OptString(u"\u0178"));
  EXPECT_EQ(list[0].Comment, OptString(u"\u00FF"));
}

TEST_F(AnsiCpuList, ShiftJisTextsCutAtTheirFieldEndLoseOnlyACharacterTheCutLeftIncomplete) {
  const fake::ScopedThreadCodePage codePage(932);
  // The same cases at the three field widths. The loops use one index for all three lists, so
  // these must agree in length and in order.
  const auto names = fake::shiftJisFieldCases(17);
  const auto labels = fake::shiftJisFieldCases(11);
  const auto comments = fake::shiftJisFieldCases(65);
  // One record per case. Each record starts with a trail byte, the one that the previous
  // record's comment would need to complete a character cut at its end.
  std::vector<CpuBytes> cpus;
  for (std::size_t i = 0; i < names.size(); ++i) {
    cpus.push_back(
        {{0x7B, 0, 0, 1}, {}, {}, names[i].written, labels[i].written, comments[i].written});
  }
  serve(cpus);
  std::vector<CPUINFO> list;
  ASSERT_EQ(wrapper->GetCpuListOnEther(static_cast<int32_t>(cpus.size()), list), 0);
  ASSERT_EQ(list.size(), cpus.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].what);
    EXPECT_EQ(list[i].CpuName(), names[i].expected);
    EXPECT_EQ(list[i].Label, OptString(labels[i].expected));
    EXPECT_EQ(list[i].Comment, OptString(comments[i].expected));
  }
}

class UnicodeCpuList : public CpuList<UnicodeList> {};

TEST_F(UnicodeCpuList, NameCutInsideASurrogatePairLosesItsHighSurrogate) {
  // When the 35th unit is a high surrogate, its partner lies beyond the field. Half a pair is no
  // character, so the expected name drops that unit too.
  const auto cases = fake::surrogateFieldCases(35);
  server.on(UnicodeList::Interface::GetCpuListOnEther, [&cases](int32_t, uint8_t* records) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // Works in bytes: record i starts at 94 * i and its name 14 bytes later, low byte of each
      // unit first.
      uint8_t* name = records + 94 * i + 14;
      for (std::size_t unit = 0; unit < cases[i].written.size(); ++unit) {
        name[2 * unit] = static_cast<uint8_t>(cases[i].written[unit] & 0xFF);
        name[2 * unit + 1] = static_cast<uint8_t>(cases[i].written[unit] >> 8);
      }
    }
    return 0;
  });
  std::vector<CPUINFO> list;
  ASSERT_EQ(wrapper->GetCpuListOnEther(static_cast<int32_t>(cases.size()), list), 0);
  ASSERT_EQ(list.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(list[i].CpuName(), cases[i].expected) << cases[i].what;
  }
}

TEST_F(UnicodeCpuList, TextsBeyondAsciiComeUnitForUnit) {
  // Three units, as U+1F600 takes a surrogate pair. The string is a local of the test, so the
  // address put into the record outlives the call.
  const std::u16string label = u"\u4E2D\U0001F600";
  server.on(UnicodeList::Interface::GetCpuListOnEther, [&label](int32_t, uint8_t* record) {
    const std::u16string name = u"R\u4E2D";
    for (std::size_t i = 0; i < name.size(); ++i) {
      // U+4E2D at index 1 becomes 0x2D at offset 16 and 0x4E at 17.
      record[14 + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
      record[15 + 2 * i] = static_cast<uint8_t>(name[i] >> 8);
    }
    fake::putAddressAt(record, 84, label.c_str());
    return 0;
  });
  std::vector<CPUINFO> list;
  ASSERT_EQ(wrapper->GetCpuListOnEther(1, list), 0);
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].CpuName(), u"R\u4E2D");
  EXPECT_EQ(list[0].SeriesType, SeriesType::IQR);
  EXPECT_EQ(list[0].Label, OptString(label));
  // Nothing was written at offset 90, so the address is 0 and the comment is absent, not empty.
  EXPECT_EQ(list[0].Comment, std::nullopt);
}

TYPED_TEST(CpuList, BufferThatCannotBeMadeReachesNoServerAndLeavesTheList) {
  auto list = this->callersList();
  // Set up after the list is built, because building the list allocates memory as well and would
  // otherwise meet the failure first.
  seams::ScopedAllocationFailure failure(1);
  EXPECT_THROW(this->wrapper->GetCpuListOnEther(2, list), std::bad_alloc);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[1].CpuName(), u"R00CPU");
  EXPECT_EQ(this->server.callsTo(TypeParam::Interface::GetCpuListOnEther), 0U);
}

}  // namespace
}  // namespace Morvane::connection_tests
