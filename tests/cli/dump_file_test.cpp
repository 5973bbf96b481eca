// The dump file: what dump writes, restore reads back; a bad file is refused with its reason at
// the place of its first wrong value, and at the first value past a limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_file.h"
#include "failure.h"

namespace Morvane::cli {
namespace {

std::string refusal(const std::string& text) {
  try {
    DumpFile::fromJson(text, "f.json");
  } catch (const UsageError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(DumpFile, WrittenFileReadsBackTheSameRange) {
  const DumpFile dump{"M16", true, {0, 0xFFFF, 0x1234}};
  const DumpFile back = DumpFile::fromJson(dump.toJson(), "m.json");
  EXPECT_EQ(back.device, "M16");
  EXPECT_TRUE(back.bitDevice);
  EXPECT_EQ(back.elements, dump.elements);
  EXPECT_EQ(DumpFile({"D0", false, {1}}).toJson(),
            "{\n  \"format\": \"morvane-dump\",\n  \"version\": 1,\n  \"device\": \"D0\",\n"
            "  \"bitDevice\": false,\n  \"elements\": [\n    1\n  ]\n}\n");
  // The keys in any order; bitDevice may be left out.
  const DumpFile reordered = DumpFile::fromJson(
      R"({"elements": [7, 8], "device": "D5", "version": 1, "format": "morvane-dump"})", "r");
  EXPECT_EQ(reordered.device, "D5");
  EXPECT_FALSE(reordered.bitDevice);
  EXPECT_EQ(reordered.elements, (std::vector<uint64_t>{7, 8}));
}

TEST(DumpFile, BadFilesAreRefusedAtTheirPlaceWithTheirReason) {
  const std::string head = R"({"format": "morvane-dump", "version": 1, )";  // 41 characters
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[1, 2", R"(f.json:1:1: not a dump file (no "format": "morvane-dump"))"},
      {"{\"format\": \"morvane-dump\",\n  [", "f.json:2:3: not JSON: unexpected '['"},
      {R"({"format": "morvane-dump", "version": 1, "device": "D0", "elements": [1, 2)",
       "f.json:1:75: not JSON: the file ends before the document does"},
      {R"({"format": "other"})", R"(f.json:1:12: not a dump file (no "format": "morvane-dump"))"},
      {R"({"format": "morvane-dump", "version": 2})", "f.json:1:39: dump file version 2 is not 1"},
      {R"({"format": "morvane-dump", "version": "1"})",
       R"(f.json:1:39: not a dump file ("version" must be 1))"},
      {R"({"format": "morvane-dump", "device": "D0", "elements": [1]})",
       R"(f.json:1:59: not a dump file (no "version": 1))"},
      {head + R"("elements": [1]})",
       "f.json:1:57: \"device\" must be a device name of 1 to 32 characters"},
      {head + R"("device": "", "elements": [1]})",
       "f.json:1:52: \"device\" must be a device name of 1 to 32 characters"},
      {head + R"("device": "D0", "bitDevice": 1, "elements": [1]})",
       "f.json:1:71: \"bitDevice\" must be true or false"},
      {head + R"("device": "D0", "elements": []})",
       "f.json:1:71: \"elements\" must be a list of at least one number from 0 to 65535"},
      {head + R"("device": "D0"})",
       "f.json:1:56: \"elements\" must be a list of at least one number from 0 to 65535"},
      {head + R"("device": "D0", "elements": [1, -2]})",
       "f.json:1:74: \"elements\" holds -2, not a number from 0 to 65535"},
      {head + R"("device": "D0", "elements": [1.5]})",
       "f.json:1:71: \"elements\" holds 1.5, not a number from 0 to 65535"},
      {head + R"("device": "D0", "elements": [[1]]})",
       "f.json:1:71: \"elements\" holds a list, not a number from 0 to 65535"},
      // The element width: a word, not what an element of 64 bits would hold.
      {head + R"("device": "D0", "elements": [65535, 70000]})",
       "f.json:1:78: \"elements\" holds 70000, past a 16-bit word (0 to 65535)"},
      {head + R"("device": "D0", "elements": [65536]})",
       "f.json:1:71: \"elements\" holds 65536, past a 16-bit word (0 to 65535)"},
      {head + R"("device": "D0", "elements": [1], "comment": "x"})",
       "f.json:1:75: unknown key \"comment\" (a dump file holds format, version, device, "
       "bitDevice and elements)"},
      {head + R"("device": "D0", "device": "D1", "elements": [1]})",
       "f.json:1:58: duplicate key \"device\""},
      {head + R"("device": "D0", "elements": [1]} x)", "f.json:1:75: not JSON: unexpected 'x'"},
      {head + R"("device": "D0", "elements": [tru]})", "f.json:1:74: not JSON: unexpected ']'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(refusal(text), message);
  }
}

// A dump file of `count` elements of 0, one a line.
std::string dumpOf(size_t count, const std::string& device = "D0") {
  std::string text =
      R"({"format": "morvane-dump", "version": 1, "device": ")" + device + "\",\n\"elements\": [0";
  for (size_t i = 1; i < count; ++i) text += ",\n0";
  return text + "]}";
}

TEST(DumpFile, LimitsHoldAtTheirValueAndRefuseOnePast) {
  // The 1048577th element is refused where it stands, on line 2 + 1048576: the 1048576 before it
  // were read (one parse of the largest file shows both).
  EXPECT_EQ(refusal(dumpOf(1048577)), "f.json:1048578:1: more than 1048576 elements");

  const std::string name32(32, 'D');
  EXPECT_EQ(DumpFile::fromJson(dumpOf(1, name32), "f.json").device, name32);
  EXPECT_EQ(refusal(dumpOf(1, name32 + "D")),
            "f.json:1:52: \"device\" must be a device name of 1 to 32 characters");

  // A value and the blank space after it: the 4096 characters from the 1 up to the 2 are read,
  // 4097 are refused at the start of the stretch.
  const std::string start =
      R"({"format": "morvane-dump", "version": 1, "device": "D0", "elements": [1,)";
  EXPECT_EQ(DumpFile::fromJson(start + std::string(4094, ' ') + "2]}", "f.json").elements.size(),
            2U);
  EXPECT_EQ(refusal(start + std::string(4095, ' ') + "2]}"),
            "f.json:1:71: a value, or the space after it, longer than 4096 characters");
  EXPECT_EQ(refusal(R"({"format": ")" + std::string(5000, 'x') + "\"}"),
            "f.json:1:12: a value, or the space after it, longer than 4096 characters");
}

}  // namespace
}  // namespace Morvane::cli
