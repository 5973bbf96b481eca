// Open and Close of both communication classes: the 128-byte record and the host text that the
// server received, read during the call.
#include <morvane/errors.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection/kinds.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane::connection_tests {
namespace {

using interfaces::ESCommunication;

// What the server saw of one Open call.
struct Received {
  // A copy of the 128 bytes, so the checks can run after the call has ended.
  std::vector<uint8_t> record;
  // The address as it stood at offset 64; 0 means that no host text was sent.
  uint32_t hostAddress = 0;
  // The text's bytes with their terminator, one byte for ANSI and two for UTF-16.
  std::vector<uint8_t> hostText;
};

// Collects what each Open delivers, so that a test can make several calls and look at the latest
// or count them all.
template <class Kind>
class Open : public CommunicationTest<Kind> {
 protected:
  // Scripts Open to copy the record and the host text while the call runs.
  void recordOpen(int32_t result = 0) {
    this->server.on(Kind::Interface::Open, [this, result](const uint8_t* bytes) {
      Received seen;
      seen.record = fake::bytesAt(bytes, 128);
      seen.hostAddress = fake::u32At(seen.record, 64);
      // Read inside the handler, since the text belongs to the wrapper and is sure to exist only
      // while the call runs.
      seen.hostText = Kind::textBytesAt(fake::pointerAt<const void*>(seen.record, 64));
      received.push_back(seen);
      return result;
    });
  }

  // Every field of the record but those listed holds 0.
  static void expectZeroElsewhere(const std::vector<uint8_t>& record,
                                  const std::map<std::size_t, uint32_t>& fields) {
    // Steps through all 32 four-byte fields. A value at a wrong offset fails twice: where it is
    // missing and where a 0 was expected.
    for (std::size_t offset = 0; offset < 128; offset += 4) {
      const auto expected = fields.find(offset);
      EXPECT_EQ(fake::u32At(record, offset), expected == fields.end() ? 0U : expected->second)
          << "offset " << offset;
    }
  }

