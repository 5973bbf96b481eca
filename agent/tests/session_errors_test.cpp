// The errors a session sends back, by their exact kind and text, against the recording fake:
// an AllocationError with its operation, argument and value; an answer one element past the
// message limit (and the largest one within it); and the order in which a gone client's
// objects are released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/errors.h"
#include "session_fixture.h"
#include "under_valgrind.h"

namespace Morvane::agent {
namespace {

using protocol::ClassId;
using protocol::ErrorKind;
using protocol::Reply;
using testing::call;
using testing::request;

class SessionErrors : public testing::SessionFixture {};

// A negative count is the library's to refuse (every count that it refuses for its size is
// beyond the message limit, and refused before the library is called).
TEST_F(SessionErrors, AnAllocationErrorComesBackWithItsOperationArgumentAndValue) {
  install<interfaces::ESCommunicationW>();
  ASSERT_EQ(create(1, ClassId::CommunicationW), 0);
  std::vector<CPUINFO> kept(1);
  kept[0].CpuType = 7;
  protocol::Reader huge =
      answer(call<protocol::op::CommunicationWCpuList>(1, int32_t{-1}, kept), Reply::Threw);
  EXPECT_EQ(next<uint8_t>(huge), static_cast<uint8_t>(ErrorKind::Allocation));
  EXPECT_EQ(std::string(huge.utf8()),
            "MRVCommunicationW::GetCpuListOnEther: cpuListCount -1 cannot be allocated (a buffer "
            "holds at most 45691141 records)");
  const auto list = next<std::vector<CPUINFO>>(huge);
  ASSERT_EQ(list.size(), 1U) << "the list comes back as it was";
  EXPECT_EQ(list[0].CpuType, 7);
  huge.finish();
}

// A message holds at most 64 MiB after its length. A block read's answer is its head (array,
// reply kind, result, the byte string's header: 8 bytes) and 8 bytes an element, so 8388607
// 64-bit elements are the most that come back and 8388608 the first that cannot.
TEST_F(SessionErrors, AnAnswerOnePastTheMessageLimitIsABadAllocWithoutValues) {
  auto& block = install<interfaces::ESDeviceBlockW>();
  block.returns(interfaces::ESDeviceBlockW::ReadDirect, 0);
  ASSERT_EQ(create(1, ClassId::DeviceBlockW), 0);

  protocol::Reader most =
      answer(call<protocol::op::DeviceBlockWRead>(1, uint32_t{8388607}, String(u"D0"), false));
  EXPECT_EQ(replyBytes(), 67108864U);
  EXPECT_EQ(next<int32_t>(most), 0);
  EXPECT_EQ(next<std::vector<uint64_t>>(most).size(), 8388607U);
  most.finish();

  protocol::Reader over =
      answer(call<protocol::op::DeviceBlockWRead>(1, uint32_t{8388608}, String(u"D0"), false),
             Reply::Threw);
  EXPECT_EQ(next<uint8_t>(over), static_cast<uint8_t>(ErrorKind::BadAlloc));
  EXPECT_EQ(std::string(over.utf8()), "the answer exceeds the agent's message limit");
  over.finish();  // no values: the caller's variables stay as they were
}

// Requests whose answer a count sets, at the largest count whose answer can fit the message limit
// and one past it: the first reaches the server, the second is refused before the library is
// called (so before it allocates for the count), as beyond the limit, without values. The least
// answer: array head, reply kind, result, a byte for each other value sent back, the head of the
// byte string or list (5 bytes from 65,536 on, 3 for a list's), then its elements (for a list
// of records at least a byte each, and at most 1,048,576 of them).
class CountedAnswers : public testing::SessionFixture {
 protected:
  template <class Fake, class Slot>
  void expectOnlyTheFirstReachesTheServer(const char* what, Fake& fake, const Slot& slot,
                                          const std::vector<uint8_t>& atTheLimit,
                                          const std::vector<uint8_t>& onePast) {
    std::size_t before = fake.callsTo(slot);
    if (!Morvane::testing::underValgrind()) {
      static_cast<void>(session->answer(atTheLimit));
      EXPECT_EQ(fake.callsTo(slot), ++before) << what << " at the limit";
    }
    protocol::Reader over = answer(onePast, Reply::Threw);
    EXPECT_EQ(next<uint8_t>(over), static_cast<uint8_t>(ErrorKind::BadAlloc)) << what;
    EXPECT_EQ(std::string(over.utf8()), "the answer exceeds the agent's message limit") << what;
    over.finish();
    EXPECT_EQ(fake.callsTo(slot), before) << what << " one past the limit";
  }
};

TEST_F(CountedAnswers, OnePastTheMessageLimitNeverReachesTheLibrary) {
  using namespace protocol::op;
  auto& block = install<interfaces::ESDeviceBlock>();
  auto& blockW = install<interfaces::ESDeviceBlockW>();
  auto& unit = install<interfaces::ESSpecialUnitW>();
  auto& communication = install<interfaces::ESCommunicationW>();
  block.returns(interfaces::ESDeviceBlock::ReadDirect, 0);
  blockW.returns(interfaces::ESDeviceBlockW::ReadDirect, 0);
  unit.returns(interfaces::ESSpecialUnitW::GetSLMPData, 0);
  communication.returns(interfaces::ESCommunicationW::GetCpuListOnEther, 0);
  ASSERT_EQ(create(1, ClassId::DeviceBlock), 0);
  ASSERT_EQ(create(2, ClassId::DeviceBlockW), 0);
  ASSERT_EQ(create(3, ClassId::SpecialUnitW), 0);
  ASSERT_EQ(create(4, ClassId::CommunicationW), 0);
  const String device(u"D0");

  // 8 bytes of head, 4 an element.
  expectOnlyTheFirstReachesTheServer("32-bit block read", block,
                                     interfaces::ESDeviceBlock::ReadDirect,
                                     call<DeviceBlockRead32>(1, uint32_t{16777214}, device),
                                     call<DeviceBlockRead32>(1, uint32_t{16777215}, device));
  // 8 bytes of head, 8 an element.
  expectOnlyTheFirstReachesTheServer("64-bit block read", block,
                                     interfaces::ESDeviceBlock::ReadDirect,
                                     call<DeviceBlockRead64>(1, uint32_t{8388607}, device),
                                     call<DeviceBlockRead64>(1, uint32_t{8388608}, device));
  expectOnlyTheFirstReachesTheServer("block read of words", blockW,
                                     interfaces::ESDeviceBlockW::ReadDirect,
                                     call<DeviceBlockWRead>(2, uint32_t{8388607}, device, false),
                                     call<DeviceBlockWRead>(2, uint32_t{8388608}, device, false));
  // Bits: the same count (the library stages 16 points an element, 1 GiB at the limit, which is
  // why the one past alone is sent here).
  protocol::Reader bits =
      answer(call<DeviceBlockWRead>(2, uint32_t{8388608}, device, true), Reply::Threw);
  EXPECT_EQ(next<uint8_t>(bits), static_cast<uint8_t>(ErrorKind::BadAlloc));
  EXPECT_EQ(blockW.callsTo(interfaces::ESDeviceBlockW::ReadDirect),
            Morvane::testing::underValgrind() ? 0U : 1U);
  // 10 bytes of head (offset and size a byte each at least), 1 a byte.
  expectOnlyTheFirstReachesTheServer("SLMP answer", unit, interfaces::ESSpecialUnitW::GetSLMPData,
                                     call<SpecialUnitWData>(3, int32_t{0}, int32_t{67108854}),
                                     call<SpecialUnitWData>(3, int32_t{0}, int32_t{67108855}));
  // The list limit.
  expectOnlyTheFirstReachesTheServer(
      "CPU list", communication, interfaces::ESCommunicationW::GetCpuListOnEther,
      call<CommunicationWCpuList>(4, int32_t{1048576}, std::vector<CPUINFO>{}),
      call<CommunicationWCpuList>(4, int32_t{1048577}, std::vector<CPUINFO>{}));
}

// An echo's answer: 7 bytes of head, then the bytes asked for; one past the limit is answered as
// beyond it, and the connection goes on.
TEST_F(CountedAnswers, AnEchoPastTheMessageLimitIsRefusedAndTheSessionGoesOn) {
  const auto echo = [](uint32_t length) {
    return request(static_cast<uint16_t>(protocol::Control::Echo), 0, std::vector<uint8_t>{},
                   length);
  };
  if (!Morvane::testing::underValgrind()) {
    protocol::Reader most = answer(echo(67108857));
    EXPECT_EQ(replyBytes(), 67108864U);
    EXPECT_EQ(most.bytes().size(), 67108857U);
    most.finish();
  }
  protocol::Reader over = answer(echo(67108858), Reply::Threw);
  EXPECT_EQ(next<uint8_t>(over), static_cast<uint8_t>(ErrorKind::BadAlloc));
  EXPECT_EQ(std::string(over.utf8()), "the answer exceeds the agent's message limit");
  over.finish();
  protocol::Reader small = answer(echo(3));
  EXPECT_EQ(small.bytes().size(), 3U);
}

// Newest first: a working object goes before the communication object it is attached to, and
// a communication object kept for the released handle 0 goes last.
TEST_F(SessionErrors, AGoneClientsObjectsAreReleasedNewestFirst) {
  auto& communication = install<interfaces::ESCommunicationW>();
  auto& block = install<interfaces::ESDeviceBlockW>();
  auto& cpu = install<interfaces::ESCpuSystemW>();
  auto& system = install<interfaces::ESSystemW>();
  block.returns(interfaces::ESDeviceBlockW::Attach, 0);
  cpu.returns(interfaces::ESCpuSystemW::Attach, 0);
  ASSERT_EQ(create(1, ClassId::CommunicationW), 0);
  ASSERT_EQ(create(2, ClassId::SystemW), 0);
  ASSERT_EQ(create(3, ClassId::DeviceBlockW), 0);
  ASSERT_EQ(create(4, ClassId::CpuSystemW), 0);
  protocol::Reader blockAttached = answer(call<protocol::op::DeviceBlockWAttach>(3, uint64_t{1}));
  EXPECT_EQ(next<int32_t>(blockAttached), 0);
  protocol::Reader cpuAttached = answer(call<protocol::op::CpuSystemWAttach>(4, uint64_t{1}));
  EXPECT_EQ(next<int32_t>(cpuAttached), 0);

  session.reset();
  const auto releasedAt = [](const auto& fake) {
    const auto releases = fake.callsOf(interfaces::unknown::Release);
    return releases.empty() ? std::size_t{0} : releases.back().order;
  };
  const std::size_t order[] = {releasedAt(cpu), releasedAt(block), releasedAt(system),
                               releasedAt(communication)};
  for (std::size_t i = 0; i < 4; ++i) ASSERT_NE(order[i], 0U) << "object " << i;
  EXPECT_LT(order[0], order[1]);
  EXPECT_LT(order[1], order[2]);
  EXPECT_LT(order[2], order[3]);
  EXPECT_EQ(communication.references(), 0);
}

}  // namespace
}  // namespace Morvane::agent
