// Typed addresses through the whole tool: what write puts at an address, read gives back, and
// the neighbours of what was written keep their values.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "run_tool.h"

namespace Morvane::cli::test {
namespace {

struct RoundTrip {
  std::vector<std::string> write;  // the address and its values
  std::string read;                // what read shows for the address
  std::string neighbours;          // read of the words or points around it, after the write
  std::vector<std::string> neighbourAddresses;
};

TEST(TypedAddresses, WhatIsWrittenReadsBackAndNothingBeside) {
  const std::vector<RoundTrip> cases{
      {{"D300:f32", "-2.5"}, "-2.5", "D299 0\nD302 0", {"D299", "D302"}},
      {{"D300:s32", "-2"}, "-2", "D300 65534\nD301 65535", {"D300", "D301"}},
      {{"ZR10:u32[2]", "1", "70000"},
       "1 70000",
       "ZR12 4464\nZR13 1\nZR14 0",
       {"ZR12", "ZR13", "ZR14"}},
      {{"D300:f64", "0.1"}, "0.1", "D304 0", {"D304"}},
      // Points: M4 to M6 in the 16-point word from M0, whose M0 to M3 (1 0 1 1) stay.
      {{"M4:bit[3]", "1", "0", "1"}, "1 0 1", "M0:bit[8] 1 0 1 1 1 0 1 0", {"M0:bit[8]"}},
      // Past the eighth point, and across the 16-point words from M0 and M16.
      {{"M10:bit[10]", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"},
       "0 0 0 0 0 0 0 0 0 1",
       "M19 1\nM11 0\nM18 0\nM20 0",
       {"M19", "M11", "M18", "M20"}},
      // A word type on a bit device: 16 points a word from the address on.
      {{"M32:u16", "0x8001"}, "32769", "M32 1\nM46 0\nM47 1\nM48 0", {"M32", "M46", "M47", "M48"}},
      // The bit of a word, the word's other bits kept (D100 holds 1000, 0x03E8).
      {{"D100.F", "1"}, "1", "D100 33768", {"D100"}},
      {{"D100.3", "0"}, "0", "D100 992", {"D100"}},
      // Text: two bytes a word, the first in the low byte, NUL-padded to its bytes.
      {{"D320:text[5]", "hey"}, "hey", "D320 25960\nD321 121\nD322 0", {"D320", "D321", "D322"}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.write.front());
    ToolRun tool;
    std::vector<std::string> write{"write"};
    write.insert(write.end(), c.write.begin(), c.write.end());
    const Ran written = tool(write);
    ASSERT_EQ(written.status, 0) << written.err;
    const Ran read = tool({"read", c.write.front(), "--csv"});
    EXPECT_EQ(read.out, "address,value\n" + c.write.front() + "," + c.read + "\n") << read.err;
    std::vector<std::string> around{"read"};
    around.insert(around.end(), c.neighbourAddresses.begin(), c.neighbourAddresses.end());
    std::string shown;
    for (const std::string& line : [&] {
           std::vector<std::string> lines;
           std::string out = tool(around).out;
           size_t start = out.find('\n') + 1;  // past the heading
           while (start < out.size()) {
             const size_t end = out.find('\n', start);
             lines.push_back(out.substr(start, end - start));
             start = end + 1;
           }
           return lines;
         }()) {
      // "D299    0" as "D299 0": the table's columns, one space apart.
      std::string compact;
      for (char ch : line)
        if (ch != ' ' || (!compact.empty() && compact.back() != ' ')) compact += ch;
      shown += (shown.empty() ? "" : "\n") + compact;
    }
    EXPECT_EQ(shown, c.neighbours);
  }
}

TEST(TypedAddresses, OneWriteTakesSeveralAddressesEachWithItsValues) {
  ToolRun tool;
  // A value that looks like a number with a point (-2.5) stays a value; each word that reads as a
  // typed address starts the next.
  const Ran written = tool({"write", "D300:f32", "-2.5", "M4:bit[3]", "1", "0", "1", "D320:text[8]",
                            "hey", "you", "ZR10:u32[2]", "1", "70000"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out,
            "wrote D300:f32\nwrote M4:bit[3]\nwrote D320:text[8]\nwrote ZR10:u32[2]\n");
  const Ran read = tool({"read", "D300:f32", "M4:bit[3]", "D320:text[8]", "ZR10:u32[2]", "--csv"});
  EXPECT_EQ(
      read.out,
      "address,value\nD300:f32,-2.5\nM4:bit[3],1 0 1\nD320:text[8],hey you\nZR10:u32[2],1 70000\n");
  const Ran json = tool({"write", "D0:u16", "7", "D1.F", "1", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out),
            nlohmann::json::parse(R"({"writes": [{"address": "D0", "elements": [7]},
                                                 {"address": "D1.F", "elements": [1]}],
                                      "written": true})"));
}

TEST(TypedAddresses, ABadValueAtAnyAddressOfAWriteWritesNothing) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"write", "D0:u16", "1", "D1:u16", "65536"},
       "morvane: value '65536' is out of range (0 to 65535)\n"},
      // Too many values for the first address: the extra one is no address.
      {{"write", "D0:u16", "1", "2", "D1:u16", "3"}, "morvane: D0: takes 1 value, not 2\n"},
      {{"write", "D0:u16", "1", "D1:u16"}, "morvane: D1: takes 1 value, not 0\n"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(args[3]);
    ToolRun tool;
    const std::string before = tool.plant->memoryToJson();
    const Ran ran = tool(args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, line);
    EXPECT_EQ(tool.plant->memoryToJson(), before);
  }
}

