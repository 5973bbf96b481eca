// ESCpuSystem and ESCpuSystemW through their slots: the CPU type check, the unit information,
// the system construction, the product-number table and the system information, each with its
// buffers lent smaller, equal and larger than the answer, or not at all; a refusal writes none.
#include "fake/shift_jis.h"
#include "sim_slots/slot_client.h"

namespace Morvane::slots {
namespace {

class CpuSystemSlots : public SlotTest {
 protected:
  CpuSystemSlots(std::shared_ptr<sim::Plant> plant = sim::Plant::makeDefault())
      : SlotTest(std::move(plant)),
        communication_(openCommunication<ESCommunication>()),
        cpu_(attachedTo<ESCpuSystem>(*communication_)) {}

  std::unique_ptr<Held<ESCommunication>> communication_;
  std::unique_ptr<Held<ESCpuSystem>> cpu_;
};

TEST_F(CpuSystemSlots, AttachDetachAndTheAccessTestAnswerTheirCodes) {
  Held<ESCpuSystem> cpu;
  EXPECT_EQ(cpu.call(ESCpuSystem::Detach), result::notAttached);
  Held<ESCommunicationW> otherKind;
  EXPECT_EQ(cpu.call(ESCpuSystem::Attach, otherKind.pointer()), result::invalidArgument);
  EXPECT_EQ(cpu.call(ESCpuSystem::Attach, nullptr), result::invalidArgument);
  Held<ESSystem> noCommunication;
  EXPECT_EQ(cpu.call(ESCpuSystem::Attach, noCommunication.pointer()), result::invalidArgument);
  int32_t type = -5;
  char name[256] = "kept";
  EXPECT_EQ(cpu.call(ESCpuSystem::CheckCPUType, 0, &type, name), result::notAttached);
  EXPECT_EQ(type, -5);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(cpu.call(ESCpuSystem::IsAccess), 0);
  EXPECT_EQ(cpu.call(ESCpuSystem::Attach, communication_->pointer()), 0);
  EXPECT_EQ(cpu.call(ESCpuSystem::Detach), 0);
  EXPECT_EQ(cpu.call(ESCpuSystem::Detach), result::notAttached);
}

TEST_F(CpuSystemSlots, CheckCpuTypeWritesTheCodeAndTheNameAndNeedsTheNameBuffer) {
  int32_t type = -5;
  std::string name(256, 'x');
  EXPECT_EQ(cpu_->call(ESCpuSystem::CheckCPUType, 0, &type, nullptr), result::invalidArgument);
  EXPECT_EQ(type, -5) << "a refusal writes no code";
  EXPECT_EQ(cpu_->call(ESCpuSystem::CheckCPUType, 0, &type, name.data()), 0);
  EXPECT_EQ(type, 4097);
  EXPECT_EQ(name.substr(0, 10), std::string("R16SIMCPU\0", 10));
  EXPECT_EQ(name.substr(10), std::string(246, 'x')) << "nothing past the NUL";
  EXPECT_EQ(cpu_->call(ESCpuSystem::CheckCPUType, 0, nullptr, name.data()), 0)
      << "the code's integer may be absent";

  Held<ESCpuSystemW> wide;
  ASSERT_EQ(wide.call(ESCpuSystemW::Attach, openCommunication<ESCommunicationW>()->pointer()), 0);
  int32_t series = -5;
  std::u16string wideName(256, u'x');
  EXPECT_EQ(wide.call(ESCpuSystemW::CheckCPUType, 0, &type, &series, nullptr, nullptr),
            result::invalidArgument);
  EXPECT_EQ(series, -5);
  EXPECT_EQ(wide.call(ESCpuSystemW::CheckCPUType, 0, &type, &series, nullptr, wideName.data()), 0);
  EXPECT_EQ(series, 1);
  EXPECT_EQ(wideName.substr(0, 10), std::u16string(u"R16SIMCPU\0", 10));
  EXPECT_EQ(wideName.substr(10), std::u16string(246, u'x'));
}

// The unit-information record (12 bytes): 4 the entries its buffer holds, 8 the buffer's
// address; an entry is 42 bytes: 8 the model (18 bytes), 26 the serial number (16, no NUL
// when full).
struct UnitRecord {
  explicit UnitRecord(int32_t held, std::size_t lent, bool buffer = true)
      : record(12), entries(42 * lent, 0xCC) {
    record.put(4, static_cast<uint32_t>(held));
    record.putAddress(8, buffer ? entries.data() : nullptr);
  }
  Record record;
  Record entries;
};

TEST_F(CpuSystemSlots, UnitInformationFillsTheEntriesEachRecordHoldsAndRefusesWhole) {
  struct Case {
    int32_t held;
    std::size_t lent;
    bool buffer;
    int32_t expected;
  };
  // The IQR CPU has units in slots 0 to 4.
  const Case cases[] = {
      {64, 64, true, 0},
      {3, 3, true, 0},
      {5, 5, true, 0},
      {0, 0, false, 0},
      {0, 1, true, 0},
      {65, 65, true, result::invalidArgument},
      {-1, 1, true, result::invalidArgument},
      {1, 0, false, result::invalidArgument},
  };
  for (const auto& c : cases) {
    for (const bool inSecond : {false, true}) {
      UnitRecord tried(c.held, c.lent, c.buffer);
      UnitRecord sound(1, 1);
      UnitRecord& slots = inSecond ? sound : tried;
      UnitRecord& single = inSecond ? tried : sound;
      const Record slotsBefore = slots.entries;
      const Record singleBefore = single.entries;
      EXPECT_EQ(
          cpu_->call(ESCpuSystem::GetUnitInformation, slots.record.data(), single.record.data()),
          c.expected)
          << c.held;
      if (c.expected != 0) {
        EXPECT_EQ(slots.entries, slotsBefore) << "a refusal writes no entry, held " << c.held;
        EXPECT_EQ(single.entries, singleBefore) << "a refusal writes no entry, held " << c.held;
        continue;
      }
      if (inSecond) continue;
      const auto held = static_cast<std::size_t>(c.held);
      for (std::size_t i = 0; i < c.lent; ++i) {
        const std::string entry = tried.entries.bytes(42 * i, 42);
        if (i >= held) {
          EXPECT_EQ(entry, std::string(42, '\xCC')) << "past what the record holds";
        } else if (i < 5) {
          EXPECT_EQ(entry.substr(0, 8), std::string(8, '\0'));
          EXPECT_EQ(entry.substr(8, 1), "R") << "a model at 8";
          EXPECT_EQ(entry.substr(26, 16), "S1R000" + std::to_string(i + 1) + std::string(9, '\0'));
        } else {
          EXPECT_EQ(entry, std::string(42, '\0')) << "an empty slot";
        }
      }
    }
  }
  UnitRecord slots(64, 64);
  UnitRecord single(1, 1);
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetUnitInformation, nullptr, single.record.data()),
            result::invalidArgument);
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetUnitInformation, slots.record.data(), nullptr),
            result::invalidArgument);
  ASSERT_EQ(cpu_->call(ESCpuSystem::GetUnitInformation, slots.record.data(), single.record.data()),
            0);
  EXPECT_EQ(single.entries.bytes(8, 18), std::string("R16SIMCPU") + std::string(9, '\0'));
  EXPECT_EQ(slots.entries.bytes(2 * 42 + 8, 18), std::string("RJ71EN71 E+CCIEF\0\0", 18));
}

