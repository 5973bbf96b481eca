// One client's session in the agent, against the recording fake: objects live under the client's
// handles and are released with the session; each operation's values travel in the direction it
// declares; the library's exceptions come back as kind and message; requests that break the
// protocol are refused.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/client_counts.h"
#include "host/plant_requests.h"
#include "protocol/errors.h"
#include "protocol/plant_requests.h"
#include "protocol/values.h"
#include "session_fixture.h"

namespace Morvane::agent {
namespace {

using protocol::ClassId;
using protocol::Control;
using protocol::ErrorKind;
using protocol::Reader;
using protocol::Reply;

using testing::call;
using testing::request;

using SessionTest = testing::SessionFixture;

TEST_F(SessionTest, ObjectsLiveUnderTheClientsHandlesAndGoWithTheSession) {
  auto& block = install<interfaces::ESDeviceBlockW>();
  block.returns(interfaces::ESDeviceBlockW::IsAccess, 7);
  ASSERT_EQ(create(5, ClassId::DeviceBlockW), 0);
  ASSERT_EQ(create(9, ClassId::DeviceBlockW), 0);
  Reader access = answer(call<protocol::op::DeviceBlockWIsAccess>(9));
  EXPECT_EQ(next<int32_t>(access), 7);
  EXPECT_EQ(block.references(), 2);

  answer(request(static_cast<uint16_t>(Control::Release), 5)).finish();
  EXPECT_EQ(block.releases(), 1U);
  EXPECT_THROW(session->answer(call<protocol::op::DeviceBlockWIsAccess>(5)),
               protocol::ProtocolError);
  EXPECT_EQ(session->objectCount(), 1U);

  // A client that goes leaves nothing behind.
  session.reset();
  EXPECT_EQ(block.references(), 0);
}

TEST_F(SessionTest, ACreateThatFailsHoldsNothing) {
  // No class is registered: the runtime's code comes back and the handle stays free.
  EXPECT_EQ(create(1, ClassId::SystemW), platform::kClassNotRegistered);
  EXPECT_EQ(session->objectCount(), 0U);
  EXPECT_EQ(create(1, ClassId::System), platform::kClassNotRegistered);
}

TEST_F(SessionTest, ValuesTravelInTheDirectionsTheOperationDeclares) {
  auto& block = install<interfaces::ESDeviceBlockW>();
  block.on(interfaces::ESDeviceBlockW::ReadDirect,
           [](uint32_t count, const char16_t*, uint64_t* values) {
             for (uint32_t i = 0; i < count; ++i) values[i] = 100 + i;
             return 3;
           });
  auto& system = install<interfaces::ESSystemW>();
  system.on(interfaces::ESSystemW::GetSupportCpuTypeSize, [](int32_t* size) {
    *size += 40;
    return 0;
  });
  ASSERT_EQ(create(1, ClassId::DeviceBlockW), 0);
  ASSERT_EQ(create(2, ClassId::SystemW), 0);

  // Out: nothing travels there, the filled array comes back.
  Reader read = answer(call<protocol::op::DeviceBlockWRead>(1, uint32_t{3}, String(u"D0"), false));
  EXPECT_EQ(next<int32_t>(read), 3);
  EXPECT_EQ(next<std::vector<uint64_t>>(read), (std::vector<uint64_t>{100, 101, 102}));
  read.finish();

  // InOut: the caller's value reaches the server, which changes it in place.
  Reader size = answer(call<protocol::op::SystemWTypeSize>(2, int32_t{2}));
  EXPECT_EQ(next<int32_t>(size), 0);
  EXPECT_EQ(next<int32_t>(size), 42);
  size.finish();
}

TEST_F(SessionTest, TheLibrarysExceptionsComeBackWithWhatTheyReached) {
  install<interfaces::ESDeviceBlock>();
  install<interfaces::ESDeviceBlockW>();
  ASSERT_EQ(create(1, ClassId::DeviceBlock), 0);
  ASSERT_EQ(create(2, ClassId::DeviceBlockW), 0);

  Reader empty =
      answer(call<protocol::op::DeviceBlockWrite32>(1, String(u"D0"), std::vector<uint32_t>{}),
             Reply::Threw);
  EXPECT_EQ(next<uint8_t>(empty), static_cast<uint8_t>(ErrorKind::OutOfRange));
  EXPECT_EQ(std::string(empty.utf8()), "MRVDeviceBlock::WriteDirect: arrayValue is empty");
  empty.finish();

  // A size refused before the array is made: it was never replaced, so nothing comes back for
  // it, while the InOut values come back as they stood.
  install<interfaces::ESSpecialUnitW>();
  ASSERT_EQ(create(3, ClassId::SpecialUnitW), 0);
  Reader negative =
      answer(call<protocol::op::SpecialUnitWData>(3, int32_t{5}, int32_t{-1}), Reply::Threw);
  EXPECT_EQ(next<uint8_t>(negative), static_cast<uint8_t>(ErrorKind::LengthError));
  EXPECT_EQ(std::string(negative.utf8()), "MRVSpecialUnitW::GetSLMPData: size is negative (-1)");
  EXPECT_EQ(next<int32_t>(negative), 5);
  EXPECT_EQ(next<int32_t>(negative), -1);
  EXPECT_TRUE(negative.takeNil());
  negative.finish();
}

TEST_F(SessionTest, AnAttachNamesTheCommunicationObjectByItsHandle) {
  auto& communication = install<interfaces::ESCommunicationW>();
  auto& cpu = install<interfaces::ESCpuSystemW>();
  std::vector<void*> attached;
  cpu.on(interfaces::ESCpuSystemW::Attach, [&](void* peer) {
    attached.push_back(peer);
    return 0;
  });
  ASSERT_EQ(create(1, ClassId::CommunicationW), 0);
  ASSERT_EQ(create(2, ClassId::CpuSystemW), 0);
  answer(call<protocol::op::CpuSystemWAttach>(2, uint64_t{1}));
  answer(request(static_cast<uint16_t>(Control::Release), 1));
  // Handle 0 is a released communication object: the server gets a null pointer.
  answer(call<protocol::op::CpuSystemWAttach>(2, uint64_t{0}));
  EXPECT_EQ(attached, (std::vector<void*>{communication.pointer(), nullptr}));
}

// The plant requests go to the process's answerer, or are refused as no plant; a connection
// counts among the clients from its first request that is no plant request until it ends.
TEST_F(SessionTest, PlantRequestsReachTheServedPlantAndDoNotCountAsClients) {
  struct Recorder final : PlantRequests {
    protocol::Writer answer(protocol::Control request, const std::string& path) override {
      asked.emplace_back(static_cast<uint16_t>(request), path);
      return protocol::plantDone("done " + path);
    }
    std::vector<std::pair<uint16_t, std::string>> asked;
  };
  const auto plantAnswer = [&](const std::vector<uint8_t>& message) {
    const protocol::MessageBytes reply = session->answer(message).joined();
    const std::vector<uint8_t> payload(reply.begin() + protocol::kLengthBytes, reply.end());
    protocol::Reader reader(payload);
    return protocol::readPlantAnswer(reader);
  };
  const auto status = static_cast<uint16_t>(Control::PlantStatus);
  const ClientCounts before = clientCounts();

  const protocol::PlantAnswer none = plantAnswer(request(status, 0));
  EXPECT_FALSE(none.done);
  EXPECT_EQ(none.failure, protocol::PlantFailure::NoPlant);
  EXPECT_EQ(none.text, "this agent serves no named plant");

  Recorder recorder;
  answerPlantRequestsWith(&recorder);
  protocol::Writer saving(protocol::plantRequestFields(Control::PlantSave));
  protocol::writePlantRequest(saving, Control::PlantSave, "/tmp/p.json");
  const std::span<const uint8_t> bytes = saving.finish();
  const protocol::PlantAnswer saved =
      plantAnswer(std::vector<uint8_t>(bytes.begin() + protocol::kLengthBytes, bytes.end()));
  answerPlantRequestsWith(nullptr);
  EXPECT_TRUE(saved.done);
  EXPECT_EQ(saved.text, "done /tmp/p.json");
  EXPECT_EQ(recorder.asked, (std::vector<std::pair<uint16_t, std::string>>{{5, "/tmp/p.json"}}));
  EXPECT_EQ(clientCounts().now, before.now);  // plant requests alone: not a client
  EXPECT_EQ(clientCounts().sofar, before.sofar);

  install<interfaces::ESDeviceBlockW>();
  ASSERT_EQ(create(1, ClassId::DeviceBlockW), 0);
  ASSERT_EQ(create(2, ClassId::DeviceBlockW), 0);
  EXPECT_EQ(clientCounts().now, before.now + 1);  // once, however many requests
  EXPECT_EQ(clientCounts().sofar, before.sofar + 1);
  session.reset();
  EXPECT_EQ(clientCounts().now, before.now);
  EXPECT_EQ(clientCounts().sofar, before.sofar + 1);
}

TEST_F(SessionTest, RefusesRequestsThatBreakTheProtocol) {
  install<interfaces::ESDeviceBlockW>();
  ASSERT_EQ(create(1, ClassId::DeviceBlockW), 0);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
      {"an unknown operation", request(999, 1)},
      {"a control number past the last", request(8, 1)},
      {"a plant status with a value too many",
       request(static_cast<uint16_t>(Control::PlantStatus), 0, uint8_t{1})},
      {"a plant save without its file", request(static_cast<uint16_t>(Control::PlantSave), 0)},
      {"a handle it does not hold", call<protocol::op::DeviceBlockWIsAccess>(2)},
      {"a handle of another class", call<protocol::op::CpuSystemWIsAccess>(1)},
      {"a value too many", call<protocol::op::DeviceBlockWIsAccess>(1, int32_t{0})},
      {"a value missing", call<protocol::op::DeviceBlockWRead>(1, uint32_t{1})},
      {"a value of the wrong type", call<protocol::op::DeviceBlockWRead>(1, true, true, true)},
      {"a create under handle 0", request(static_cast<uint16_t>(Control::Create), 0, uint8_t{6})},
      {"a create under a handle in use",
       request(static_cast<uint16_t>(Control::Create), 1, uint8_t{6})},
      {"a create of no class", request(static_cast<uint16_t>(Control::Create), 3, uint8_t{11})},
      {"a release of a handle it does not hold",
       request(static_cast<uint16_t>(Control::Release), 3)},
      {"an Attach to a released communication object never held",
       call<protocol::op::DeviceBlockWAttach>(1, uint64_t{0})},
  };
  for (const auto& [what, message] : cases) {
    EXPECT_THROW(session->answer(message), protocol::ProtocolError) << what;
  }
  EXPECT_EQ(session->objectCount(), 1U);
}

}  // namespace
}  // namespace Morvane::agent
