// Any text as a scenario: the loader makes a plant or throws ScenarioError with a positioned line,
// and a plant that loads writes out a scenario that loads as the same plant. Two first bytes that
// no scenario text can start with choose other modes, so every text that could be JSON (an
// opening brace, white space, a byte-order mark) is read as it stands:
//   0x00  the rest edits the default plant's scenario (triples of a 16-bit position and a byte;
//         a position with its top bit set inserts the byte, any other overwrites one), so that
//         runs get past the syntax to the checks of CPUs, units, memory, rules and faults;
//   0x01  the rest is saved memory, loaded into the default plant and written out again.
#include <morvane/sim/plant.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr uint8_t kEdit = 0x00;
constexpr uint8_t kMemory = 0x01;

const std::string& defaultScenario() {
  static const std::string text = Morvane::sim::Plant::makeDefault()->toJson();
  return text;
}

std::string edited(std::string_view edits) {
  std::string text = defaultScenario();
  for (std::size_t i = 0; i + 2 < edits.size(); i += 3) {
    const auto high = static_cast<uint8_t>(edits[i]);
    const auto low = static_cast<uint8_t>(edits[i + 1]);
    const std::size_t at = (std::size_t{high & 0x7FU} << 8 | low) % text.size();
    if ((high & 0x80U) != 0) {
      text.insert(at, 1, edits[i + 2]);
    } else {
      text[at] = edits[i + 2];
    }
  }
  return text;
}

void checkError(const Morvane::sim::ScenarioError& error, std::string_view origin) {
  if (std::string_view(error.what()).substr(0, origin.size()) != origin) std::abort();
}

void loadScenario(const std::string& text) {
  std::string written;
  try {
    written = Morvane::sim::Plant::fromJson(text, "fuzz.json")->toJson();
  } catch (const Morvane::sim::ScenarioError& error) {
    checkError(error, "fuzz.json:");
    return;
  }
  if (Morvane::sim::Plant::fromJson(written, "written.json")->toJson() != written) std::abort();
}

// A refused memory file changes nothing; one that loads writes out memory that loads the same.
void loadMemory(std::string_view text) {
  const auto plant = Morvane::sim::Plant::makeDefault();
  const std::string before = plant->memoryToJson();
  try {
    plant->loadMemory(text, "memory.json");
  } catch (const Morvane::sim::ScenarioError& error) {
    checkError(error, "memory.json:");
    if (plant->memoryToJson() != before) std::abort();
    return;
  }
  const std::string written = plant->memoryToJson();
  const auto again = Morvane::sim::Plant::makeDefault();
  again->loadMemory(written, "written.json");
  if (again->memoryToJson() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty() && static_cast<uint8_t>(input[0]) == kEdit) {
    loadScenario(edited(input.substr(1)));
  } else if (!input.empty() && static_cast<uint8_t>(input[0]) == kMemory) {
    loadMemory(input.substr(1));
  } else {
    loadScenario(std::string(input));
  }
  return 0;
}
