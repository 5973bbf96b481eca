// What users get when something is wrong: one line on standard error and the documented exit
// status, for bad arguments, result codes of the plant, a fault of a scenario, a scenario that
// does not load and a refused write. The tool built over Morvane::remote runs the same cases
// through morvane-agent, each test in a process of its own: a process's runs share the agent of
// its first run, so each scenario has a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#if MORVANE_THROUGH_AGENT
#include "agent_run_tool.h"
#else
#include "run_tool.h"
#endif

namespace Morvane::cli::test {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string line;  // the start of the one line on standard error
};

TEST(Failures, EachGivesItsLineAndExitStatus) {
  const std::vector<Case> cases{
      {"unknown device",
       {"read", "Q100", "1"},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: result 0x0A000007 (167772167): "},
      {"count past the device",
       {"read", "D0", "100000"},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: result 0x0A000008 (167772168): "},
      {"count 0", {"read", "D0", "0"}, 2, "morvane: COUNT must be at least 1"},
      {"count past its range",
       {"read", "D0", "0x100000000"},
       2,
       "morvane: COUNT: '0x100000000' is out of range (0 to 4294967295)"},
      // Two arguments whose second is no number are two typed addresses.
      {"count not a number",
       {"read", "D0", "many"},
       2,
       "morvane: 'many' at character 2: expected a decimal number after M"},
      {"odd count for two-word values",
       {"read", "D0", "3", "--type", "f32"},
       2,
       "morvane: type f32 takes 2 elements a value: COUNT must be a multiple of 2"},
      {"bad hex",
       {"slmp", "19 0G"},
       2,
       "morvane: bad hex request at character 5 of '19 0G': not a hexadecimal digit"},
      {"unknown subcommand", {"frobnicate"}, 2, "morvane: unknown subcommand 'frobnicate'"},
      {"no subcommand", {}, 2, "morvane: name a subcommand (see morvane --help)"},
      {"missing value",
       {"write", "D100"},
       2,
       "morvane: write needs VALUE (see morvane write --help)"},
      {"value out of range",
       {"write", "D100", "70000", "--type", "u16"},
       2,
       "morvane: value '70000' is out of range (0 to 65535)"},
      {"unknown option",
       {"read", "D0", "1", "--frob"},
       2,
       "morvane: read: unknown option '--frob' (see morvane read --help)"},
      {"option of another subcommand",
       {"random", "--word", "D0", "--ansi"},
       2,
       "morvane: random: unknown option '--ansi'"},
      {"bad type",
       {"read", "D0", "1", "--type", "s8"},
       2,
       "morvane: --type: unknown type 's8' (f32, raw, s16, s32, text, u16 or u32)"},
      {"a type's number is no type name",
       {"read", "D0", "1", "--type", "5"},
       2,
       "morvane: --type: unknown type '5' (f32, raw, s16, s32, text, u16 or u32)"},
      {"a port past its range",
       {"read", "D0", "1", "--port", "70000"},
       2,
       "morvane: --port: '70000' is out of range (1 to 65535)"},
      {"a port at the edge", {"info", "--port", "0"}, 2, "morvane: --port: '0' is out of range"},
      {"a unit's I/O number past its range",
       {"slmp", "0101 0000", "--unit-io", "-5"},
       2,
       "morvane: --unit-io: '-5' is out of range (0 to 65535)"},
      {"a unit's station past its range",
       {"slmp", "0101 0000", "--unit-station", "256"},
       2,
       "morvane: --unit-station: '256' is out of range (0 to 255)"},
      {"a connection's network past its range",
       {"info", "--network", "0x100"},
       2,
       "morvane: --network: '0x100' is out of range (0 to 255)"},
      // Each documented range one past its edge (docs/cli.md), as numbers.
      {"--port one past",
       {"info", "--port", "65536"},
       2,
       "morvane: --port: '65536' is out of range (1 to 65535)"},
      {"--network one below",
       {"info", "--network", "-1"},
       2,
       "morvane: --network: '-1' is out of range (0 to 255)"},
      {"--station one past",
       {"info", "--station", "256"},
       2,
       "morvane: --station: '256' is out of range (0 to 255)"},
      {"--io one past",
       {"info", "--io", "65536"},
       2,
       "morvane: --io: '65536' is out of range (0 to 65535)"},
      {"--unit-network one past",
       {"slmp", "0101 0000", "--unit-network", "256"},
       2,
       "morvane: --unit-network: '256' is out of range (0 to 255)"},
      {"--timeout one past",
       {"info", "--timeout", "2147483648"},
       2,
       "morvane: --timeout: '2147483648' is out of range (0 to 2147483647)"},
      {"--cpu-timeout one past",
       {"info", "--cpu-timeout", "2147483648"},
       2,
       "morvane: --cpu-timeout: '2147483648' is out of range (0 to 2147483647)"},
      {"--cpu-type one past",
       {"info", "--cpu-type", "2147483648"},
       2,
       "morvane: --cpu-type: '2147483648' is out of range (0 to 2147483647)"},
      {"--timeout one below",
       {"info", "--timeout", "-1"},
       2,
       "morvane: --timeout: '-1' is out of range (0 to 2147483647)"},
      {"an option without its value",
       {"read", "D0", "1", "--port"},
       2,
       "morvane: --port takes one value (see morvane read --help)"},
      {"an unknown protocol",
       {"info", "--protocol", "x25"},
       2,
       "morvane: --protocol: unknown protocol 'x25' (tcp, udp or usb)"},
      {"an argument too many",
       {"info", "extra"},
       2,
       "morvane: info: unexpected argument 'extra' (see morvane info --help)"},
      {"an unknown option before the subcommand",
       {"--frob"},
       2,
       "morvane: unknown option '--frob' (see morvane --help)"},
      {"an interval of 0",
       {"watch", "D0", "1", "--interval", "0"},
       2,
       "morvane: --interval: '0' is out of range (1 ms to 24 h)"},
      {"a raw value below 0",
       {"write", "D100", "-1"},
       2,
       "morvane: value '-1' is out of range (0 to 18446744073709551615)"},
      {"an f32 past a single's range",
       {"write", "D100", "1e39", "--type", "f32"},
       2,
       "morvane: value '1e39' is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {"bad host",
       {"info", "--host", "192.168.3"},
       2,
       "morvane: --host takes an IPv4 address such as 192.168.3.39, not '192.168.3'"},
      {"bit form in the ANSI class",
       {"read", "M0", "1", "--bit", "--ansi"},
       2,
       "morvane: --bit needs the Unicode class: leave out --ansi"},
      {"no CPU at the host",
       {"info", "--host", "10.0.0.1"},
       3,
       "morvane: MRVCommunicationW::Open: result 0x0A000003 (167772163): "},
      {"random read with no device",
       {"random"},
       2,
       "morvane: name at least one device: --bit, --word, --dword or --qword"},
      {"restore of a missing file",
       {"restore", "no-such-folder/dump.json"},
       2,
       "morvane: cannot read the dump file no-such-folder/dump.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = ToolRun()(c.args);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err.substr(0, c.line.size()), c.line) << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    EXPECT_EQ(ran.out, "");
  }
}

// A scenario file in the temporary folder, removed at the end.
class ScenarioFile {
 public:
  ScenarioFile(const std::string& name, const std::string& text)
      : path_(::testing::TempDir() + name) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScenarioFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the tool printed and its status for one run with the tool's own server choice.
struct Started {
  int status;
  std::string out;
  std::string err;
};
Started runStarted(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  Console console(out, err, in);
  std::vector<std::string> argv{"morvane"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int status = run(argv, console, startServer);
  return {status, out.str(), err.str()};
}

TEST(Failures, AFaultOfTheScenarioReachesTheUserAsItsLine) {
  // One CPU, every block read answering the code of a dropped connection.
  const ScenarioFile file("morvane_cli_fault.json", R"({
    "cpus": [{"id": "iqr", "series": "IQR", "model": "R16SIMCPU", "ip": "192.168.3.39"}],
    "faults": {"rules": [{"operation": "blockRead", "result": 167772170}]}})");
  const Started ran = runStarted({"read", "D0", "1", "--sim", file.path()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("morvane: MRVDeviceBlockW::ReadDirect: result 0x0A00000A (167772170): "
                         "the connection dropped\n"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(ran.out, "");
}

TEST(Failures, ACodeWithoutTheSimulatorsTextHasTheRuntimesOnWindowsAndNoneElsewhere) {
  // Every block read answering E_FAIL, a code of the COM runtime's own.
  const ScenarioFile file("morvane_cli_runtime_code.json", R"({
    "cpus": [{"id": "iqr", "series": "IQR", "model": "R16SIMCPU", "ip": "192.168.3.39"}],
    "faults": {"rules": [{"operation": "blockRead", "result": -2147467259}]}})");
  const Started ran = runStarted({"read", "D0", "1", "--sim", file.path()});
  EXPECT_EQ(ran.status, 1);
  const std::string line = "morvane: MRVDeviceBlockW::ReadDirect: result 0x80004005 (-2147467259)";
  const size_t at = ran.err.find(line);
  ASSERT_NE(at, std::string::npos) << ran.err;
  const std::string rest = ran.err.substr(at + line.size());
#ifdef _WIN32
  EXPECT_EQ(rest.rfind(": ", 0), 0u) << ran.err;
  EXPECT_GT(rest.find('\n'), 2u) << ran.err;
#else
  EXPECT_EQ(rest, "\n");
#endif
}

TEST(Failures, AScenarioThatDoesNotLoadIsItsOneLineAndBadUsage) {
  const ScenarioFile bad("morvane_cli_bad.json", "{\"cpus\": [}");
  const Started ran = runStarted({"info", "--sim", bad.path()});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err.rfind("morvane: " + bad.path() + ":1:", 0), 0u) << ran.err;
  EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  EXPECT_EQ(ran.out, "");
}

TEST(Failures, WritesToAPlantThatIsNotSimulatedNeedConsent) {
  // A server that says it is not the simulated plant, over the simulated plant's objects.
  class Unsimulated final : public Server {
   public:
    explicit Unsimulated(std::unique_ptr<Server> inner) : inner_(std::move(inner)) {}
    bool simulated() const override { return false; }
    std::string describe(int32_t code) const override { return inner_->describe(code); }

   private:
    std::unique_ptr<Server> inner_;
  };
  ToolRun tool;
  auto starter = [simulated = tool.starter()](const ServerRequest& request,
                                              std::ostream& err) -> std::unique_ptr<Server> {
    return std::make_unique<Unsimulated>(simulated(request, err));
  };
  struct Consent {
    const char* what;
    std::vector<std::string> extra;
    bool terminal;
    std::string typed;
    int status;
    bool written;
  };
  const std::vector<Consent> cases{
      {"no terminal, no --yes", {}, false, "", 2, false},
      {"terminal, declined", {}, true, "n\n", 2, false},
      {"terminal, confirmed", {}, true, "y\n", 0, true},
      {"--yes", {"--yes"}, false, "", 0, true},
      {"--dry-run", {"--dry-run", "--yes"}, false, "", 0, false},
  };
  for (const Consent& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(tool({"write", "D5", "0"}).status, 0);
    std::vector<std::string> args{"morvane", "write", "D5", "9", "--host", "192.168.3.39"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::ostringstream out, err;
    std::istringstream in(c.typed);
    Console console(out, err, in, c.terminal, c.terminal);
    EXPECT_EQ(run(args, console, starter), c.status) << err.str();
    EXPECT_EQ(tool({"read", "D5", "1"}).out,
              std::string("offset  D5\n    +0   ") + (c.written ? "9" : "0") + "\n");
  }
}

TEST(Restore, WritesBackWhatDumpSaved) {
  ToolRun tool;
  const std::string path = ::testing::TempDir() + "morvane_cli_dump.json";
  ASSERT_EQ(tool({"dump", "D0", "4", "--output", path}).status, 0);
  ASSERT_EQ(tool({"write", "D0", "9", "9", "9", "9"}).status, 0);
  const Ran restored = tool({"restore", path});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.out, "restored 4 elements to D0 from " + path + "\n");
  const Ran read = tool({"read", "D0", "4"});
  EXPECT_EQ(read.out, "offset  D0\n    +0   1\n    +1   2\n    +2   3\n    +3   4\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace Morvane::cli::test
