// Seeds of the product-number table target (the harness pads each to the server's 2048 bytes):
// tables of no, one and the most entries, product numbers that fill their 16 bytes, Shift-JIS
// texts, and each header value at its limit and one past it.
#include <string>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

struct Header {
  uint16_t words = 3;
  uint16_t count = 0;
  uint16_t wordsPerEntry = 10;
};

std::vector<uint8_t> table(Header header, const std::vector<std::string>& productNumbers) {
  std::vector<uint8_t> bytes;
  putU16(bytes, header.words);
  putU16(bytes, header.count);
  putU16(bytes, 0);
  putU16(bytes, header.wordsPerEntry);
  uint16_t slot = 0;
  for (const std::string& number : productNumbers) {
    putU16(bytes, slot);
    putU16(bytes, static_cast<uint16_t>(0x10 * slot++));
    putField(bytes, number, 16);
  }
  return bytes;
}

std::vector<std::string> numbers(std::size_t count, const std::string& number) {
  return std::vector<std::string>(count, number);
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  seeds.add("no-entries", table({3, 0, 10}, {}));
  seeds.add("one-entry", table({13, 1, 10}, {"240312345678-A"}));
  seeds.add("full-field", table({23, 2, 10}, {"0123456789ABCDEF", "short"}));
  seeds.add("shift-jis", table({23, 2, 10}, {"\x83\x86\x83\x6a\x83\x62\x83\x67", "\x82\xa0\x82"}));
  seeds.add("most-entries", table({653, 65, 10}, numbers(65, "0123456789ABCDEF")));
  seeds.add("entries-past-limit", table({663, 66, 10}, numbers(66, "X")));
  seeds.add("words-below-limit", table({2, 0, 10}, {}));
  seeds.add("words-past-limit", table({654, 1, 10}, {"X"}));
  seeds.add("entry-words-9", table({13, 1, 9}, {"X"}));
  seeds.add("entry-words-11", table({13, 1, 11}, {"X"}));
}

}  // namespace Morvane::fuzzseeds