  std::vector<Received> received;
};
TYPED_TEST_SUITE(Open, BothKinds);

TYPED_TEST(Open, DefaultParametersGiveTheDefaultRecordAndTheTextZeroAddress) {
  this->recordOpen();
  ASSERT_EQ(this->wrapper->Open(ECMOPEN{}), 0);
  ASSERT_EQ(this->received.size(), 1U);
  const Received& seen = this->received[0];
  ASSERT_EQ(seen.record.size(), 128U);
  // Checked first, because the address is fed back into the expected fields below: it differs from
  // run to run and cannot be written as a constant.
  ASSERT_NE(seen.hostAddress, 0U);
  EXPECT_EQ(seen.hostText, TypeParam::expectedText("0.0.0.0"));
  // Besides the leading 128 and the text address, these are the nonzero defaults of ECMOPEN:
  // station 255, I/O number 1023, packet type 1, protocol 5, timeout 2000, destination port 5007
  // and the two property bits.
  this->expectZeroElsewhere(seen.record, {{0, 128},
                                          {8, 255},
                                          {20, 1023},
                                          {32, 1},
                                          {36, 5},
                                          {64, seen.hostAddress},
                                          {72, 2000},
                                          {96, 5007},
                                          {120, 1},
                                          {124, 1}});
}

TYPED_TEST(Open, EveryMemberGoesToItsOffsetAndOutOfRangeEnumerationsPassUnchanged) {
  ECMOPEN parameters;
  // Each member gets a value of its own, in the order of the list: the first is 0x11000001 and
  // goes to offset 4, the 25th is 0x11000019 and goes to 124. Two swapped members would therefore
  // show, which equal values would hide.
  int32_t next = 0x11000000;
  for (int32_t* member : {&parameters.lNetworkNumber,
                          &parameters.lStationNumber,
                          &parameters.lUnitNumber,
                          &parameters.lConnectUnitNumber,
                          &parameters.lIONumber,
                          &parameters.lCpuType,
                          &parameters.lPortNumber,
                          &parameters.lBaudRate,
                          &parameters.lDataBits,
                          &parameters.lParity,
                          &parameters.lStopBits,
                          &parameters.lControl,
                          &parameters.lCpuTimeOut,
                          &parameters.lTimeOut,
                          &parameters.lSumCheck,
                          &parameters.lSourceNetworkNumber,
                          &parameters.lSourceStationNumber,
                          &parameters.lDestinationPortNumber,
                          &parameters.lDestinationIONumber,
                          &parameters.lConnectChannelNumber,
                          &parameters.lMultiDropChannelNumber,
                          &parameters.lThroughNetworkType,
                          &parameters.lIntelligentPreferenceBit,
                          &parameters.lDidPropertyBit,
                          &parameters.lDsidPropertyBit}) {
    *member = ++next;
  }
  // Unit, packet and protocol types are enumerations, so they are set apart from the int32_t loop.
  // They travel as raw 32-bit values: -7 arrives as 0xFFFFFFF9.
  parameters.lUnitType = static_cast<UnitType>(-7);
  parameters.lPacketType = static_cast<PacketType>(0x7FFFFFFF);
  // The smallest int32_t, written as a subtraction because 2147483648 does not fit an int. It
  // arrives as 0x80000000.
  parameters.lProtocolType = static_cast<ProtocolType>(-2147483647 - 1);
  this->recordOpen(0x01808001);

  // The server's nonzero code comes back unchanged and is not raised as an error.
  EXPECT_EQ(this->wrapper->Open(parameters), 0x01808001);
  ASSERT_EQ(this->received.size(), 1U);
  // No host text for a protocol outside the enumeration; 76 and 84 are always 0.
  this->expectZeroElsewhere(
      this->received[0].record,
      {{0, 128},          {4, 0x11000001},   {8, 0x11000002},   {12, 0x11000003},
       {16, 0x11000004},  {20, 0x11000005},  {24, 0x11000006},  {28, 0xFFFFFFF9},
       {32, 0x7FFFFFFF},  {36, 0x80000000},  {40, 0x11000007},  {44, 0x11000008},
       {48, 0x11000009},  {52, 0x1100000A},  {56, 0x1100000B},  {60, 0x1100000C},
       {68, 0x1100000D},  {72, 0x1100000E},  {80, 0x1100000F},  {88, 0x11000010},
       {92, 0x11000011},  {96, 0x11000012},  {100, 0x11000013}, {104, 0x11000014},
       {108, 0x11000015}, {112, 0x11000016}, {116, 0x11000017}, {120, 0x11000018},
       {124, 0x11000019}});
}

TYPED_TEST(Open, OnlyTcpAndUdpSendAHostTextAndOnlyTheyReadTheAddress) {
  struct Case {
    ProtocolType protocol{};
    std::optional<std::vector<uint8_t>> address{};
    const char* text{};  // null: offset 64 holds 0
  };
  // Six address bytes show that the first four are used and the rest ignored. The one-byte address
  // with USB shows that a protocol without host text does not check the length, and 6 and -5 lie
  // outside the enumeration.
  const std::vector<Case> cases = {
      {ProtocolType::TCPIP, std::vector<uint8_t>{192, 168, 3, 39}, "192.168.3.39"},
      {ProtocolType::UDPIP, std::vector<uint8_t>{192, 168, 3, 39}, "192.168.3.39"},
      {ProtocolType::TCPIP, std::vector<uint8_t>{255, 0, 10, 100, 7, 9}, "255.0.10.100"},
      {ProtocolType::UDPIP, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, "1.2.3.4"},
      {ProtocolType::USB, std::nullopt, nullptr},
      {ProtocolType::USB, std::vector<uint8_t>{1}, nullptr},
      {ProtocolType::NON, std::nullopt, nullptr},
      {static_cast<ProtocolType>(6), std::nullopt, nullptr},
      {static_cast<ProtocolType>(-5), std::vector<uint8_t>{10, 0, 0, 1}, nullptr},
  };
  this->recordOpen();
  for (const Case& c : cases) {
    ECMOPEN parameters;
    parameters.lProtocolType = c.protocol;
    // Replaces the default of four zero bytes. With nullopt the address is truly absent, which
    // must do no harm for the protocols that ignore it.
    parameters.lpszHostAddress = c.address;
    ASSERT_EQ(this->wrapper->Open(parameters), 0);
    const Received& seen = this->received.back();
    const auto protocol = static_cast<int32_t>(c.protocol);
    EXPECT_EQ(fake::u32At(seen.record, 36), static_cast<uint32_t>(protocol));
    if (c.text == nullptr) {
      EXPECT_EQ(seen.hostAddress, 0U) << "protocol " << protocol;
    } else {
      EXPECT_EQ(seen.hostText, TypeParam::expectedText(c.text)) << "protocol " << protocol;
    }
  }
  // One call for each row, so no case was refused before it reached the server.
  EXPECT_EQ(this->received.size(), cases.size());
}

TYPED_TEST(Open, MissingOrShortHostAddressRaisesAndNothingReachesTheServer) {
  struct Case {
    ProtocolType protocol{};
    std::optional<std::vector<uint8_t>> address{};
    bool absent{};
  };
  // TCP and UDP need four bytes. Absent and too short are different errors, and an empty vector
  // counts as short, not as absent. Three bytes is the last length refused.
  const std::vector<Case> cases = {
      {ProtocolType::TCPIP, std::nullopt, true},
      {ProtocolType::UDPIP, std::nullopt, true},
      {ProtocolType::TCPIP, std::vector<uint8_t>{}, false},
      {ProtocolType::UDPIP, std::vector<uint8_t>{192}, false},
      {ProtocolType::TCPIP, std::vector<uint8_t>{192, 168, 3}, false},
  };
  this->recordOpen();
  for (const Case& c : cases) {
    ECMOPEN parameters;
    parameters.lProtocolType = c.protocol;
    parameters.lpszHostAddress = c.address;
    const std::string operation = std::string(TypeParam::className) + "::Open: ";
    if (c.absent) {
      EXPECT_THROW_MSG(this->wrapper->Open(parameters), NullReferenceError,
                       operation + "ecmOpen.lpszHostAddress is absent");
    } else {
      EXPECT_THROW_MSG(this->wrapper->Open(parameters), std::out_of_range,
                       operation + "ecmOpen.lpszHostAddress has fewer than four bytes")
          << c.address->size() << " bytes";
    }
  }
  // Checked after all rows: the address is validated before the server is called, so no half-built
  // record gets out.
  EXPECT_TRUE(this->received.empty());
}

TYPED_TEST(Open, CloseCallsTheServerAndEveryOperationRefusesAReleasedWrapper) {
  this->server.returns(TypeParam::Interface::Close, int32_t{-3});
  EXPECT_EQ(this->wrapper->Close(), -3);
  EXPECT_EQ(this->server.callsTo(TypeParam::Interface::Close), 1U);
  // Close takes no arguments beyond the object itself.
  EXPECT_TRUE(this->server.calls().back().arguments.empty());

  // From here on the wrapper holds no server object, and each operation must raise before it
  // touches its arguments or the server.
  this->wrapper->Dispose();
  int32_t count = 5;
  std::vector<CPUINFO> list(1);
  EXPECT_THROW(this->wrapper->Open(ECMOPEN{}), ObjectReleasedError);
  EXPECT_THROW(this->wrapper->Close(), ObjectReleasedError);
  EXPECT_THROW(this->wrapper->SearchCpuListOnEther(100, count), ObjectReleasedError);
  EXPECT_THROW(this->wrapper->GetCpuListOnEther(1, list), ObjectReleasedError);
  // The in and out arguments keep the caller's values when the call is refused.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(list.size(), 1U);
  // Slot 2 is Release in every COM interface. The log holds Close and that one Release, so the
  // four refused calls and Dispose added nothing else.
  EXPECT_EQ(this->server.slotsCalled(),
            (std::vector<std::size_t>{TypeParam::Interface::Close.index, 2}));
  EXPECT_EQ(this->server.releases(), 1U);
}

// The ANSI host text goes through the code page like every outgoing ANSI text.
class AnsiOpen : public Open<AnsiKind> {};

TEST_F(AnsiOpen, RefusedHostTextRaisesBeforeTheServerIsCalled) {
  recordOpen();
  seams::ScopedCodePageRefusal refusal;
  EXPECT_THROW(wrapper->Open(ECMOPEN{}), std::invalid_argument);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace Morvane::connection_tests
