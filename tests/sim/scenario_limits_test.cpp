// Scenario files at their documented limits and one past them: a run of memory at the last cell
// of its device and one cell further, the longest array the reader takes and one element more,
// and a file far larger than any plant, refused at the first value past a limit while it is
// read, without reading the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define MORVANE_UNDER_VALGRIND() RUNNING_ON_VALGRIND
#else
#define MORVANE_UNDER_VALGRIND() 0
#endif

#include "morvane/sim/plant.h"
#include "morvane/sim/scenario_error.h"

namespace Morvane::sim {
namespace {

std::string errorOf(const std::string& text) {
  try {
    Plant::fromJson(text, "s.json");
  } catch (const ScenarioError& e) {
    return e.what();
  }
  return "no error";
}

// One CPU with `sizes` (a JSON object's members) and one run of `cells` cells "1," from `start`,
// all on line 2. The run's first cell stands at column `kRunColumn`.
const std::string kHead = "{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\",\n";
std::string withRun(const std::string& sizes, const std::string& start, std::size_t cells) {
  std::string text = kHead + "\"deviceSizes\": {" + sizes + "}, \"memory\": {\"" + start + "\": [";
  text.reserve(text.size() + 2 * cells + 8);
  for (std::size_t i = 0; i < cells; ++i) text += i == 0 ? "1" : ",1";
  return text + "]}}]}";
}
// The column of cell k of such a run: each cell after the first takes two bytes.
std::size_t columnOfCell(const std::string& sizes, const std::string& start, std::size_t k) {
  const std::string before = "\"deviceSizes\": {" + sizes + "}, \"memory\": {\"" + start + "\": [";
  return before.size() + 1 + 2 * k;
}

TEST(ScenarioLimits, ARunEndsAtTheLastCellOfItsDeviceAndOneCellMoreIsRefusedAtThatCell) {
  struct Case {
    std::string sizes;
    std::string start;
    std::size_t cells;
    std::string what;  // empty: the plant loads
    std::size_t badCell;
  };
  const Case cases[] = {
      {"", "D0", 18432, "", 0},
      {"", "D0", 18433, "expected values inside the CPU's D (18432 words)", 18432},
      {"", "D18431", 1, "", 0},
      {"", "D18432", 1, "expected values inside the CPU's D (18432 words)", 0},
      {"", "D18430", 3, "expected values inside the CPU's D (18432 words)", 2},
      {"", "M16383", 1, "", 0},
      {"", "M16383", 2, "expected values inside the CPU's M (16384 points)", 1},
      // A size that is not a multiple of the simulator's page of 4096 cells.
      {"\"D\": 4097", "D4096", 1, "", 0},
      {"\"D\": 4097", "D4096", 2, "expected values inside the CPU's D (4097 words)", 1},
      {"\"ZR\": 1048576", "ZR1048575", 1, "", 0},
  };
  for (const auto& c : cases) {
    const std::string error = errorOf(withRun(c.sizes, c.start, c.cells));
    const std::string expected =
        c.what.empty() ? "no error"
                       : "s.json:2:" + std::to_string(columnOfCell(c.sizes, c.start, c.badCell)) +
                             ": " + c.what;
    EXPECT_EQ(error, expected) << c.start << " " << c.cells;
  }
}

// Two CPUs, the first with all twelve devices at 1048576 cells, the second with D, W and R at
// 1048576, eight devices at 1 and ZR at `zr`: 16777216 cells in all when zr is 1048568.
std::string plantOfCells(uint32_t zr) {
  const char* devices[] = {"X", "Y", "M", "L", "B", "F", "SM", "D", "W", "R", "ZR", "SD"};
  std::string first;
  std::string second;
  for (const char* device : devices) {
    const std::string name = device;
    first += (first.empty() ? "\"" : ", \"") + name + "\": 1048576";
    const uint32_t size = name == "ZR"                                  ? zr
                          : (name == "D" || name == "W" || name == "R") ? 1048576
                                                                        : 1;
    second += (second.empty() ? "\"" : ", \"") + name + "\": " + std::to_string(size);
  }
  return "{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\", \"deviceSizes\": {" +
         first + "}},\n{\"id\": \"b\", \"series\": \"L\", \"model\": \"M\", \"deviceSizes\": {" +
         second + "}}]}";
}

// One CPU with `member` (a JSON member) in it, on line 2 from column 1.
std::string cpuWith(const std::string& member) { return kHead + member + "}]}"; }
std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Each text and number of a scenario at its documented limit and one past it.
TEST(ScenarioLimits, TextsAndNumbersAtTheirLimitAndOnePast) {
  const std::string ascii = "expected 1 to 16 printable ASCII characters";
  struct Case {
    std::string member;
    std::string what;  // empty: the plant loads
  };
  const std::string unit = "\"units\": [{\"slot\": 0, \"startIo\": 0, ";
  const Case cases[] = {
      {"\"label\": \"" + std::string(10, 'L') + "\"", ""},
      {"\"label\": \"" + std::string(11, 'L') + "\"",
       "2:10: expected a UTF-8 text of at most 10 characters"},
      // Characters, not bytes: ten of three bytes each.
      {"\"label\": \"" + repeated("\u3042", 10) + "\"", ""},
      {"\"label\": \"" + repeated("\u3042", 11) + "\"",
       "2:10: expected a UTF-8 text of at most 10 characters"},
      {"\"comment\": \"" + std::string(64, 'c') + "\"", ""},
      {"\"comment\": \"" + std::string(65, 'c') + "\"",
       "2:12: expected a UTF-8 text of at most 64 characters"},
      {"\"productNumber\": \"" + std::string(16, 'P') + "\"", ""},
      {"\"productNumber\": \"" + std::string(17, 'P') + "\"",
       "2:18: expected at most 16 printable ASCII characters"},
      {unit + "\"model\": \"" + std::string(17, 'U') + "\", \"serialNumber\": \"" +
           std::string(16, 'S') + "\"}]",
       ""},
      {unit + "\"model\": \"" + std::string(18, 'U') + "\"}]",
       "2:46: expected 1 to 17 printable ASCII characters"},
      {unit + "\"model\": \"U\", \"serialNumber\": \"" + std::string(17, 'S') + "\"}]",
       "2:67: expected at most 16 printable ASCII characters"},
      {"\"units\": [{\"slot\": 63, \"startIo\": 0, \"model\": \"U\"}]", ""},
      {"\"units\": [{\"slot\": 64, \"startIo\": 0, \"model\": \"U\"}]",
       "2:20: expected a slot from 0 to 63"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(cpuWith(c.member)), c.what.empty() ? "no error" : "s.json:" + c.what)
        << c.member;
  }
  // The id and the model, at the start of the CPU.
  const auto cpu = [](const std::string& id, const std::string& model) {
    return "{\"cpus\": [{\"id\": \"" + id + "\", \"series\": \"Q\", \"model\": \"" + model +
           "\"}]}";
  };
  EXPECT_EQ(errorOf(cpu(std::string(32, 'i'), std::string(16, 'M'))), "no error");
  EXPECT_EQ(errorOf(cpu(std::string(33, 'i'), "M")),
            "s.json:1:18: expected 1 to 32 printable ASCII characters");
  EXPECT_EQ(errorOf(cpu("i", std::string(17, 'M'))), "s.json:1:47: " + ascii);
}

TEST(ScenarioLimits, DelaysAndPeriodsUpTo60000AndNestingUpTo64) {
  const std::string plant = "{\"cpus\": [{\"id\": \"a\", \"series\": \"Q\", \"model\": \"M\"}],\n";
  EXPECT_EQ(errorOf(plant + "\"faults\": {\"delayMs\": 60000}}"), "no error");
  EXPECT_EQ(errorOf(plant + "\"faults\": {\"delayMs\": 60001}}"),
            "s.json:2:23: expected an integer from 0 to 60000");
  EXPECT_EQ(errorOf(plant + "\"clock\": {\"periodMs\": 60000}}"), "no error");
  EXPECT_EQ(errorOf(plant + "\"clock\": {\"periodMs\": 60001}}"),
            "s.json:2:23: expected an integer from 0 to 60000");
  // 64 levels are read (and then refused as no scenario); the 65th is refused while reading.
  EXPECT_EQ(errorOf(std::string(64, '[') + std::string(64, ']')), "s.json:1:1: expected an object");
  EXPECT_EQ(errorOf(std::string(65, '[') + std::string(65, ']')),
            "s.json:1:65: nested more than 64 deep");
}

TEST(ScenarioLimits, DeviceSizesAreTakenFrom1To1048576AndThePlantUpTo16777216Cells) {
  EXPECT_EQ(errorOf(withRun("\"ZR\": 1048576", "ZR0", 1)), "no error");
  EXPECT_EQ(errorOf(withRun("\"ZR\": 1048577", "ZR0", 1)),
            "s.json:2:23: expected a size from 1 to 1048576");
  EXPECT_EQ(errorOf(withRun("\"ZR\": 0", "ZR0", 1)),
            "s.json:2:23: expected a size from 1 to 1048576");
  EXPECT_EQ(errorOf(plantOfCells(1048568)), "no error");
  EXPECT_EQ(errorOf(plantOfCells(1048569)),
            "s.json:2:57: expected devices of at most 16777216 cells in all the plant");
}

// The longest array the reader takes: a run of memory as long as the largest device.
// The two cases of a million cells take minutes under valgrind, which checks the same code
// through the small cases above.
#define MORVANE_SKIP_UNDER_VALGRIND() \
  if (MORVANE_UNDER_VALGRIND()) GTEST_SKIP() << "a million cells: too slow under valgrind"

TEST(ScenarioLimits, AnArrayOf1048576ElementsIsRead) {
  MORVANE_SKIP_UNDER_VALGRIND();
  EXPECT_EQ(errorOf(withRun("\"ZR\": 1048576", "ZR0", 1048576)), "no error");
}

// The case of a 100 MB file that once took minutes and gigabytes: one run of 50 million cells
// for a device of 18432 words. The reader stops at the first element past 1048576 in an array
// (no run of memory can be longer than the largest device), before the checks and before the
// rest of the text.
TEST(ScenarioLimits, AFileOfFiftyMillionCellsIsRefusedAtTheFirstCellPastTheLimitAtOnce) {
  MORVANE_SKIP_UNDER_VALGRIND();
  const auto path = std::filesystem::temp_directory_path() /
                    ("morvane-limits-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
  {
    std::ofstream file(path, std::ios::binary);
    file << kHead << "\"memory\": {\"D0\": [1";
    const std::string block = [] {
      std::string cells;
      for (int i = 0; i < 1000; ++i) cells += ",1";
      return cells;
    }();
    for (int i = 0; i < 50000; ++i) file << block;
    file << "]}}]}";
  }
  std::string error = "no error";
  try {
    Plant::fromFile(path);
  } catch (const ScenarioError& e) {
    error = e.what();
  }
  std::filesystem::remove(path);
  const std::size_t column = std::string("\"memory\": {\"D0\": [").size() + 1 + 2 * 1048576;
  EXPECT_EQ(error, path.string() + ":2:" + std::to_string(column) +
                       ": expected at most 1048576 elements in an array (no device holds more)");
}

// The reader's limit of 16777216 values in arrays in all, at that number and one past, in the
// one plant that can hold them: plantOfCells(1048568), each of its 23 devices filled by a run of
// memory of its size, one run a line. One value more, as a second cell of the last run (SD of
// the second CPU, one cell), is refused at that value while the file is read. The file is
// written in blocks to a temporary folder; the reader holds its text and the values.
std::filesystem::path scenarioOfValues(bool onePast) {
  const auto path =
      std::filesystem::temp_directory_path() /
      ("morvane-values-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       (onePast ? "-past" : "") + ".json");
  std::ofstream file(path, std::ios::binary);
  const std::string block = [] {
    std::string cells;
    for (int i = 0; i < 1024; ++i) cells += ",1";
    return cells;
  }();
  const auto run = [&](const std::string& device, uint32_t cells, bool last) {
    file << "\"" << device << "0\": [1";
    uint32_t written = 1;
    for (; written + 1024 <= cells; written += 1024) file << block;
    for (; written < cells; ++written) file << ",1";
    file << (last ? "]" : "],") << "\n";
  };
  const char* devices[] = {"X", "Y", "M", "L", "B", "F", "SM", "D", "W", "R", "ZR", "SD"};
  const std::string text = plantOfCells(1048568);
  // The plant's text with a memory object before each CPU's closing brace.
  const std::size_t firstEnd = text.find("}},\n");
  const std::size_t secondEnd = text.rfind("}}]}");
  file << text.substr(0, firstEnd + 1) << ", \"memory\": {\n";
  for (const char* device : devices) run(device, 1048576, std::string(device) == "SD");
  file << "}" << text.substr(firstEnd + 1, secondEnd + 1 - (firstEnd + 1)) << ", \"memory\": {\n";
  for (const char* device : devices) {
    const std::string name = device;
    const uint32_t size = name == "ZR"                                  ? 1048568
                          : (name == "D" || name == "W" || name == "R") ? 1048576
                                                                        : 1;
    run(name, name == "SD" && onePast ? 2 : size, name == "SD");
  }
  file << "}}]}";
  return path;
}

std::string errorOfFile(const std::filesystem::path& path) {
  std::string error = "no error";
  try {
    Plant::fromFile(path);
  } catch (const ScenarioError& e) {
    error = e.what();
  }
  std::filesystem::remove(path);
  return error;
}

TEST(ScenarioLimits, SixteenMebiValuesInArraysAreRead) {
  MORVANE_SKIP_UNDER_VALGRIND();
  EXPECT_EQ(errorOfFile(scenarioOfValues(false)), "no error");
}

TEST(ScenarioLimits, OneValueMoreIsRefusedAtThatValueWhileTheFileIsRead) {
  MORVANE_SKIP_UNDER_VALGRIND();
  // Lines: 1 the first CPU, 2 to 13 its runs, 14 and 15 the second CPU, 16 to 27 its runs; the
  // value past the limit is the second of SD's run on line 27, "\"SD0\": [1,1]", at column 11.
  const auto path = scenarioOfValues(true);
  EXPECT_EQ(errorOfFile(path),
            path.string() +
                ":27:11: expected at most 16777216 values in arrays in all (no plant "
                "holds more cells)");
}

}  // namespace
}  // namespace Morvane::sim