// A unit model of 17 characters fills its 18-byte field, a serial number of 16 its field without
// a NUL (both are ASCII), in either code page.
sim::PlantDescription fullUnitFields() {
  auto description = sim::Plant::defaultDescription();
  auto& units = description.cpus[0].units;
  units[0].model = "RJ71GF11-T2-ABCDE";        // 17
  units[0].serialNumber = "S1R0001-ABCDEFGH";  // 16
  return description;
}

class FullUnitFields : public CpuSystemSlots {
 protected:
  FullUnitFields() : CpuSystemSlots(sim::Plant::fromDescription(fullUnitFields())) {}
};

TEST_F(FullUnitFields, UnitTextsFillTheirFieldsToTheirLength) {
  for (const unsigned codePage : {1252U, 932U}) {
    const fake::ScopedThreadCodePage scope(codePage);
    UnitRecord slots(2, 2);
    UnitRecord single(1, 1);
    ASSERT_EQ(
        cpu_->call(ESCpuSystem::GetUnitInformation, slots.record.data(), single.record.data()), 0);
    EXPECT_EQ(slots.entries.bytes(8, 18), std::string("RJ71GF11-T2-ABCDE\0", 18)) << codePage;
    EXPECT_EQ(slots.entries.bytes(26, 16), "S1R0001-ABCDEFGH") << codePage;
  }
}

