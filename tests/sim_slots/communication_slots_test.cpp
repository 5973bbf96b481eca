// ESCommunication and ESCommunicationW through their slots: Open's record, Close, and the CPU
// search with lent record buffers smaller, equal and larger than the answer, and none.
#include "fake/shift_jis.h"
#include "sim_slots/slot_client.h"

namespace Morvane::slots {
namespace {

// What differs between the two classes: the host text's units and the CPU list record.
struct AnsiCommunication {
  using Interface = ESCommunication;
  static constexpr std::size_t kListRecord = 107;
  static const char* host(const std::string& text, std::u16string& /*unused*/) {
    return text.c_str();
  }
};
struct UnicodeCommunication {
  using Interface = ESCommunicationW;
  static constexpr std::size_t kListRecord = 94;
  static const char16_t* host(const std::string& text, std::u16string& wide) {
    wide.assign(text.begin(), text.end());
    return wide.c_str();
  }
};

template <class Kind>
class CommunicationSlots : public SlotTest {
 protected:
  using Interface = typename Kind::Interface;

  int32_t open(Held<Interface>& communication, const std::string& host, uint32_t protocol,
               uint32_t cpuType = 0, uint32_t size = 128) {
    std::u16string wide;
    auto record = openRecord(Kind::host(host, wide), protocol, cpuType, size);
    return communication.call(Interface::Open, record.data());
  }
};

using Kinds = ::testing::Types<AnsiCommunication, UnicodeCommunication>;
TYPED_TEST_SUITE(CommunicationSlots, Kinds);

TYPED_TEST(CommunicationSlots, OpenTakesOnlyARecordOfItsSizeAndAKnownCpu) {
  using Tested = typename TypeParam::Interface;
  struct Case {
    const char* what;
    std::string host;
    uint32_t protocol;
    uint32_t cpuType;
    uint32_t size;
    int32_t expected;
  };
  const Case cases[] = {
      {"TCP/IP to the IQR CPU", "192.168.3.39", kTcp, 0, 128, 0},
      {"UDP/IP, the CPU's own code", "192.168.3.39", kUdp, 4097, 128, 0},
      {"USB reaches the USB CPU", "", kUsb, 0, 128, 0},
      {"a size field one short", "192.168.3.39", kTcp, 0, 127, result::invalidArgument},
      {"a size field one over", "192.168.3.39", kTcp, 0, 129, result::invalidArgument},
      {"no CPU at the host", "192.168.3.99", kTcp, 0, 128, result::noCpuAtHost},
      {"a host with a tail", "192.168.3.39 ", kTcp, 0, 128, result::noCpuAtHost},
      {"another protocol", "192.168.3.39", 7, 0, 128, result::unsupportedProtocol},
      {"another series' code", "192.168.3.39", kTcp, 34, 128, result::cpuTypeMismatch},
  };
  for (const auto& c : cases) {
    Held<Tested> communication;
    EXPECT_EQ(this->open(communication, c.host, c.protocol, c.cpuType, c.size), c.expected)
        << c.what;
    EXPECT_EQ(communication.call(Tested::Close), c.expected == 0 ? 0 : result::notOpen) << c.what;
  }
  Held<Tested> communication;
  EXPECT_EQ(communication.call(Tested::Open, nullptr), result::invalidArgument);
  EXPECT_EQ(this->open(communication, "192.168.3.40", kTcp), 0);
  EXPECT_EQ(this->open(communication, "192.168.3.39", kTcp), result::alreadyOpen);
  EXPECT_EQ(communication.call(Tested::Close), 0);
  EXPECT_EQ(communication.call(Tested::Close), result::notOpen);
}

TYPED_TEST(CommunicationSlots, TheSearchCountsTheCpusOnTheEthernetAndNeedsItsCount) {
  using Tested = typename TypeParam::Interface;
  Held<Tested> communication;
  int32_t found = -7;
  EXPECT_EQ(communication.call(Tested::SearchCpuListOnEther, 1000, &found), 0);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(communication.call(Tested::SearchCpuListOnEther, 1000, nullptr),
            result::invalidArgument);
}

// The fetch fills min(count, found) records, and never a byte of the records after them.
TYPED_TEST(CommunicationSlots, TheFetchFillsAtMostCountRecordsAndNothingAfterThem) {
  using Tested = typename TypeParam::Interface;
  constexpr std::size_t kRecord = TypeParam::kListRecord;
  constexpr uint8_t kLent = 0xCC;
  struct Case {
    int32_t count;
    std::size_t lent;  // records lent
    int32_t expected;
    std::size_t filled;
  };
  const Case cases[] = {
      {0, 1, 0, 0}, {1, 1, 0, 1}, {2, 2, 0, 2},
      {3, 3, 0, 3}, {5, 5, 0, 3}, {-1, 1, result::invalidArgument, 0},
  };
  for (const auto& c : cases) {
    Held<Tested> communication;
    Record records(kRecord * c.lent, kLent);
    EXPECT_EQ(communication.call(Tested::GetCpuListOnEther, c.count, records.data()), c.expected)
        << c.count;
    for (std::size_t i = 0; i < c.lent; ++i) {
      const bool filled = i < c.filled;
      const std::string record = records.bytes(kRecord * i, kRecord);
      EXPECT_EQ(record == std::string(kRecord, static_cast<char>(kLent)), !filled)
          << "count " << c.count << ", record " << i;
    }
    if (c.filled > 0) {
      EXPECT_EQ(records.bytes(0, 4), std::string("\xC0\xA8\x03\x27", 4)) << "address at 0";
      EXPECT_EQ(records.bytes(4, 4), std::string("\xFF\xFF\xFF\x00", 4)) << "mask at 4";
      EXPECT_EQ(records.bytes(8, 6), std::string("\x02\0\0\0\0\x01", 6)) << "MAC at 8";
    }
  }
  Held<Tested> communication;
  EXPECT_EQ(communication.call(Tested::GetCpuListOnEther, 0, nullptr), 0);
  EXPECT_EQ(communication.call(Tested::GetCpuListOnEther, 1, nullptr), result::invalidArgument);
}

// A plant whose texts fill the list's fields exactly, and one whose texts are too long for the
// ANSI fields in code page 932.
sim::PlantDescription fullFields() {
  auto description = sim::Plant::defaultDescription();
  description.cpus[0].model = "R16SIMCPU-ABCDEF";            // 16 of the 17 bytes
  description.cpus[0].label = "LABEL-0123";                  // 10 of 11
  description.cpus[0].comment = std::string(63, 'c') + "C";  // 64 of 65
  // 6 characters, 11 bytes in code page 932: the ANSI label keeps the first 5 (9 bytes).
  description.cpus[1].label = "A\u3042\u3044\u3046\u3048\u304A";
  // 64 characters, 127 bytes in 932: the ANSI comment keeps "A" and 31 of them (63 bytes).
  std::string hiragana;
  for (int i = 0; i < 63; ++i) hiragana += "\u3042";
  description.cpus[1].comment = "A" + hiragana;
  return description;
}

class FullFields : public SlotTest {
 protected:
  FullFields() : SlotTest(sim::Plant::fromDescription(fullFields())) {}
};

std::string sjisRepeated(const std::string& character, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += character;
  return out;
}

TEST_F(FullFields, TheAnsiListFillsItsFieldsToTheirLengthAndCutsOnlyBetweenCharacters) {
  for (const unsigned codePage : {1252U, 932U}) {
    const fake::ScopedThreadCodePage scope(codePage);
    Held<ESCommunication> communication;
    Record records(2 * 107, 0xCC);
    ASSERT_EQ(communication.call(ESCommunication::GetCpuListOnEther, 2, records.data()), 0);
    // 14: model (17 bytes), 31: label (11), 42: comment (65), each NUL-terminated.
    EXPECT_EQ(records.bytes(14, 17), std::string("R16SIMCPU-ABCDEF\0", 17)) << codePage;
    EXPECT_EQ(records.bytes(31, 11), std::string("LABEL-0123\0", 11)) << codePage;
    EXPECT_EQ(records.bytes(42, 65), std::string(63, 'c') + "C" + std::string(1, '\0')) << codePage;
    if (codePage == 932) {
      const std::string label = "A\x82\xA0\x82\xA2\x82\xA4\x82\xA6";
      EXPECT_EQ(records.bytes(107 + 31, 11), label + std::string(2, '\0'));
      const std::string comment = "A" + sjisRepeated("\x82\xA0", 31);
      EXPECT_EQ(records.bytes(107 + 42, 65), comment + std::string(2, '\0'));
    }
  }
}

TEST_F(FullFields, TheUnicodeListHoldsItsModelInTheRecordAndItsTextsByAddress) {
  Held<ESCommunicationW> communication;
  Record records(3 * 94, 0xCC);
  ASSERT_EQ(communication.call(ESCommunicationW::GetCpuListOnEther, 3, records.data()), 0);
  // 14: model, 35 units; 84: label address; 88: two zero bytes; 90: comment address.
  EXPECT_EQ(records.units(14, 35), u"R16SIMCPU-ABCDEF" + std::u16string(19, u'\0'));
  EXPECT_EQ(records.u16(88), 0);
  const auto textAt = [&records](std::size_t record, std::size_t offset) -> std::u16string {
    const auto address = records.u32(94 * record + offset);
    if (address == 0) return u"(none)";
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(address));
  };
  EXPECT_EQ(textAt(0, 84), u"LABEL-0123");
  EXPECT_EQ(textAt(0, 90), std::u16string(63, u'c') + u"C");
  EXPECT_EQ(textAt(1, 84), u"A\u3042\u3044\u3046\u3048\u304A");
  EXPECT_EQ(textAt(1, 90), u"A" + std::u16string(63, u'\u3042'));
  EXPECT_EQ(textAt(2, 84), u"(none)") << "a label the plant does not hold is a null address";
  EXPECT_EQ(textAt(2, 90), u"Packing line C");
}

}  // namespace
}  // namespace Morvane::slots
