// A named plant served by morvane-agent: its SLMP face and the library's calls through the agent
// see one memory, its state file survives a kill -9, `morvane plant`'s requests reach it over the
// agent's endpoint, and two runs of the tool share it. Each test serves a plant of its own name,
// on a free SLMP port of loopback.
#include <gtest/gtest.h>

#include <morvane/agent.h>
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "transport/owned_handle.h"
#else
#include <sys/stat.h>
#endif

#include "child_process.h"
#include "remote/channel.h"
#include "remote_fixture.h"
#include "slmp_client.h"
#include "transport/endpoint.h"

namespace Morvane::testing {
namespace {

using namespace std::chrono_literals;
using slmp::testing::asciiFrame;
using slmp::testing::binaryFrame;
using slmp::testing::Bytes;
using slmp::testing::Client;
using slmp::testing::Transport;

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's identity (its inode; on Windows its file index): a file renamed into place is a new
// one, a file rewritten in place is not.
#ifdef _WIN32
uint64_t inodeOf(const std::filesystem::path& path) {
  const transport::OwnedHandle file(
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (file.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file.get(), &information))
    return 0;
  return uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
}
#else
uint64_t inodeOf(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}
#endif

std::filesystem::path scratch(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("morvane-" + name);
  std::filesystem::create_directories(folder);
  return folder;
}

const char* agentProgram() {
  const char* agent = std::getenv("MORVANE_AGENT");
  return agent != nullptr ? agent : "morvane-agent";
}

// One request of `morvane plant` through the agent, as the tool makes it: its exit status and
// what it wrote (standard output and error).
struct Asked {
  int status = -1;
  std::string output;
};
Asked ask(const std::string& name, const std::filesystem::path& folder,
          const std::vector<std::string>& request) {
  std::vector<std::string> words{agentProgram(), "--plant", name};
  words.insert(words.end(), request.begin(), request.end());
  const auto output = folder / "asked.out";
  ChildProcess asking(words, {}, output);
  Asked asked;
  asked.status = asking.wait();
  asked.output = readText(output);
  // Windows writes a line's end as \r\n.
  std::erase(asked.output, '\r');
  return asked;
}

// The first SLMP port that a status names ("slmp 127.0.0.1:PORT ..."), else 0.
uint16_t slmpPort(const std::string& status) {
  const auto at = status.find("slmp 127.0.0.1:");
  return at == std::string::npos ? 0 : static_cast<uint16_t>(std::stoul(status.substr(at + 15)));
}

// One served plant: the agent (or the tool that becomes it), ready once its status names an SLMP
// port.
class ServedPlant {
 public:
  ServedPlant(const std::string& name, const std::filesystem::path& folder,
              const std::vector<std::string>& words)
      : process_(words, {}, folder / "agent.out") {
    for (auto waited = 0ms; waited < 20s && port_ == 0; waited += 100ms) {
      std::this_thread::sleep_for(100ms);
      port_ = slmpPort(ask(name, folder, {"--plant-status"}).output);
    }
    if (port_ == 0)
      ADD_FAILURE() << "no status of the plant " << name << ": " << readText(folder / "agent.out");
  }
  uint16_t port() const { return port_; }
  void kill() { process_.kill(); }
  int wait() { return process_.wait(); }

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
};

std::vector<std::string> serveWords(const std::string& name, const std::filesystem::path& state) {
  return {agentProgram(), "--plant",         name, "--slmp", "0", "--sim-tick-ms", "0", "--state",
          state.string(), "--state-seconds", "1"};
}

// D-words over SLMP (3E binary, TCP): a write of `values` from `start`, or a read of `count`.
void slmpWrite(uint16_t port, uint32_t start, const std::vector<uint16_t>& values) {
  Bytes data{static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
             static_cast<uint8_t>(start >> 16), 0xA8};
  slmp::testing::putU16(data, static_cast<uint16_t>(values.size()));
  for (const uint16_t v : values) slmp::testing::putU16(data, v);
  Client client(Transport::Tcp, port);
  const auto answer = client.exchange(binaryFrame(0x1401, 0, data));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)[9] | (*answer)[10] << 8, 0);
}

std::string slmpReadAscii(uint16_t port, const std::string& device) {
  Client client(Transport::Udp, port);
  const auto answer = client.exchange(asciiFrame(0x0401, 0, device + "0001"));
  if (!answer) return "no answer";
  return slmp::testing::text(*answer).substr(18);  // end code, then the word
}

