// The tool's exit statuses and lines as one table: every kind of failure (a library error, a
// result code, no CPU found, Open failed, no server, bad usage, a bad file), each through the
// subcommands it can reach, with the status that docs/cli.md gives it and its one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "run_tool.h"

namespace Morvane::cli::test {
namespace {

// Which server a row's command drives.
enum class Drives {
  DefaultPlant,  // the default simulated plant
  NoServer,      // the machine's registered server, of which there is none
  UsbOnlyPlant,  // a plant whose one CPU is on USB alone: an Ethernet search finds nothing
  OwnChoice,     // the tool's own server choice (startServer), as the executable makes it
};

// A file in the temporary folder, removed at the end.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text) : path_(::testing::TempDir() + name) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Row {
  const char* kind;
  Drives drives;
  std::vector<std::string> args;
  int status;
  std::string start;  // the line on standard error starts so
  std::string end;    // and ends so (before its newline)
};

Ran runRow(const Row& row) {
  ToolRun tool;
  switch (row.drives) {
    case Drives::DefaultPlant:
      break;
    case Drives::NoServer:
      tool.otherServer = [](const ServerRequest&, std::ostream&) { return registeredServer(); };
      break;
    case Drives::UsbOnlyPlant:
      tool.plant = sim::Plant::fromJson(
          R"({"cpus": [{"id": "q", "series": "Q", "model": "Q16SIMCPU", "usb": true}]})",
          "usb-only");
      break;
    case Drives::OwnChoice:
      tool.otherServer = [](const ServerRequest& request, std::ostream& err) {
        return startServer(request, err);
      };
      break;
  }
  return tool(row.args);
}

// The one line of standard error that is not the note of a build without a registered server.
std::string failureLine(const std::string& err) {
  std::string lines = err;
  const std::string note = "morvane: this build has no registered server";
  if (lines.rfind(note, 0) == 0) lines.erase(0, lines.find('\n') + 1);
  return lines;
}

TEST(ExitStatuses, EveryFailureKindHasItsStatusAndOneLine) {
  const TempFile brokenDump("morvane_exit_broken_dump.json", "{\"format\": \"morvane-dump\",\n  [");
  const TempFile brokenScenario("morvane_exit_broken_scenario.json", "{\"cpus\": [}");
  const std::string noServer =
      "; no PLC communication server is registered here: --sim drives the simulated plant";
  const std::string noCpu = "morvane: no CPU answered the Ethernet search; name one with --host";
  const std::vector<Row> rows{
      // An error the library raises rather than answers.
      {"library error",
       Drives::DefaultPlant,
       {"read", "D0", "4294967295"},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: dwLength 4294967295 cannot be allocated",
       ""},
      {"library error, ANSI class",
       Drives::DefaultPlant,
       {"watch", "D0", "4294967295", "--ansi", "--rounds", "1"},
       1,
       "morvane: MRVDeviceBlock::ReadDirect: dwLength 4294967295 cannot be allocated",
       ""},
      {"result code",
       Drives::DefaultPlant,
       {"read", "Q100", "1"},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: result 0x0A000007 (167772167): unknown device name",
       ""},
      {"result code of a write",
       Drives::DefaultPlant,
       {"write", "D18432", "1"},
       1,
       "morvane: MRVDeviceBlockW::WriteDirect: result 0x0A000008 (167772168): ",
       ""},
      // No CPU found: every subcommand that opens the first CPU found.
      {"no CPU found", Drives::UsbOnlyPlant, {"info"}, 3, noCpu, ""},
      {"no CPU found", Drives::UsbOnlyPlant, {"read", "D0", "1"}, 3, noCpu, ""},
      {"no CPU found", Drives::UsbOnlyPlant, {"watch", "D0", "1", "--rounds", "1"}, 3, noCpu, ""},
      {"no CPU found", Drives::UsbOnlyPlant, {"slmp", "0101 0000"}, 3, noCpu, ""},
      {"no CPU found, but USB named",
       Drives::UsbOnlyPlant,
       {"info", "--protocol", "usb"},
       0,
       "",
       ""},
      // Open failed.
      {"Open failed",
       Drives::DefaultPlant,
       {"info", "--host", "10.0.0.1"},
       3,
       "morvane: MRVCommunicationW::Open: result 0x0A000003 (167772163): ",
       ""},
      {"Open failed, ANSI class",
       Drives::DefaultPlant,
       {"read", "D0", "1", "--host", "10.0.0.1", "--ansi"},
       3,
       "morvane: MRVCommunication::Open: result 0x0A000003 (167772163): ",
       ""},
      {"Open failed, write",
       Drives::DefaultPlant,
       {"write", "D0", "1", "--host", "192.168.3.40", "--cpu-type", "4097"},
       3,
       "morvane: MRVCommunicationW::Open: result 0x0A000006 (167772166): ",
       ""},
      // No server: every subcommand, the same status and the same hint.
      {"no server", Drives::NoServer, {"search"}, 3, "morvane: MRVCommunicationW::", noServer},
      {"no server",
       Drives::NoServer,
       {"search", "--ansi"},
       3,
       "morvane: MRVCommunication::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"info", "--host", "192.168.3.39"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server", Drives::NoServer, {"slots"}, 3, "morvane: MRVCommunicationW::", noServer},
      {"no server", Drives::NoServer, {"cclink"}, 3, "morvane: MRVCommunicationW::", noServer},
      {"no server",
       Drives::NoServer,
       {"read", "D0", "1"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"write", "D0", "1", "--yes"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"random", "--word", "D0"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"watch", "D0", "1", "--rounds", "1"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"dump", "D0", "1"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"slmp", "0101 0000", "--yes"},
       3,
       "morvane: MRVCommunicationW::",
       noServer},
      {"no server",
       Drives::NoServer,
       {"catalogue"},
       3,
       "morvane: MRVSystemW::CreateSystemW: result 0x",
       noServer},
      {"no server",
       Drives::NoServer,
       {"catalogue", "--ansi"},
       3,
       "morvane: MRVSystem::CreateSystem: result 0x",
       noServer},
      // Bad usage: nothing is sent, whatever the server.
      {"bad usage",
       Drives::NoServer,
       {"read", "D0", "0"},
       2,
       "morvane: COUNT must be at least 1",
       ""},
      {"bad usage",
       Drives::DefaultPlant,
       {"frobnicate"},
       2,
       "morvane: unknown subcommand 'frobnicate'",
       ""},
      {"bad usage, a write without consent",
       Drives::NoServer,
       {"write", "D0", "1"},
       2,
       "morvane: ",
       ""},
      // The ranges' edges are taken.
      {"edges of the connection's ranges",
       Drives::DefaultPlant,
       {"info", "--port", "65535", "--network", "255", "--station", "255", "--io", "0xFFFF",
        "--timeout", "2147483647"},
       0,
       "",
       ""},
      {"edges of the unit's ranges",
       Drives::DefaultPlant,
       {"slmp", "0101 0000", "--port", "1", "--unit-network", "0", "--unit-station", "255",
        "--buffer-size", "65536"},
       0,
       "",
       ""},
      {"bad usage, --unit-io past its edge",
       Drives::DefaultPlant,
       {"slmp", "0101 0000", "--unit-io", "0x10000"},
       2,
       "morvane: --unit-io: '0x10000' is out of range (0 to 65535)",
       ""},
      // What restore could not read back is not saved: a dump file holds 1048576 elements.
      {"bad usage, a dump past the file's limit",
       Drives::DefaultPlant,
       {"dump", "ZR0", "1048577"},
       2,
       "morvane: COUNT 1048577 is more than a dump file holds (1048576 elements)",
       ""},
      {"a dump at the file's limit reaches the server",
       Drives::DefaultPlant,
       {"dump", "ZR0", "1048576"},
       1,
       "morvane: MRVDeviceBlockW::ReadDirect: result 0x0A000008 (167772168): ",
       ""},
      // A bad file: a dump or a scenario that does not read.
      {"bad dump file",
       Drives::DefaultPlant,
       {"restore", brokenDump.path()},
       2,
       "morvane: " + brokenDump.path() + ":2:",
       ""},
      {"bad scenario file",
       Drives::OwnChoice,
       {"info", "--sim", brokenScenario.path()},
       2,
       "morvane: " + brokenScenario.path() + ":1:",
       ""},
      {"bad scenario file, catalogue",
       Drives::OwnChoice,
       {"catalogue", "--sim", brokenScenario.path()},
       2,
       "morvane: " + brokenScenario.path() + ":1:",
       ""},
  };
  for (const Row& row : rows) {
    std::string trace = row.kind;
    for (const std::string& arg : row.args) trace += " " + arg;
    SCOPED_TRACE(trace);
    const Ran ran = runRow(row);
    EXPECT_EQ(ran.status, row.status) << ran.err;
    const std::string line = failureLine(ran.err);
    if (row.status == 0) {
      EXPECT_EQ(line, "");
      continue;
    }
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << ran.err;
    EXPECT_EQ(line.substr(0, row.start.size()), row.start) << ran.err;
    const std::string end = row.end + "\n";
    EXPECT_TRUE(line.size() >= end.size() &&
                line.compare(line.size() - end.size(), end.size(), end) == 0)
        << ran.err;
    EXPECT_EQ(ran.out, "");
  }
}

}  // namespace
}  // namespace Morvane::cli::test
