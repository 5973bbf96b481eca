// Any text as a scenario: the loader makes a plant or throws ScenarioError with a positioned line,
// and a plant that loads writes out a scenario that loads as the same plant. Inputs whose first
// byte is odd edit the default plant's scenario instead (pairs of position and byte), so that
// most runs get past the syntax to the checks of CPUs, units, memory, rules and faults.
#include <morvane/sim/plant.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& defaultScenario() {
  static const std::string text = Morvane::sim::Plant::makeDefault()->toJson();
  return text;
}

std::string edited(const uint8_t* data, std::size_t size) {
  std::string text = defaultScenario();
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    const std::size_t at = (std::size_t{data[i]} << 8 | data[i + 1]) % text.size();
    text[at] = static_cast<char>(data[i + 2]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const bool edit = size > 0 && (data[0] & 1) != 0;
  const std::string text =
      edit ? edited(data, size) : std::string(reinterpret_cast<const char*>(data), size);
  std::string written;
  try {
    written = Morvane::sim::Plant::fromJson(text, "fuzz.json")->toJson();
  } catch (const Morvane::sim::ScenarioError& e) {
    if (std::string(e.what()).rfind("fuzz.json:", 0) != 0) std::abort();
    return 0;
  }
  if (Morvane::sim::Plant::fromJson(written, "written.json")->toJson() != written) std::abort();
  return 0;
}
