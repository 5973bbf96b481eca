// The errors a session sends back, by their exact kind and text, against the recording fake:
// an AllocationError with its operation, argument and value; an answer one element past the
// message limit (and the largest one within it); and the order in which a gone client's
// objects are released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/errors.h"
#include "session_fixture.h"

namespace Morvane::agent {
namespace {

using protocol::ClassId;
using protocol::ErrorKind;
using protocol::Reply;
using testing::call;
using testing::request;

class SessionErrors : public testing::SessionFixture {};

TEST_F(SessionErrors, AnAllocationErrorComesBackWithItsOperationArgumentAndValue) {
  install<interfaces::ESDeviceBlockW>();
  ASSERT_EQ(create(1, ClassId::DeviceBlockW), 0);
  protocol::Reader huge =
      answer(call<protocol::op::DeviceBlockWRead>(1, uint32_t{0xFFFFFFFFU}, String(u"D0"), true),
             Reply::Threw);
  EXPECT_EQ(next<uint8_t>(huge), static_cast<uint8_t>(ErrorKind::Allocation));
  EXPECT_EQ(std::string(huge.utf8()),
            "MRVDeviceBlockW::ReadDirect: dwLength 4294967295 cannot be allocated (times 16 it "
            "does not fit in 32 bits)");
  EXPECT_TRUE(huge.takeNil()) << "the array was never replaced";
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
