// The dump file: what dump writes, restore reads back; a bad file is refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_file.h"
#include "failure.h"

namespace Morvane::cli {
namespace {

TEST(DumpFile, WrittenFileReadsBackTheSameRange) {
  const DumpFile dump{"M16", true, {0, 0xFFFF, 0x123456789}};
  const DumpFile back = DumpFile::fromJson(dump.toJson(), "m.json");
  EXPECT_EQ(back.device, "M16");
  EXPECT_TRUE(back.bitDevice);
  EXPECT_EQ(back.elements, dump.elements);
  EXPECT_EQ(DumpFile({"D0", false, {1}}).toJson(),
            "{\n  \"format\": \"morvane-dump\",\n  \"version\": 1,\n  \"device\": \"D0\",\n"
            "  \"bitDevice\": false,\n  \"elements\": [\n    1\n  ]\n}\n");
}

TEST(DumpFile, BadFilesAreRefusedWithTheirReason) {
  const std::string head = R"({"format": "morvane-dump", "version": 1, )";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[1, 2", "f.json: not a dump file ("},
      {R"({"format": "other"})", "f.json: not a dump file (no \"format\": \"morvane-dump\")"},
      {R"({"format": "morvane-dump", "version": 2})", "f.json: dump file version 2 is not 1"},
      {head + R"("elements": [1]})", "f.json: \"device\" must be a device name"},
      {head + R"("device": "", "elements": [1]})", "f.json: \"device\" must be a device name"},
      {head + R"("device": "D0", "bitDevice": 1, "elements": [1]})",
       "f.json: \"bitDevice\" must be true or false"},
      {head + R"("device": "D0", "elements": []})",
       "f.json: \"elements\" must be a list of at least one number"},
      {head + R"("device": "D0", "elements": [1, -2]})",
       "f.json: \"elements\" holds -2, not a number from 0 up"},
      {head + R"("device": "D0", "elements": [1.5]})",
       "f.json: \"elements\" holds 1.5, not a number from 0 up"},
  };
  for (const auto& [text, message] : cases) {
    try {
      DumpFile::fromJson(text, "f.json");
      ADD_FAILURE() << text << " accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message);
    }
  }
}

}  // namespace
}  // namespace Morvane::cli
