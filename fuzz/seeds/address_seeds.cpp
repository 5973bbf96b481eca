// Seeds of the address target, whose harness reads each text as an address and as a value of
// every type: addresses of every form (bit of a word, types, arrays, texts), numbers at the
// edges of their types, and texts either parser must refuse.
#include "seeds.h"

namespace Morvane::fuzzseeds {

void writeSeeds(Seeds& seeds) {
  const char* const texts[][2] = {
      {"word", "D100"},           {"bit-device-hex", "X1F"},   {"bit-of-word", "D100.F"},
      {"typed", "D0:s32"},        {"array", "ZR65534:u16[2]"}, {"text", "D10:text[5]"},
      {"lower-case", "m8:u16"},   {"float", "W0:f64[3]"},      {"past-device", "D99999999"},
      {"bit-past", "D0.G"},       {"count-zero", "D0:u16[0]"}, {"count-huge", "D0:u16[4294967296]"},
      {"unknown-type", "D0:u64"}, {"unknown-device", "QQ0"},   {"s16-edges", "-32768"},
      {"u32-past", "4294967296"}, {"hex", "0x7FFF"},           {"f32-past", "1e39"},
      {"f64", "-2.5e-308"},       {"not-a-number", "nan"},     {"empty", ""},
  };
  for (const auto& [name, text] : texts) seeds.add(name, std::string_view(text));
}

}  // namespace Morvane::fuzzseeds
