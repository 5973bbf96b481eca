// Reaching the agent, on every platform: the agent program's search, starting it on demand,
// the runtime's code passed on, a started agent's log kept out of the client's standard error,
// an agent that ends at its start with its own reason, a missing agent program and a refused
// protocol version as AgentError.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "remote/agent_program.h"
#include "remote/connect.h"
#include "remote_fixture.h"
#include "transport/endpoint.h"

namespace Morvane {
namespace {

using testing::kClassNotRegistered;
using testing::RemoteTest;
using testing::setEnvironment;

namespace fs = std::filesystem;

using remote::kAgentProgramName;

// Folders beside the program, of the installation, and a current directory, each of which may
// hold an agent program; the current directory is restored at the end.
class AgentSearch : public ::testing::Test {
 protected:
  AgentSearch()
      : root(fs::temp_directory_path() / testing::uniqueEndpoint("search")),
        beside(root / "app"),
        installed(root / "prefix" / "bin"),
        current(root / "work"),
        previous(fs::current_path()) {
    for (const fs::path& folder : {beside, installed, current}) fs::create_directories(folder);
    fs::current_path(current);
  }
  ~AgentSearch() override {
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static void plant(const fs::path& folder) {
    std::ofstream(folder / kAgentProgramName) << "agent";
  }

  std::string found(const AgentOptions& options = {}, const char* configured = nullptr) const {
    return remote::findAgentProgram(options, configured, beside.string(), installed.string());
  }

  fs::path root, beside, installed, current, previous;
};

TEST_F(AgentSearch, TheOptionThenTheEnvironmentThenBesideTheProgramThenTheInstallation) {
  plant(beside);
  plant(installed);
  AgentOptions told;
  told.executable = (root / "told" / kAgentProgramName).string();
  EXPECT_EQ(found(told, "/elsewhere/agent"), told.executable);
  EXPECT_EQ(found({}, "/elsewhere/agent"), "/elsewhere/agent");
  EXPECT_EQ(found({}, ""), (beside / kAgentProgramName).string());
  fs::remove(beside / kAgentProgramName);
  EXPECT_EQ(found(), (installed / kAgentProgramName).string());
}

TEST_F(AgentSearch, AToldNameWithoutRootIsTakenFromTheCurrentDirectory) {
  AgentOptions told;
  told.executable = kAgentProgramName;
  EXPECT_EQ(fs::path(found(told)), fs::current_path() / kAgentProgramName);
  EXPECT_EQ(fs::path(found({}, kAgentProgramName)), fs::current_path() / kAgentProgramName);
}

TEST_F(AgentSearch, NeverTheCurrentDirectoryNorARelativeInstallationUnasked) {
  plant(current);
  fs::create_directories(current / "bin");
  plant(current / "bin");
  for (const std::string& installation : {installed.string(), std::string("bin")}) {
    try {
      const std::string program =
          remote::findAgentProgram({}, nullptr, beside.string(), installation);
      ADD_FAILURE() << "found " << program;
    } catch (const remote::LinkError& error) {
      const std::string message = error.what();
      EXPECT_NE(
          message.find("no agent program: " + std::string(kAgentProgramName) + " is neither in " +
                       beside.string() + " (beside this program) nor in " + installation +
                       " (the installation's programs)"),
          std::string::npos)
          << message;
    }
  }
}

TEST_F(RemoteTest, StartsTheAgentOnDemandAndPassesTheRuntimesCodeOn) {
  // No server is registered in an agent without the simulated plant: the runtime's own code.
  std::unique_ptr<MRVCommunicationW> communication;
  EXPECT_EQ(MRVCommunicationW::CreateCommunicationW(communication), kClassNotRegistered);
  EXPECT_EQ(communication, nullptr);
  std::unique_ptr<MRVDeviceBlock> block;
  EXPECT_EQ(MRVDeviceBlock::CreateDeviceBlock(block), kClassNotRegistered);
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(RemoteTest, AStartedAgentLogsToTheUsersAgentLogNotToTheClientsStandardError) {
  ::testing::internal::CaptureStderr();
  connectAgent();
  connectAgent();  // the connection is open: nothing more happens
  std::unique_ptr<MRVSystemW> system;
  EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);
  const std::string clientError = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(clientError.find("morvane-agent"), std::string::npos) << clientError;
  const std::string log = fileText(transport::startedAgentLog());
  EXPECT_NE(log.find("]: serving "), std::string::npos) << log;
  EXPECT_NE(log.find(endpoint), std::string::npos) << log;
}

TEST_F(RemoteTest, AnAgentThatEndsAtItsStartGivesItsOwnReason) {
  const std::string scenario = ::testing::TempDir() + "morvane_remote_bad_scenario.json";
  std::ofstream(scenario, std::ios::binary) << "{\"cpus\": [}";
  setEnvironment("MORVANE_AGENT_SIM", scenario.c_str());
  try {
    connectAgent();
    ADD_FAILURE() << "the agent served a scenario that does not load";
  } catch (const AgentStartError& error) {
    EXPECT_EQ(error.status(), 2);
    EXPECT_EQ(error.kind(), AgentError::Kind::notStarted);
    EXPECT_EQ(std::string(error.reason()).rfind(scenario + ":1:", 0), 0u) << error.reason();
    const std::string message = error.what();
    EXPECT_NE(message.find("Morvane::connectAgent: the agent "), std::string::npos) << message;
    EXPECT_NE(message.find("ended at its start with status 2: " + scenario + ":1:"),
              std::string::npos)
        << message;
  }
  setEnvironment("MORVANE_AGENT_SIM", "");
  std::filesystem::remove(scenario);
  // The next start, without that scenario, serves.
  std::unique_ptr<MRVSystemW> system;
  EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);
}

// The agent that a client starts, as its options ask: the simulated plant and further arguments,
// with no change to the program's environment; what the agent refuses is its own reason.
TEST_F(RemoteTest, AStartedAgentTakesThePlantAndTheArgumentsOfTheOptions) {
  const std::string scenario = ::testing::TempDir() + "morvane_remote_bad_options.json";
  std::ofstream(scenario, std::ios::binary) << "{\"cpus\": [}";
  struct Case {
    std::string plant;
    std::vector<std::string> arguments;
    int32_t created;     // CreateCommunicationW's code when the agent serves
    std::string reason;  // the start of the agent's own last line when it does not
  };
  const std::vector<Case> cases{
      {"default", {"--sim-tick-ms", "0"}, 0, ""},
      {"", {}, kClassNotRegistered, ""},
      {scenario, {}, 0, scenario + ":1:"},
      {"default", {"--no-such-option"}, 0, "The following argument was not expected: --no-such"},
      {"default", {"--sim-tick-ms", "60001"}, 0, "--sim-tick-ms: Value 60001 not in range"},
  };
  for (const Case& c : cases) {
    AgentOptions asked = options;
    asked.endpoint = testing::uniqueEndpoint("options");
    asked.simulatedPlant = c.plant;
    asked.agentArguments = c.arguments;
    use(asked);
    std::unique_ptr<MRVCommunicationW> communication;
    try {
      EXPECT_EQ(MRVCommunicationW::CreateCommunicationW(communication), c.created) << c.plant;
      EXPECT_EQ(c.reason, "") << c.plant << " served";
    } catch (const AgentStartError& error) {
      EXPECT_EQ(error.status(), 2);
      EXPECT_EQ(std::string(error.reason()).rfind(c.reason, 0), 0u)
          << c.plant << ": " << error.reason();
      EXPECT_NE(c.reason, "") << error.what();
    }
    communication.reset();
    remote::Channel::instance().disconnect();
  }
  std::filesystem::remove(scenario);
}

// The command line of a started agent: its endpoint, then --parent only when asked for, the idle
// time as asked, the plant, and the further arguments last.
TEST(AgentCommand, SaysWhatTheOptionsAsk) {
  AgentOptions plain;
  EXPECT_EQ(remote::agentCommand("/bin/agent", "e", plain, 4321),
            (std::vector<std::string>{"/bin/agent", "--endpoint", "e"}));
  AgentOptions all;
  all.endWithThisProcess = true;
  all.idleTime = std::chrono::milliseconds(2500);
  all.simulatedPlant = "default";
  all.agentArguments = {"--max-clients", "16"};
  EXPECT_EQ(
      remote::agentCommand("/bin/agent", "e", all, 4321),
      (std::vector<std::string>{"/bin/agent", "--endpoint", "e", "--parent", "4321", "--idle-ms",
                                "2500", "--sim", "default", "--max-clients", "16"}));
}

// A started agent that ends with status 0 before it serves this client (it served another and
// ended on idle, or found its starter gone) is no failure to start: another is started in its
// place until the start time limit.
TEST_F(RemoteTest, AStartedAgentEndingWithStatusZeroIsStartedAgainUntilTheTimeLimit) {
  AgentOptions ending = options;
  ending.endpoint = testing::uniqueEndpoint("ending");
  ending.agentArguments = {"--parent", "2147483647"};  // no process has that number
  ending.startTimeLimit = std::chrono::milliseconds(1000);
  use(ending);
  const std::string message = agentErrorOfCreate();
  EXPECT_EQ(kind, AgentError::Kind::unreachable) << message;
  EXPECT_NE(message.find("did not answer at"), std::string::npos) << message;
  EXPECT_NE(message.find("within 1000 ms"), std::string::npos) << message;
}

#ifndef _WIN32
// An agent killed by a signal at its start ended with 128 plus the signal's number, as a shell
// counts it: a failure to start, not an agent that served and ended.
TEST_F(RemoteTest, AStartedAgentKilledAtItsStartIsAStartErrorWithItsSignal) {
  const std::string program = ::testing::TempDir() + "morvane_remote_killed_agent.sh";
  std::ofstream(program, std::ios::binary) << "#!/bin/sh\nkill -KILL $$\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  AgentOptions killed = options;
  killed.endpoint = testing::uniqueEndpoint("killed");
  killed.executable = program;
  use(killed);
  std::unique_ptr<MRVSystemW> system;
  try {
    static_cast<void>(MRVSystemW::CreateSystemW(system));
    ADD_FAILURE() << "no AgentStartError";
  } catch (const AgentStartError& error) {
    EXPECT_EQ(error.status(), 137) << error.what();
  }
  std::filesystem::remove(program);
}
#endif

TEST_F(RemoteTest, FailuresToReachAnAgentAreAgentErrors) {
  AgentOptions missing = options;
  missing.executable = "/nonexistent/morvane-agent";
  use(missing);
  {
    const std::string message = agentErrorOfCreate();
    EXPECT_NE(message.find("MRVSystemW::CreateSystemW"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot start the agent /nonexistent/morvane-agent"), std::string::npos)
        << message;
    EXPECT_EQ(kind, AgentError::Kind::unreachable) << message;
  }
  AgentOptions noStart = options;
  noStart.startAgent = false;
  use(noStart);
  EXPECT_NE(agentErrorOfCreate().find("no agent serves"), std::string::npos);
  EXPECT_EQ(kind, AgentError::Kind::unreachable);
}

// Each factory's AgentError names its own class and factory.
template <class Class>
std::string agentErrorOf(int32_t (*factory)(std::unique_ptr<Class>&)) {
  std::unique_ptr<Class> object;
  try {
    static_cast<void>(factory(object));
  } catch (const AgentError& error) {
    return error.what();
  }
  return "";
}

TEST_F(RemoteTest, EveryFactoryNamesItsClassInItsAgentError) {
  AgentOptions noStart = options;
  noStart.startAgent = false;
  use(noStart);
  const std::pair<std::string, std::string> cases[] = {
      {"MRVCommunication::CreateCommunication",
       agentErrorOf(&MRVCommunication::CreateCommunication)},
      {"MRVCommunicationW::CreateCommunicationW",
       agentErrorOf(&MRVCommunicationW::CreateCommunicationW)},
      {"MRVCpuSystem::CreateCpuSystem", agentErrorOf(&MRVCpuSystem::CreateCpuSystem)},
      {"MRVCpuSystemW::CreateCpuSystemW", agentErrorOf(&MRVCpuSystemW::CreateCpuSystemW)},
      {"MRVDeviceBlock::CreateDeviceBlock", agentErrorOf(&MRVDeviceBlock::CreateDeviceBlock)},
      {"MRVDeviceBlockW::CreateDeviceBlockW", agentErrorOf(&MRVDeviceBlockW::CreateDeviceBlockW)},
      {"MRVDeviceRandomW::CreateDeviceRandomW",
       agentErrorOf(&MRVDeviceRandomW::CreateDeviceRandomW)},
      {"MRVSpecialUnitW::CreateSpecialUnitW", agentErrorOf(&MRVSpecialUnitW::CreateSpecialUnitW)},
      {"MRVSystem::CreateSystem", agentErrorOf(&MRVSystem::CreateSystem)},
      {"MRVSystemW::CreateSystemW", agentErrorOf(&MRVSystemW::CreateSystemW)},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(message.rfind("Morvane agent: " + name + ": no agent serves", 0), 0U) << message;
  }
}

TEST_F(RemoteTest, AnAgentOfAnotherVersionRefusesTheClient) {
  remote::announceProtocolVersionForTests(protocol::kProtocolVersion + 1);
  const std::string message = agentErrorOfCreate();
  EXPECT_NE(message.find("the agent refused this client: this agent speaks protocol version " +
                         std::to_string(protocol::kProtocolVersion) + ", the client version " +
                         std::to_string(protocol::kProtocolVersion + 1)),
            std::string::npos)
      << message;
  EXPECT_EQ(kind, AgentError::Kind::refusing) << message;
  // The next connection, of the right version, is served.
  remote::announceProtocolVersionForTests(protocol::kProtocolVersion);
  std::unique_ptr<MRVSystemW> system;
  EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);
}

}  // namespace
}  // namespace Morvane