// The system-construction record (36 bytes): 8 the slots of the tables, 28 the start I/O
// table's address; the other tables stay as lent.
TEST_F(CpuSystemSlots, TheSystemConstructionFillsAsManySlotsAsTheRecordAnnounces) {
  struct Case {
    int32_t slots;
    int32_t expected;
  };
  const Case cases[] = {{64, 0},
                        {3, 0},
                        {5, 0},
                        {6, 0},
                        {0, 0},
                        {65, result::invalidArgument},
                        {-1, result::invalidArgument}};
  for (const auto& c : cases) {
    Record record(36, 0xAB);
    Record table(2 * 65, 0xCC);
    record.put(8, static_cast<uint32_t>(c.slots));
    record.putAddress(28, table.data());
    const Record recordBefore = record;
    const Record tableBefore = table;
    EXPECT_EQ(cpu_->call(ESCpuSystem::GetSystemConstruction, record.data()), c.expected) << c.slots;
    EXPECT_EQ(record, recordBefore) << "the record itself is only read";
    if (c.expected != 0) {
      EXPECT_EQ(table, tableBefore) << c.slots;
      continue;
    }
    const uint16_t io[] = {0x0000, 0x0020, 0x0040, 0x0060, 0x0080};
    for (std::size_t i = 0; i < 65; ++i) {
      const std::size_t slots = static_cast<std::size_t>(c.slots);
      const uint16_t expected = i >= slots ? 0xCCCC : i < 5 ? io[i] : 0xFFFF;
      EXPECT_EQ(table.u16(2 * i), expected) << c.slots << " slots, entry " << i;
    }
  }
  Record noTable(36);
  noTable.put(8, 1);
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetSystemConstruction, noTable.data()),
            result::invalidArgument);
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetSystemConstruction, nullptr), result::invalidArgument);
}

// The product-number table (2048 bytes): 0 words after the first, 2 N, 6 words per entry (10),
// entries of 20 bytes from 8: slot, start I/O, 16-byte product number without a NUL.
TEST_F(CpuSystemSlots, TheProductNumberTableNeedsItsWholeBufferAndAUnit) {
  struct Case {
    int32_t unit;
    int32_t size;
    int32_t expected;
    uint16_t entries;
  };
  const Case cases[] = {
      {-1, 2048, 0, 6},
      {-1, 4096, 0, 6},
      {2, 2048, 0, 1},
      {-1, 2047, result::invalidArgument, 0},
      {-1, 0, result::invalidArgument, 0},
      {5, 2048, result::invalidArgument, 0},
      {-2, 2048, result::invalidArgument, 0},
      {64, 2048, result::invalidArgument, 0},
  };
  for (const auto& c : cases) {
    Record table(4096, 0xCC);
    const Record before = table;
    int32_t size = c.size;
    EXPECT_EQ(cpu_->call(ESCpuSystem::GetProductNumberInformation, c.unit, &size, table.data()),
              c.expected)
        << c.unit << ", " << c.size;
    EXPECT_EQ(size, c.size) << "the size is only read";
    if (c.expected != 0) {
      EXPECT_EQ(table, before) << c.unit << ", " << c.size;
      continue;
    }
    EXPECT_EQ(table.u16(0), 3 + 10 * c.entries);
    EXPECT_EQ(table.u16(2), c.entries);
    EXPECT_EQ(table.u16(6), 10);
    EXPECT_EQ(table.bytes(2048, 2048), std::string(2048, '\xCC')) << "nothing past 2048 bytes";
  }
  Record table(2048, 0xCC);
  int32_t size = 2048;
  ASSERT_EQ(cpu_->call(ESCpuSystem::GetProductNumberInformation, -1, &size, table.data()), 0);
  EXPECT_EQ(table.u16(8), 0);
  EXPECT_EQ(table.u16(10), 0x3E0) << "the CPU's entry first";
  EXPECT_EQ(table.bytes(12, 16), "R16S000000000001");
  EXPECT_EQ(table.u16(8 + 20 * 5), 4);
  EXPECT_EQ(table.u16(8 + 20 * 5 + 2), 0x80);
  EXPECT_EQ(table.bytes(8 + 20 * 5 + 4, 16), "X16R000000000005");
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetProductNumberInformation, -1, nullptr, table.data()),
            result::invalidArgument);
  EXPECT_EQ(cpu_->call(ESCpuSystem::GetProductNumberInformation, -1, &size, nullptr),
            result::invalidArgument);
}

class SystemInformationSlots : public SlotTest {
 protected:
  SystemInformationSlots()
      : communication_(openCommunication<ESCommunicationW>()),
        cpu_(attachedTo<ESCpuSystemW>(*communication_)) {}

