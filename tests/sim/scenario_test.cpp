// Scenario files: the default plant written out and read back, saved memory, and one clear
// FILE:LINE:COLUMN line for every kind of bad scenario.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plant_fixture.h"

namespace Morvane::sim {
namespace {

using Scenario = PlantTest;

TEST_F(Scenario, WrittenPlantReadsBackAsTheSamePlant) {
  ASSERT_EQ(plant->writeBlock(iqr, "D7", 2, std::vector<uint16_t>{70, 71}), 0);
  plant->addFault({Operation::BlockRead, 0x1234, Malformation::None, 3, 2});
  plant->setDropAfterCalls(40);
  const std::string text = plant->toJson();
  const auto copy = Plant::fromJson(text, "copy.json");
  EXPECT_EQ(copy->toJson(), text);
  EXPECT_EQ(read(*copy, *copy->findCpu("iqr"), "D7", 2), (std::vector<uint16_t>{70, 71}));
  EXPECT_EQ(copy->dropAfterCalls(), 40U);
}

TEST_F(Scenario, DefaultPlantHasTheThreeSeriesAndOneUsbCpu) {
  ASSERT_EQ(plant->cpuCount(), 3U);
  EXPECT_EQ(plant->cpu(0).series, Series::IQR);
  EXPECT_EQ(plant->cpu(1).series, Series::Q);
  EXPECT_EQ(plant->cpu(2).series, Series::L);
  EXPECT_EQ(plant->findUsb(), iqr);
  EXPECT_EQ(plant->findByHost("192.168.3.40"), plant->findCpu("q"));
  EXPECT_EQ(plant->cpusOnEther().size(), 3U);
}

TEST_F(Scenario, SavedMemoryLoadsIntoAnotherPlant) {
  ASSERT_EQ(plant->writeBlock(iqr, "M20", 16, std::vector<uint16_t>{0x0101}), 0);
  ASSERT_EQ(plant->writeBlock(iqr, "ZR1000", 1, std::vector<uint16_t>{5}), 0);
  const std::string saved = plant->memoryToJson();
  const auto other = Plant::makeDefault();
  const CpuIndex q = *other->findCpu("q");
  ASSERT_EQ(other->writeBlock(q, "D0", 1, std::vector<uint16_t>{99}), 0);
  other->loadMemory(saved, "saved.json");
  EXPECT_EQ(other->memoryToJson(), saved);
  // Only the CPUs that the text names are cleared.
  const auto partial = Plant::makeDefault();
  partial->loadMemory(R"({"q": {"D5": [6]}})", "part.json");
  EXPECT_EQ(read(*partial, *partial->findCpu("iqr"), "D0", 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(read(*partial, *partial->findCpu("q"), "D0", 6),
            (std::vector<uint16_t>{0, 0, 0, 0, 0, 6}));
}

TEST_F(Scenario, BadMemoryTextChangesNothing) {
  const std::string before = plant->memoryToJson();
  for (const char* text : {R"({"q": {"D0": [1]}, "nope": {}})", R"({"q": {"M0": [1, 7]}})",
                           R"({"iqr": {"D0": [1]}, "q": {"D18432": [1]}})"}) {
    EXPECT_THROW(plant->loadMemory(text, "m.json"), ScenarioError) << text;
    EXPECT_EQ(plant->memoryToJson(), before) << text;
  }
}

std::string errorOf(const std::string& text) {
  try {
    Plant::fromJson(text, "s.json");
  } catch (const ScenarioError& e) {
    return e.what();
  }
  return "no error";
}

// One CPU whose line 3 a case replaces.
std::string withCpuLine(const std::string& line) {
  return "{\"cpus\": [\n"
         "  {\"id\": \"a\", \"series\": \"Q\", \"model\": \"Q16SIMCPU\",\n" +
         line + "}\n]}";
}

TEST(BadScenario, GivesOneLineWithFileLineAndColumn) {
  struct Case {
    std::string text;
    std::string what;
  };
  const Case cases[] = {
      {"",
       "s.json:1:1: syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal"},
      {"{\"cpus\": [}",
       "s.json:1:11: syntax error while parsing value - unexpected '}'; "
       "expected '[', '{', or a literal"},
      {"{}", "s.json:1:1: missing key \"cpus\""},
      {"{\"cpus\": []}", "s.json:1:10: expected at least one CPU"},
      {"{\"cpus\": [], \"cpus\": []}", "s.json:1:14: duplicate key \"cpus\""},
      {withCpuLine("   \"modle\": 1"),
       "s.json:3:4: unexpected key \"modle\"; expected one of id, series, model, cpuType, ip, "
       "mask, mac, usb, label, comment, productNumber, units, deviceSizes, memory, rules, "
       "slmpPort"},
      {withCpuLine("\"cpuType\": \"x\""),
       "s.json:3:12: expected an integer from -2147483648 to "
       "2147483647"},
      {withCpuLine("\"ip\": \"10.0.0.256\""),
       "s.json:3:7: expected a dotted IPv4 address such as 192.168.3.39"},
      {withCpuLine("\"memory\": {\"D0\": [1], \"QQ5\": [2]}"),
       "s.json:3:23: unknown device name \"QQ5\"; expected a name such as D100 or X1F"},
      {withCpuLine("\"memory\": {\"M0\": [0, 1, 2]}"),
       "s.json:3:25: expected a point value, 0 "
       "or 1"},
      {withCpuLine("\"memory\": {\"D0\": [65536]}"),
       "s.json:3:19: expected an integer from 0 to 65535"},
      {withCpuLine("\"units\": [{\"slot\": 64, \"model\": \"QJ71GF11\", \"startIo\": 0}]"),
       "s.json:3:20: expected a slot from 0 to 63"},
      {withCpuLine("\"rules\": [{\"counter\": \"D99999\"}]"),
       "s.json:3:23: expected a device inside the CPU's D (18432 words)"},
      {"{\"cpus\": [{\"id\": \"a\", \"series\": \"R\", \"model\": \"M\"}]}",
       "s.json:1:33: expected one of IQR, Q, L"},
      {"{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\"},\n"
       "          {\"id\": \"a\", \"series\": \"L\", \"model\": \"M\"}]}",
       "s.json:2:18: expected an id that no other CPU has"},
      // The SLMP port of a served plant's CPU: 1 to 65535, no two CPUs on one port.
      {withCpuLine("\"slmpPort\": 0"), "s.json:3:13: expected an integer from 1 to 65535"},
      {withCpuLine("\"slmpPort\": 65536"), "s.json:3:13: expected an integer from 1 to 65535"},
      {"{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\", \"slmpPort\": 5010},\n"
       "          {\"id\": \"b\", \"series\": \"L\", \"model\": \"M\", \"slmpPort\": 5010}]}",
       "s.json:2:64: expected a port that no other CPU has"},
      {"{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\"}],\n"
       " \"faults\": {\"rules\": [{\"operation\": \"blockRead\", \"malformed\": \"cutShort\"}]}}",
       "s.json:2:63: expected the operation readSystemInformation for this malformation"},
      {"{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\"}],\n"
       " \"faults\": {\"rules\": [{\"operation\": \"reed\", \"result\": 5}]}}",
       "s.json:2:37: expected one of open, close, searchCpuList, getCpuList, attach, detach, "
       "accessTest, checkCpuType, productNumberTable, unitInformation, systemConstruction, "
       "readSystemInformation, systemInformationSize, systemInformationData, blockRead, "
       "blockWrite, randomRead, setSlmpRequest, slmpSendReceive, slmpAnswerSize, "
       "slmpAnswerData, lastError, catalogueSize, catalogueEntry"},
      {std::string(70, '[') + std::string(70, ']'), "s.json:1:65: nested more than 64 deep"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.what) << c.text;
}

TEST(BadScenario, FromCodeNamesThePath) {
  PlantDescription description = Plant::defaultDescription();
  description.cpus[1].id = "iqr";
  try {
    Plant::fromDescription(description);
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_STREQ(e.what(), "<description>:0:0: /cpus/1/id: expected an id that no other CPU has");
  }
}

// A CPU's SLMP port at the edges of its range is read, written and read back.
TEST(ScenarioFile, KeepsEachCpusSlmpPort) {
  const auto plant = Plant::fromJson(
      "{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\", \"slmpPort\": 1},\n"
      "          {\"id\": \"b\", \"series\": \"L\", \"model\": \"M\", \"slmpPort\": 65535},\n"
      "          {\"id\": \"c\", \"series\": \"L\", \"model\": \"M\"}]}",
      "s.json");
  EXPECT_EQ(plant->cpu(0).slmpPort, std::optional<uint16_t>(1));
  EXPECT_EQ(plant->cpu(1).slmpPort, std::optional<uint16_t>(65535));
  EXPECT_EQ(plant->cpu(2).slmpPort, std::nullopt);
  const auto again = Plant::fromJson(plant->toJson(), "again.json");
  EXPECT_EQ(again->cpu(1).slmpPort, std::optional<uint16_t>(65535));
  EXPECT_EQ(again->toJson(), plant->toJson());

  PlantDescription description = Plant::defaultDescription();
  description.cpus[0].slmpPort = 0;
  try {
    Plant::fromDescription(description);
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_STREQ(e.what(),
                 "<description>:0:0: /cpus/0/slmpPort: expected an integer from 1 to 65535");
  }
}

TEST(ScenarioFile, LoadsAWrittenPlantAndNamesAMissingFile) {
  const auto path = std::filesystem::temp_directory_path() / "morvane-sim-scenario-test.json";
  {
    std::ofstream file(path);
    file << Plant::makeDefault()->toJson();
  }
  EXPECT_EQ(Plant::fromFile(path)->toJson(), Plant::makeDefault()->toJson());
  std::filesystem::remove(path);
  try {
    Plant::fromFile(path);
    FAIL() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.what(), path.string() + ":0:0: cannot read the file");
  }
}

}  // namespace
}  // namespace Morvane::sim
