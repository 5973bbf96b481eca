// The seed inputs of one fuzz target, which its seed program writes as the target's corpus:
// each seed a file of its own name. Every target's program defines writeSeeds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Morvane::fuzzseeds {

class Seeds {
 public:
  // A seed named `name` (a file name: letters, digits, '-' and '_'); a name given twice fails.
  void add(const std::string& name, std::vector<uint8_t> bytes);
  void add(const std::string& name, std::string_view text);

  const std::map<std::string, std::vector<uint8_t>>& all() const { return seeds_; }

 private:
  std::map<std::string, std::vector<uint8_t>> seeds_;
};

// Little-endian words and double words, as the server writes them.
inline void putU16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putU32(std::vector<uint8_t>& bytes, uint32_t value) {
  putU16(bytes, static_cast<uint16_t>(value));
  putU16(bytes, static_cast<uint16_t>(value >> 16));
}

// `text`'s bytes into exactly `width` bytes, zero-filled after it (cut at `width`).
inline void putField(std::vector<uint8_t>& bytes, std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0});
  }
}

void writeSeeds(Seeds& seeds);

}  // namespace Morvane::fuzzseeds
