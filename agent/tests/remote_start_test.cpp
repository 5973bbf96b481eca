// Reaching the agent, on every platform: starting it on demand, the runtime's code passed on,
// a missing agent program and a refused protocol version as AgentError.
#include "remote_fixture.h"

namespace Morvane {
namespace {

using testing::kClassNotRegistered;
using testing::RemoteTest;

TEST_F(RemoteTest, StartsTheAgentOnDemandAndPassesTheRuntimesCodeOn) {
  // No server is registered in an agent without the simulated plant: the runtime's own code.
  std::unique_ptr<MRVCommunicationW> communication;
  EXPECT_EQ(MRVCommunicationW::CreateCommunicationW(communication), kClassNotRegistered);
  EXPECT_EQ(communication, nullptr);
  std::unique_ptr<MRVDeviceBlock> block;
  EXPECT_EQ(MRVDeviceBlock::CreateDeviceBlock(block), kClassNotRegistered);
}

TEST_F(RemoteTest, FailuresToReachAnAgentAreAgentErrors) {
  AgentOptions missing = options;
  missing.executable = "/nonexistent/morvane-agent";
  use(missing);
  {
    const std::string message = agentErrorOfCreate();
    EXPECT_NE(message.find("MRVSystemW::CreateSystemW"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot start the agent /nonexistent/morvane-agent"), std::string::npos)
        << message;
  }
  AgentOptions noStart = options;
  noStart.startAgent = false;
  use(noStart);
  EXPECT_NE(agentErrorOfCreate().find("no agent serves"), std::string::npos);
}

TEST_F(RemoteTest, AnAgentOfAnotherVersionRefusesTheClient) {
  remote::announceProtocolVersionForTests(protocol::kProtocolVersion + 1);
  const std::string message = agentErrorOfCreate();
  EXPECT_NE(message.find("the agent refused this client: this agent speaks protocol version " +
                         std::to_string(protocol::kProtocolVersion) + ", the client version " +
                         std::to_string(protocol::kProtocolVersion + 1)),
            std::string::npos)
      << message;
  // The next connection, of the right version, is served.
  remote::announceProtocolVersionForTests(protocol::kProtocolVersion);
  std::unique_ptr<MRVSystemW> system;
  EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);
}

}  // namespace
}  // namespace Morvane