TEST(TypedAddresses, BadAddressesAndValuesAreRefusedBeforeAnythingIsSent) {
  struct Bad {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Bad> cases{
      {{"read", "D0:s8"},
       "morvane: 'D0:s8' at character 4: expected a type (raw, bit, s16, u16, s32, u32, f32, f64, "
       "text[N])\n"},
      // A type's number is no type name.
      {{"read", "D0:2"},
       "morvane: 'D0:2' at character 4: expected a type (raw, bit, s16, u16, s32, u32, f32, f64, "
       "text[N])\n"},
      {{"read", "D18432"},
       "morvane: 'D18432' at character 1: expected an address within D (D0 to "
       "D18431)\n"},
      {{"read", "D0:u16", "--type", "s16"},
       "morvane: --type and --bit go with DEVICE COUNT; a typed address has its own type\n"},
      {{"write", "D0:u16", "65536"}, "morvane: value '65536' is out of range (0 to 65535)\n"},
      {{"write", "D0:s16", "-32769"},
       "morvane: value '-32769' is out of range (-32768 to 32767)\n"},
      {{"write", "D0:f32", "1e39"},
       "morvane: value '1e39' is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)\n"},
      {{"write", "ZR0:u32[2]", "1"}, "morvane: ZR0:u32[2]: takes 2 values, not 1\n"},
      {{"write", "D0:text[2]", "abc"},
       "morvane: D0:text[2]: a text of 3 bytes is longer than the 2 bytes of its tag\n"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ToolRun tool;
    const std::string before = tool.plant->memoryToJson();
    const Ran ran = tool(c.args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, c.line);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(tool.plant->memoryToJson(), before);
  }
}

}  // namespace
}  // namespace Morvane::cli::test

namespace Morvane::cli::test {
namespace {

// The JSON lines of a watch, each as a document.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

TEST(TypedWatch, EachRoundGivesEveryTagsValueAndQuality) {
  ToolRun tool;
  const Ran ran =
      tool({"watch", "D0:s16[2]", "M0", "W0", "--interval", "10ms", "--rounds", "3", "--json"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const auto lines = jsonLines(ran.out);
  ASSERT_EQ(lines.size(), 9U) << ran.out;
  std::map<std::string, int> seen;
  for (const nlohmann::json& line : lines) {
    ++seen[line.at("address").get<std::string>()];
    EXPECT_EQ(line.at("quality"), "good");
    EXPECT_EQ(line.at("time").get<std::string>().size(), 24U);  // 2026-12-26T11:15:32.422Z
  }
  EXPECT_EQ(seen, (std::map<std::string, int>{{"D0:s16[2]", 3}, {"M0", 3}, {"W0", 3}}));
  EXPECT_EQ(lines[0].at("value"), nlohmann::json::array({1, 2}));
  EXPECT_EQ(lines[1].at("value"), 1);
  EXPECT_EQ(lines[2].at("value"), 0x1234);
}

TEST(TypedWatch, AFailedReadShowsTheTagBadAndGoodAgain) {
  ToolRun tool;
  // The scanner's second read of D0 answers a dropped connection; the scanner reopens.
  tool.plant = sim::Plant::fromJson(R"({
    "cpus": [{"id": "iqr", "series": "IQR", "model": "R16SIMCPU", "ip": "192.168.3.39",
              "memory": {"D0": [7]}}],
    "faults": {"rules": [{"operation": "blockRead", "result": 167772170, "fromCall": 2,
                          "times": 1}]}})",
                                    "fault");
  const Ran ran = tool({"watch", "D0", "--interval", "10ms", "--rounds", "3", "--csv"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::vector<std::string> rows;
  size_t start = ran.out.find('\n') + 1;
  EXPECT_EQ(ran.out.substr(0, start), "time,address,value,quality\n");
  while (start < ran.out.size()) {
    const size_t end = ran.out.find('\n', start);
    rows.push_back(ran.out.substr(start + 25, end - start - 25));  // past the time and its comma
    start = end + 1;
  }
  ASSERT_EQ(rows.size(), 3U) << ran.out;
  EXPECT_EQ(rows[0], "D0,7,good");
  EXPECT_EQ(rows[1].rfind("D0,7,bad: ", 0), 0U) << rows[1];
  EXPECT_NE(rows[1].find("(0x0A00000A)"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2], "D0,7,good");
}

TEST(TypedWatch, ACpuThatCannotBeReachedIsExitStatusThree) {
  ToolRun tool;
  const Ran ran = tool({"watch", "D0", "--host", "10.0.0.1", "--rounds", "1"});
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.err.rfind("morvane: MRVCommunicationW::Open: result 0x0A000003", 0), 0U) << ran.err;
}

}  // namespace
}  // namespace Morvane::cli::test
