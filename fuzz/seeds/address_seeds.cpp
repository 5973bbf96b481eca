// Seeds of the address target, whose harness reads each text as an address, as a value of every
// type (converted into every other type), as words of every type and as a tag's text: addresses
// of every form (bit of a word, types, arrays, texts) and the mistakes in each, numbers at the
// edges of every type and one past them, floating-point edges, and bytes that are words of
// interest (infinities, a NaN, a negative zero, a text with a NUL).
#include <string>

#include "seeds.h"

namespace Morvane::fuzzseeds {

void writeSeeds(Seeds& seeds) {
  const char* const texts[][2] = {
      // Addresses.
      {"word", "D100"},
      {"bit-device-hex", "X1F"},
      {"bit-of-word", "D100.F"},
      {"typed", "D0:s32"},
      {"array", "ZR65534:u16[2]"},
      {"text", "D10:text[5]"},
      {"lower-case", "m8:u16"},
      {"float", "W0:f64[3]"},
      {"bits-array", "M16:bit[32]"},
      {"bit-device-words", "X10:u32[2]"},
      {"last-word", "D18431"},
      {"last-double-past", "D18431:u32"},
      {"last-bits-past", "M16380:bit[5]"},
      {"text-last-byte", "SD4095:text[2]"},
      {"text-past", "SD4095:text[3]"},
      {"past-device", "D99999999"},
      {"number-past-32-bits", "D4294967296"},
      {"bit-past", "D0.G"},
      {"bit-missing", "D0."},
      {"bit-then-more", "D0.1:u16"},
      {"bit-of-bit-device", "X0.1"},
      {"bit-type-on-word", "D0:bit"},
      {"text-without-bytes", "D0:text"},
      {"text-zero-bytes", "D0:text[0]"},
      {"count-zero", "D0:u16[0]"},
      {"count-huge", "D0:u16[4294967296]"},
      {"count-unclosed", "D0:u16[2"},
      {"after-count", "D0:u16[2]x"},
      {"after-number", "D0x"},
      {"unknown-type", "D0:u64"},
      {"unknown-device", "QQ0"},
      {"no-number", "ZR"},
      // Numbers at the edges of their types, and one past.
      {"zero", "0"},
      {"one", "1"},
      {"bit-past-1", "2"},
      {"s16-low", "-32768"},
      {"s16-past-low", "-32769"},
      {"s16-high", "32767"},
      {"s16-past-high", "32768"},
      {"u16-high", "65535"},
      {"u16-past", "65536"},
      {"s32-low", "-2147483648"},
      {"s32-past-low", "-2147483649"},
      {"s32-high", "2147483647"},
      {"s32-past-high", "2147483648"},
      {"u32-high", "4294967295"},
      {"u32-past", "4294967296"},
      {"u64-high", "18446744073709551615"},
      {"u64-past", "18446744073709551616"},
      {"minus-one", "-1"},
      {"minus-zero", "-0"},
      {"hex", "0x7FFF"},
      {"hex-upper", "0XFFFF"},
      {"hex-empty", "0x"},
      {"hex-signed", "0x-1"},
      {"plus", "+1"},
      {"minus-alone", "-"},
      {"fraction", "1.5"},
      {"integral-float", "4e4"},
      {"float-huge-integral", "1e300"},
      {"f32-high", "3.4028235e38"},
      {"f32-past", "1e39"},
      {"f32-first-beyond", "3.4028235677973366e38"},
      {"f64-high", "1.7976931348623157e308"},
      {"f64-past", "1e999"},
      {"f64", "-2.5e-308"},
      {"denormal", "4.9e-324"},
      {"infinity", "inf"},
      {"minus-infinity", "-inf"},
      {"not-a-number", "nan"},
      {"float-trailing", "1.0x"},
      {"empty", ""},
      {"space", " 1"},
  };
  for (const auto& [name, text] : texts) seeds.add(name, std::string_view(text));
  // Words, low byte first: f32 +infinity, a quiet NaN, negative zero, the largest f64, and a
  // text whose third byte is NUL.
  seeds.add("words-f32-infinity", std::string("\x00\x00\x80\x7f", 4));
  seeds.add("words-f32-nan", std::string("\x01\x00\xc0\x7f", 4));
  seeds.add("words-f64-minus-zero", std::string("\x00\x00\x00\x00\x00\x00\x00\x80", 8));
  seeds.add("words-f64-largest", std::string("\xff\xff\xff\xff\xff\xff\xef\x7f", 8));
  seeds.add("words-text-nul", std::string("AB\0CD", 5));
  seeds.add("words-all-ones", std::string(8, '\xff'));
}

}  // namespace Morvane::fuzzseeds
