// Every subcommand against the default simulated plant, in the human and the --json form,
// compared with the golden files in golden/. MORVANE_UPDATE_GOLDEN=1 rewrites them instead. The
// tool built over Morvane::remote runs the same cases through morvane-agent, watch included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#if MORVANE_THROUGH_AGENT
#include "agent_run_tool.h"
#else
#include "run_tool.h"
#endif

namespace Morvane::cli::test {
namespace {

struct Golden {
  const char* name;
  std::vector<std::string> args;
  // A typed watch shows the scanner's reading times, taken from the system clock: the golden
  // file holds TIME in their place.
  bool readingTimes = false;
};

// A case shows as its name in the test's name.
void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.name; }

std::string transcript(const std::vector<std::string>& args, const Ran& ran) {
  std::string text = "$ morvane";
  for (const std::string& arg : args)
    text += " " + (arg.find(' ') == std::string::npos ? arg : "\"" + arg + "\"");
  text += "\n[exit " + std::to_string(ran.status) + "]\n--- stdout\n" + ran.out;
  if (!ran.err.empty()) text += "--- stderr\n" + ran.err;
  return text;
}

std::string withoutReadingTimes(const std::string& text) {
  static const std::regex kReadingTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  return std::regex_replace(text, kReadingTime, "TIME");
}

void compareWithGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(MORVANE_GOLDEN_DIR) + "/" + name + ".txt";
  const char* update = std::getenv("MORVANE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path << " is missing; run the suite with MORVANE_UPDATE_GOLDEN=1";
  std::ostringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

class GoldenOutput : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenOutput, MatchesTheGoldenFile) {
  ToolRun tool;
#if !MORVANE_THROUGH_AGENT
  // Between watch rounds the plant lives: its counters and ramps move on one tick. (Through the
  // agent, the plant's own clock moves it.)
  tool.betweenRounds = [](sim::Plant& plant) { plant.advance(); };
#endif
  const Golden& golden = GetParam();
  const std::string text = transcript(golden.args, tool(golden.args));
  compareWithGolden(golden.name, golden.readingTimes ? withoutReadingTimes(text) : text);
}

const Golden kGolden[] = {
    {"search", {"search"}},
    {"search_json", {"search", "--json"}},
    {"search_ansi", {"search", "--ansi"}},
    {"info", {"info"}},
    {"info_json", {"info", "--json"}},
    {"info_q_ansi", {"info", "--host", "192.168.3.40", "--ansi"}},
    {"slots", {"slots"}},
    {"slots_json_hex", {"slots", "--json", "--hex"}},
    {"cclink", {"cclink", "--hex"}},
    {"cclink_json", {"cclink", "--json"}},
    {"read", {"read", "D0", "4"}},
    {"read_json", {"read", "D0", "4", "--json"}},
    {"read_types", {"read", "D0", "4", "--type", "s32", "--hex"}},
    {"read_bits", {"read", "M0", "1", "--bit", "--hex"}},
    {"read_typed",
     {"read", "D100:f32", "M0", "ZR0:u32[2]", "D100.F", "W0:u16", "X0:bit[2]", "M0:u16", "--hex"}},
    {"read_typed_json", {"read", "D0:s16[4]", "M0:bit[4]", "D0:text[3]", "--json"}},
    {"read_typed_csv", {"read", "D0:s32", "D100", "--csv"}},
    {"write_typed", {"write", "ZR0:u32[2]", "1", "70000", "--json"}},
    {"version", {"--version"}},
    {"read_ansi_32", {"read", "D100", "1", "--ansi", "--width", "32", "--host", "192.168.3.41"}},
    {"write", {"write", "D300", "-1", "2", "--type", "s16"}},
    {"write_json", {"write", "D300", "1.5", "--type", "f32", "--json"}},
    {"write_dry_run", {"write", "D300", "7", "--dry-run"}},
    {"random", {"random", "--bit", "M0,M2", "--word", "D0,D100", "--dword", "D0", "--qword", "D0"}},
    {"random_json", {"random", "--word", "D0", "--json"}},
    {"watch", {"watch", "D200", "2", "--rounds", "3"}},
    {"watch_changes_csv", {"watch", "D200", "1", "--rounds", "3", "--changes", "--format", "csv"}},
    {"watch_json", {"watch", "D200", "1", "--rounds", "2", "--json"}},
    {"watch_typed",
     {"watch", "D0:u16[2]", "M0:bit", "D100.F", "--rounds", "2", "--interval", "50ms"},
     true},
    {"watch_typed_json",
     {"watch", "D0:s16[2]", "M0:bit", "ZR0:u32", "--rounds", "2", "--interval", "50ms", "--json"},
     true},
    {"watch_typed_csv",
     {"watch", "D0:u16", "M0", "--rounds", "2", "--interval", "50ms", "--csv"},
     true},
    {"dump", {"dump", "D0", "4"}},
    {"slmp", {"slmp", "1906 0000 0500 48454C4C4F"}},
    {"slmp_json", {"slmp", "0101 0000", "--json"}},
    {"catalogue", {"catalogue"}},
    {"catalogue_json", {"catalogue", "--json", "--ansi"}},
    {"tour", {"tour"}},
    {"tour_json", {"tour", "--json"}},
    {"help", {"--help"}},
    {"help_read", {"read", "--help"}},
};

INSTANTIATE_TEST_SUITE_P(Subcommands, GoldenOutput, ::testing::ValuesIn(kGolden),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace Morvane::cli::test