class PlantService : public RemoteTest {
 protected:
  PlantService() : name(uniqueEndpoint("plant").substr(5)), folder(scratch(name)) {
    AgentOptions served;
    served.endpoint = "plant-" + name;
    served.startAgent = false;
    served.callTimeLimit = 30s;
    use(served);
  }
  ~PlantService() override {
    remote::Channel::instance().disconnect();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // D-words through the library in this process, which reaches the served plant.
  std::vector<uint64_t> libraryRead(const char16_t* device, uint32_t count,
                                    std::vector<uint8_t> host = {192, 168, 3, 39}) {
    std::vector<uint64_t> words;
    withBlock(std::move(host), [&](MRVDeviceBlockW& block) {
      EXPECT_EQ(block.ReadDirect(count, device, words, false), 0);
    });
    return words;
  }
  void libraryWrite(const char16_t* device, const std::vector<uint64_t>& words) {
    withBlock({192, 168, 3, 39}, [&](MRVDeviceBlockW& block) {
      EXPECT_EQ(block.WriteDirect(device, words, false), 0);
    });
  }

  std::string name;
  std::filesystem::path folder;

 private:
  template <class Use>
  void withBlock(std::vector<uint8_t> host, Use use) {
    std::unique_ptr<MRVCommunicationW> communication;
    std::unique_ptr<MRVDeviceBlockW> block;
    ASSERT_EQ(MRVCommunicationW::CreateCommunicationW(communication), 0);
    ASSERT_EQ(MRVDeviceBlockW::CreateDeviceBlockW(block), 0);
    ECMOPEN parameters;
    parameters.lpszHostAddress = std::move(host);
    ASSERT_EQ(communication->Open(parameters), 0);
    ASSERT_EQ(block->Attach(*communication), 0);
    use(*block);
    block->Detach();
    communication->Close();
  }
};

TEST_F(PlantService, SlmpAndTheLibraryThroughTheAgentShareOneMemory) {
  ServedPlant plant(name, folder, serveWords(name, folder / "state.json"));
  ASSERT_NE(plant.port(), 0);
  slmpWrite(plant.port(), 300, {0x1234, 7});
  EXPECT_EQ(libraryRead(u"D300", 2), (std::vector<uint64_t>{0x1234, 7}));

  libraryWrite(u"D310", {0xBEEF});
  EXPECT_EQ(slmpReadAscii(plant.port(), "D*000310"), "0000BEEF");
}

TEST_F(PlantService, TheStateFileSurvivesAKill) {
  const auto state = folder / "state.json";
  {
    ServedPlant plant(name, folder, serveWords(name, state));
    ASSERT_NE(plant.port(), 0);
    for (auto waited = 0ms; waited < 10s && !std::filesystem::exists(state); waited += 100ms) {
      std::this_thread::sleep_for(100ms);
    }
    const uint64_t first = inodeOf(state);
    ASSERT_NE(first, 0U);
    slmpWrite(plant.port(), 400, {4242});
    // Saved every second, by a new file renamed over the old.
    for (auto waited = 0ms; waited < 10s; waited += 100ms) {
      if (readText(state).find("4242") != std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(readText(state).find("4242"), std::string::npos);
    EXPECT_NE(inodeOf(state), first);  // a new file, renamed over the old one
    plant.kill();
  }
  ServedPlant again(name, folder, serveWords(name, state));
  ASSERT_NE(again.port(), 0);
  EXPECT_EQ(slmpReadAscii(again.port(), "D*000400"),
            "0000"
            "1092");  // 4242
}

// A state file that can no longer be written: the stop says so with the tool's status for a file
// that cannot be written, and the agent's log never claims a save at its end.
TEST_F(PlantService, AStateFileThatCannotBeWrittenIsNeverReportedSaved) {
  const auto states = folder / "states";
  std::filesystem::create_directories(states);
  ServedPlant plant(name, folder, serveWords(name, states / "state.json"));
  ASSERT_NE(plant.port(), 0);
  std::filesystem::remove_all(states);
  const Asked stopped = ask(name, folder, {"--plant-stop"});
  EXPECT_EQ(stopped.status, 2) << stopped.output;
  EXPECT_NE(stopped.output.find("stopping without its state saved"), std::string::npos)
      << stopped.output;
  EXPECT_EQ(plant.wait(), 0);
  const std::string log = readText(folder / "agent.out");
  EXPECT_NE(log.find("state not saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("state saved to"), std::string::npos) << log;
}

// Polls the status until it holds `wanted`; the status last read.
std::string statusWith(const std::string& name, const std::filesystem::path& folder,
                       const std::string& wanted) {
  std::string status;
  for (auto waited = 0ms; waited < 10s; waited += 100ms) {
    status = ask(name, folder, {"--plant-status"}).output;
    if (status.find(wanted) != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  return status;
}

// status, save, load and stop over the plant's endpoint: the status's counts follow the clients,
// each failure is one line in the tool's words with the tool's exit status.
TEST_F(PlantService, TheRequestsOfMorvanePlantComeOverTheAgentsEndpoint) {
  const auto state = folder / "state.json";
  ServedPlant plant(name, folder, serveWords(name, state));
  ASSERT_NE(plant.port(), 0);
  Asked status = ask(name, folder, {"--plant-status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.output.find("plant " + name + "\n"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("agent clients 0 now, 0 so far\n"), std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find(", cpu iqr: clients 0 now, frames 0, dropped 0\n"),
            std::string::npos)
      << status.output;
  // --slmp gives the first CPU its port, and none to the others.
  EXPECT_EQ(status.output.find("slmp 127.0.0.1:", status.output.find("cpu iqr: ")),
            std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("state " + state.string() + " every 1 s, "), std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("calls 0\n"), std::string::npos) << status.output;

  slmpWrite(plant.port(), 300, {77});
  libraryWrite(u"D301", {78});  // this process stays connected: one agent client
  status = ask(name, folder, {"--plant-status"});
  EXPECT_NE(status.output.find("agent clients 1 now, 1 so far\n"), std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("frames 1, "), std::string::npos) << status.output;
  EXPECT_EQ(status.output.find("calls 0\n"), std::string::npos) << status.output;
  remote::Channel::instance().disconnect();
  status.output = statusWith(name, folder, "agent clients 0 now, 1 so far\n");
  EXPECT_NE(status.output.find("agent clients 0 now, 1 so far\n"), std::string::npos)
      << status.output;
  EXPECT_NE(statusWith(name, folder, "last saved").find("last saved "), std::string::npos);

  const auto snapshot = folder / "snapshot.json";
  EXPECT_EQ(ask(name, folder, {"--plant-save", snapshot.string()}).status, 0);
  slmpWrite(plant.port(), 300, {1, 2});
  EXPECT_EQ(ask(name, folder, {"--plant-load", snapshot.string()}).status, 0);
  EXPECT_EQ(slmpReadAscii(plant.port(), "D*000300"), "0000004D");  // 77 again
  EXPECT_EQ(slmpReadAscii(plant.port(), "D*000301"), "0000004E");  // 78

  {
    std::ofstream bad(folder / "bad.json");
    bad << "{\n  \"cpus\": 5\n}\n";
  }
  struct Refusal {
    std::vector<std::string> request;
    std::string line;
  };
  const std::vector<Refusal> refusals{
      {{"--plant-save", (folder / "no-folder" / "x.json").string()}, "morvane: cannot write "},
      {{"--plant-load", (folder / "missing.json").string()},
       "morvane: " + (folder / "missing.json").string() + ":0:0: cannot read the file"},
      {{"--plant-load", (folder / "bad.json").string()},
       "morvane: " + (folder / "bad.json").string() + ":2:"},
  };
  for (const Refusal& refusal : refusals) {
    const Asked asked = ask(name, folder, refusal.request);
    EXPECT_EQ(asked.status, 2) << refusal.request[1];
    EXPECT_EQ(asked.output.rfind(refusal.line, 0), 0U) << asked.output;
    EXPECT_EQ(std::count(asked.output.begin(), asked.output.end(), '\n'), 1) << asked.output;
  }
  EXPECT_EQ(slmpReadAscii(plant.port(), "D*000300"), "0000004D");  // nothing loaded

  slmpWrite(plant.port(), 302, {4321});
  const Asked stopped = ask(name, folder, {"--plant-stop"});
  EXPECT_EQ(stopped.status, 0) << stopped.output;
  EXPECT_NE(readText(state).find("4321"), std::string::npos);  // saved before the answer
  EXPECT_EQ(plant.wait(), 0);
  const Asked after = ask(name, folder, {"--plant-status"});
  EXPECT_EQ(after.status, 3);
  EXPECT_EQ(after.output, "morvane: no plant " + name + " is served (morvane plant serve --name " +
                              name + " serves it)\n");
}

// The requests reach only a plant's agent, and only through the agent's check of its peer.
TEST_F(PlantService, OnlyAServedPlantOfThisUserAnswers) {
  {
    // An agent on the plant's endpoint that serves no named plant.
    ChildProcess agent({agentProgram(), "--endpoint", "plant-" + name, "--sim"}, {},
                       folder / "agent.out");
    const std::string line = "morvane: this agent serves no named plant\n";
    Asked asked;
    for (auto waited = 0ms; waited < 10s && asked.output != line; waited += 100ms) {
      std::this_thread::sleep_for(100ms);
      asked = ask(name, folder, {"--plant-status"});
    }
    EXPECT_EQ(asked.output, line);
    EXPECT_EQ(asked.status, 3);
  }
  std::filesystem::remove(folder / "agent.out");
  // A plant's agent that takes every peer for another user's: the request is refused.
  ChildProcess agent(
      {agentProgram(), "--plant", name, "--sim-tick-ms", "0", "--test-refuse-every-peer"}, {},
      folder / "agent.out");
  for (auto waited = 0ms; waited < 10s; waited += 100ms) {
    if (readText(folder / "agent.out").find("serving") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  const Asked asked = ask(name, folder, {"--plant-status"});
  EXPECT_EQ(asked.status, 3);
  EXPECT_EQ(asked.output.rfind("morvane: the plant " + name + ": ", 0), 0U) << asked.output;
  EXPECT_EQ(asked.output.find("agent clients"), std::string::npos) << asked.output;
  EXPECT_NE(readText(folder / "agent.out").find("only the agent's own user may connect"),
            std::string::npos);
}

// A loopback port free now, for a scenario that names its ports.
uint16_t freePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// Each CPU that the scenario gives a port answers SLMP there, on its own memory.
TEST_F(PlantService, EachCpuWithAPortAnswersSlmpOnItsOwnMemory) {
  const uint16_t first = freePort();
  uint16_t second = freePort();
  while (second == first) second = freePort();
  const auto scenario = folder / "two.json";
  {
    std::ofstream file(scenario);
    file << "{\"cpus\": [\n"
            "  {\"id\": \"a\", \"series\": \"IQR\", \"model\": \"R16SIMCPU\", \"ip\": "
            "\"192.168.3.39\", \"slmpPort\": "
         << first
         << "},\n"
            "  {\"id\": \"b\", \"series\": \"Q\", \"model\": \"Q16SIMCPU\", \"ip\": "
            "\"192.168.3.40\", \"slmpPort\": "
         << second << "}]}\n";
  }
  ServedPlant plant(
      name, folder,
      {agentProgram(), "--plant", name, "--sim", scenario.string(), "--sim-tick-ms", "0"});
  ASSERT_EQ(plant.port(), first);
  const std::string status = ask(name, folder, {"--plant-status"}).output;
  EXPECT_NE(status.find("slmp 127.0.0.1:" + std::to_string(first) + " tcp udp, cpu a: "),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("slmp 127.0.0.1:" + std::to_string(second) + " tcp udp, cpu b: "),
            std::string::npos)
      << status;

  slmpWrite(first, 500, {0x1111});
  slmpWrite(second, 501, {0x2222});
  EXPECT_EQ(slmpReadAscii(first, "D*000500"), "00001111");
  EXPECT_EQ(slmpReadAscii(second, "D*000500"), "00000000");  // not on the other CPU
  EXPECT_EQ(slmpReadAscii(first, "D*000501"), "00000000");
  EXPECT_EQ(libraryRead(u"D500", 2, {192, 168, 3, 39}), (std::vector<uint64_t>{0x1111, 0}));
  EXPECT_EQ(libraryRead(u"D500", 2, {192, 168, 3, 40}), (std::vector<uint64_t>{0, 0x2222}));
  EXPECT_NE(ask(name, folder, {"--plant-status"}).output.find("frames 3, "), std::string::npos);
}

#ifdef MORVANE_TOOL
// The tool's own runs, `write` then `read`, each a process of its own, share the plant that
// `morvane plant serve` serves.
TEST_F(PlantService, TwoRunsOfTheToolShareTheServedPlant) {
  ServedPlant plant(name, folder, {MORVANE_TOOL, "plant", "serve", "--name", name, "--slmp", "0"});
  ASSERT_NE(plant.port(), 0);
  ChildProcess write({MORVANE_TOOL, "write", "D300", "5", "--plant", name}, {},
                     folder / "write.out");
  EXPECT_EQ(write.wait(), 0) << readText(folder / "write.out");
  ChildProcess read({MORVANE_TOOL, "read", "D300", "1", "--plant", name}, {}, folder / "read.out");
  EXPECT_EQ(read.wait(), 0);
  const std::string out = readText(folder / "read.out");
  EXPECT_NE(out.find("morvane: using the served plant " + name), std::string::npos) << out;
  EXPECT_NE(out.find("5"), std::string::npos) << out;
  EXPECT_EQ(slmpReadAscii(plant.port(), "D*000300"), "00000005");

  ChildProcess stop({MORVANE_TOOL, "plant", "stop", "--name", name}, {}, folder / "stop.out");
  EXPECT_EQ(stop.wait(), 0) << readText(folder / "stop.out");
  EXPECT_EQ(plant.wait(), 0);
}

// One run of the tool: its exit status and both its streams (lines ending in \n).
struct ToolRan {
  int status = -1;
  std::string output;
};

ToolRan runTool(const std::filesystem::path& folder, std::vector<std::string> words,
                const std::vector<std::string>& variables = {}) {
  words.insert(words.begin(), MORVANE_TOOL);
  ChildProcess tool(words, variables, folder / "tool.out");
  ToolRan ran;
  ran.status = tool.wait();
  ran.output = readText(folder / "tool.out");
  // Windows' line ends as Unix ones.
  std::erase(ran.output, '\r');
  return ran;
}

// The tool and this program share the served plant, each way. The 32-bit tool hands the command
// to morvane-remote: the text's bytes (not ASCII, with a blank and a backslash) arrive as they
// were given, and MORVANE_PLANT names the plant as --plant does.
TEST_F(PlantService, TheToolAndAProgramShareTheServedPlant) {
  ServedPlant plant(name, folder, serveWords(name, folder / "state.json"));
  ASSERT_NE(plant.port(), 0);
  const ToolRan write = runTool(folder, {"write", "D330", "\xe6\x97\xa5\xe6\x9c\xac a\\b", "--type",
                                         "text", "--plant", name});
  EXPECT_EQ(write.status, 0) << write.output;
  EXPECT_EQ(write.output.rfind("morvane: using the served plant " + name + "\n", 0), 0U)
      << write.output;
  // E6 97 A5 E6 9C AC 20 61 5C 62, two bytes a word, the first in the low byte.
  EXPECT_EQ(libraryRead(u"D330", 5),
            (std::vector<uint64_t>{0x97E6, 0xE6A5, 0xAC9C, 0x6120, 0x625C}));

  libraryWrite(u"D340", {4242, 7});
  const ToolRan read = runTool(folder, {"read", "D340", "2", "--json"}, {"MORVANE_PLANT=" + name});
  EXPECT_EQ(read.status, 0) << read.output;
  EXPECT_NE(read.output.find("morvane: using the served plant " + name), std::string::npos)
      << read.output;
  EXPECT_NE(read.output.find("4242,"), std::string::npos) << read.output;
}

// Each failure has its status and one line, whether the tool or the one it hands over to finds
// it: a result code (1), bad usage (2), a plant of that name not served (3).
TEST_F(PlantService, TheToolsFailuresThroughAServedPlantKeepTheirStatus) {
  ServedPlant plant(name, folder, serveWords(name, folder / "state.json"));
  ASSERT_NE(plant.port(), 0);
  const std::string other = name + "-none";
  struct Row {
    std::vector<std::string> words;
    int status;
    std::string line;  // how the one failure line starts
  };
  const std::vector<Row> rows{
      {{"read", "Q100", "1", "--plant", name},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: result 0x0A000007 (167772167): unknown device"},
      {{"read", "D0", "0", "--plant", name}, 2, "morvane: COUNT must be at least 1"},
      {{"read", "D0", "1", "--plant", other},
       3,
       "morvane: the plant " + other + " is not served (morvane plant serve --name " + other +
           " serves it): "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.front() + " " + row.words[1] + " " + row.words.back());
    const ToolRan ran = runTool(folder, row.words);
    EXPECT_EQ(ran.status, row.status) << ran.output;
    const auto at = ran.output.find(row.line);
    EXPECT_NE(at, std::string::npos) << ran.output;
    // That line and at most the note of the plant used.
    std::string rest = ran.output;
    rest.erase(at, rest.find('\n', at) + 1 - at);
    EXPECT_TRUE(rest.empty() || rest == "morvane: using the served plant " + name + "\n")
        << ran.output;
  }
}
#endif

}  // namespace
}  // namespace Morvane::testing
