// ESSpecialUnitW through its slots: the SLMP request of 1 to 8192 bytes, the exchange with a
// target, and the answer fetched from an offset into buffers smaller, equal and larger than
// what is left of it; GetLastError keeps the code of the last SLMP operation.
#include "sim_slots/slot_client.h"

namespace Morvane::slots {
namespace {

class SpecialUnitSlots : public SlotTest {
 protected:
  SpecialUnitSlots()
      : communication_(openCommunication<ESCommunicationW>()),
        unit_(attachedTo<ESSpecialUnitW>(*communication_)) {}

  int32_t set(const std::vector<uint8_t>& request) {
    return unit_->call(ESSpecialUnitW::SetSLMPData, static_cast<int32_t>(request.size()),
                       request.data());
  }
  int32_t exchange(int32_t ioNumber = 0x3FF) {
    return unit_->call(ESSpecialUnitW::SLMPCommandSendRecieve, 0, 255, ioNumber, 0);
  }

  std::unique_ptr<Held<ESCommunicationW>> communication_;
  std::unique_ptr<Held<ESSpecialUnitW>> unit_;
};

// A loopback of n bytes: command 0x0619, subcommand 0, n, then the bytes.
std::vector<uint8_t> loopback(const std::string& bytes) {
  std::vector<uint8_t> request{0x19,
                               0x06,
                               0,
                               0,
                               static_cast<uint8_t>(bytes.size()),
                               static_cast<uint8_t>(bytes.size() >> 8)};
  request.insert(request.end(), bytes.begin(), bytes.end());
  return request;
}

TEST_F(SpecialUnitSlots, ARequestIsTakenAtOneTo8192BytesAndNeedsItsBytes) {
  EXPECT_EQ(exchange(), result::noRequest);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetLastError), result::noRequest);
  struct Case {
    int32_t count;
    bool bytes;
    int32_t expected;
  };
  const std::vector<uint8_t> buffer(8193, 0x19);
  const Case cases[] = {{1, true, 0},
                        {8192, true, 0},
                        {8193, true, result::invalidArgument},
                        {0, true, result::invalidArgument},
                        {-1, true, result::invalidArgument},
                        {1, false, result::invalidArgument}};
  for (const auto& c : cases) {
    EXPECT_EQ(unit_->call(ESSpecialUnitW::SetSLMPData, c.count, c.bytes ? buffer.data() : nullptr),
              c.expected)
        << c.count;
    EXPECT_EQ(unit_->call(ESSpecialUnitW::GetLastError), c.expected) << c.count;
  }
  // The request kept is the last one taken (8192 bytes, no command): its end code is 0xC059.
  ASSERT_EQ(exchange(), 0);
  int32_t size = 0;
  ASSERT_EQ(unit_->call(ESSpecialUnitW::GetSLMPSize, &size), 0);
  EXPECT_EQ(size, 2);
}

TEST_F(SpecialUnitSlots, TheTargetMustBeTheConnectedStationAndAUnitOrTheCpu) {
  ASSERT_EQ(set(loopback("HELLO")), 0);
  struct Case {
    int32_t network;
    int32_t station;
    int32_t ioNumber;
    int32_t expected;
  };
  const Case cases[] = {{0, 255, 0x3FF, 0},
                        {0, 255, 0x3E0, 0},
                        {0, 255, 0x080, 0},
                        {0, 255, 0x0A0, result::noUnitAtAddress},
                        {1, 255, 0x3FF, result::noUnitAtAddress},
                        {0, 254, 0x3FF, result::noUnitAtAddress}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        unit_->call(ESSpecialUnitW::SLMPCommandSendRecieve, c.network, c.station, c.ioNumber, 0),
        c.expected)
        << c.network << "/" << c.station << "/" << c.ioNumber;
    EXPECT_EQ(unit_->call(ESSpecialUnitW::GetLastError), c.expected);
  }
}

TEST_F(SpecialUnitSlots, TheAnswerIsCopiedFromItsOffsetAtMostSizeBytesAndTheOffsetIsKept) {
  int32_t size = 55;
  int32_t offset = 0;
  std::vector<uint8_t> data(16, 0xCC);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPSize, &size), result::noAnswer);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPData, &offset, &size, data.data()),
            result::noAnswer);
  EXPECT_EQ(size, 55);
  ASSERT_EQ(set(loopback("HELLO")), 0);
  ASSERT_EQ(exchange(), 0);
  // The answer: end code 0, n = 5, "HELLO": 9 bytes.
  ASSERT_EQ(unit_->call(ESSpecialUnitW::GetSLMPSize, &size), 0);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPSize, nullptr), result::invalidArgument);
  const std::string answer("\0\0\x05\0HELLO", 9);
  struct Case {
    int32_t offset;
    int32_t size;
    int32_t expected;
    std::string copied;
  };
  const Case cases[] = {
      {0, 9, 0, answer},
      {0, 16, 0, answer},
      {0, 4, 0, answer.substr(0, 4)},
      {4, 16, 0, answer.substr(4)},
      {8, 1, 0, "O"},
      {9, 16, 0, ""},
      {0, 0, 0, ""},
      {10, 1, result::invalidArgument, ""},
      {-1, 1, result::invalidArgument, ""},
      {0, -1, result::invalidArgument, ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> lent(16, 0xCC);
    offset = c.offset;
    size = c.size;
    EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPData, &offset, &size, lent.data()), c.expected)
        << c.offset << ", " << c.size;
    EXPECT_EQ(offset, c.offset) << "the offset is only read";
    EXPECT_EQ(size, c.expected == 0 ? static_cast<int32_t>(c.copied.size()) : c.size);
    const std::string got(lent.begin(), lent.end());
    EXPECT_EQ(got, c.copied + std::string(16 - c.copied.size(), '\xCC'))
        << c.offset << ", " << c.size;
  }
  offset = 0;
  size = 9;
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPData, nullptr, &size, data.data()),
            result::invalidArgument);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPData, &offset, nullptr, data.data()),
            result::invalidArgument);
  EXPECT_EQ(unit_->call(ESSpecialUnitW::GetSLMPData, &offset, &size, nullptr),
            result::invalidArgument);
}

}  // namespace
}  // namespace Morvane::slots