  int32_t request(std::initializer_list<uint16_t> numbers) {
    Record records(16 * numbers.size() + 16, 0);
    std::size_t at = 0;
    for (const uint16_t number : numbers) {
      records.put(at, number);
      at += 16;
    }
    return cpu_->call(ESCpuSystemW::ReadSystemInformation, static_cast<int32_t>(numbers.size()),
                      records.data());
  }
  int32_t sizeOfAnswer() {
    int32_t size = -1;
    const int32_t result = cpu_->call(ESCpuSystemW::GetSystemInformationSize, &size);
    return result == 0 ? size : -result;
  }

  std::unique_ptr<Held<ESCommunicationW>> communication_;
  std::unique_ptr<Held<ESCpuSystemW>> cpu_;
};

TEST_F(SystemInformationSlots, TheAnswerIsFetchedOnlyAfterTheBusyPollsAndIntoABufferOfItsSize) {
  int32_t size = 77;
  Record data(512, 0xCC);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationSize, &size), result::noAnswer);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, data.data(), &size),
            result::noAnswer);
  EXPECT_EQ(size, 77);
  ASSERT_EQ(request({0x231, 0x233}), 0);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationSize, &size), result::notReady);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, data.data(), &size),
            result::notReady);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::IsAccess), 1);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::IsAccess), 1);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::IsAccess), 0);
  // 2 + (2 + 130) + (2 + 130): the block count, each block's length and its 65 words.
  EXPECT_EQ(sizeOfAnswer(), 266);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationSize, nullptr), result::invalidArgument);

  for (const int32_t lent : {265, 0, -1}) {
    size = lent;
    EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, data.data(), &size),
              result::invalidArgument)
        << lent;
    EXPECT_EQ(size, lent) << "a refusal leaves the size";
    EXPECT_EQ(data, Record(512, 0xCC)) << "and the buffer";
  }
  size = 266;
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, nullptr, &size),
            result::invalidArgument);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, data.data(), nullptr),
            result::invalidArgument);
  for (const int32_t lent : {266, 512}) {
    Record answer(512, 0xCC);
    size = lent;
    EXPECT_EQ(cpu_->call(ESCpuSystemW::GetSystemInformationData, answer.data(), &size), 0);
    EXPECT_EQ(size, 266) << "the answer's size";
    EXPECT_EQ(answer.bytes(266, 512 - 266), std::string(512 - 266, '\xCC')) << "nothing after it";
    EXPECT_EQ(answer.u16(0), 2);
    EXPECT_EQ(answer.u16(2), 65);
    EXPECT_EQ(answer.u16(4), 0x8000) << "position 0, the CPU, is mounted";
    EXPECT_EQ(answer.u16(4 + 2 * 6), 0) << "position 6 (slot 5) is empty";
    EXPECT_EQ(answer.u16(134), 65);
    EXPECT_EQ(answer.u16(136), 0x3E0);
    EXPECT_EQ(answer.u16(136 + 2 * 5), 0x80);
    EXPECT_EQ(answer.u16(136 + 2 * 6), 0xFFFF);
  }
}

TEST_F(SystemInformationSlots, RequestsOfUpToSixteenKnownNumbersAreTaken) {
  EXPECT_EQ(request({}), 0);
  for (int i = 0; i < 3; ++i) cpu_->call(ESCpuSystemW::IsAccess);
  EXPECT_EQ(sizeOfAnswer(), 2) << "a block count of 0";

  struct Case {
    const char* what;
    std::vector<uint16_t> numbers;
    int32_t expected;
  };
  const Case cases[] = {
      {"16 requests", std::vector<uint16_t>(16, 0x233), 0},
      {"17 requests", std::vector<uint16_t>(17, 0x233), result::invalidArgument},
      {"an unknown number", {0x231, 0x232}, result::invalidArgument},
      {"the product chain", {0x335}, 0},
  };
  for (const auto& c : cases) {
    Record records(16 * c.numbers.size(), 0);
    for (std::size_t i = 0; i < c.numbers.size(); ++i) records.put(16 * i, c.numbers[i]);
    EXPECT_EQ(cpu_->call(ESCpuSystemW::ReadSystemInformation,
                         static_cast<int32_t>(c.numbers.size()), records.data()),
              c.expected)
        << c.what;
  }
  EXPECT_EQ(cpu_->call(ESCpuSystemW::ReadSystemInformation, 1, nullptr), result::invalidArgument);
  EXPECT_EQ(cpu_->call(ESCpuSystemW::ReadSystemInformation, -1, nullptr), result::invalidArgument);
}

}  // namespace
}  // namespace Morvane::slots
