// Seeds of the slot-answer target: a mode byte (bit 0: framed, bit 1: code page 932), then the
// answer. Whole answers of three blocks with product chains of every shape, and the answers the
// decoder must refuse: another block count, blocks short of 65 words, a chain cut short.
#include <string>
#include <string_view>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

constexpr uint8_t kPlain = 0;
constexpr uint8_t kFramed = 1;
constexpr uint8_t kShiftJis = 2;

struct Entry {
  uint16_t mark = 0;  // above 255 ends the chain
  std::string productNumber;
  std::string model;
};

// One product chain entry: E, mark, 20 unread bytes, the product number's 16 bytes, the model
// text with its NUL; E counts the words after E.
void putEntry(std::vector<uint8_t>& bytes, const Entry& entry) {
  std::vector<uint8_t> body;
  putU16(body, entry.mark);
  putField(body, "", 20);
  putField(body, entry.productNumber, 16);
  putField(body, entry.model, entry.model.size() + 1);
  if (body.size() % 2 != 0) body.push_back(0);
  putU16(bytes, static_cast<uint16_t>(body.size() / 2));
  bytes.insert(bytes.end(), body.begin(), body.end());
}

std::vector<uint8_t> block(uint16_t words, uint16_t first, uint16_t step) {
  std::vector<uint8_t> bytes;
  putU16(bytes, words);
  for (uint16_t p = 0; p < words; ++p) putU16(bytes, static_cast<uint16_t>(first + p * step));
  return bytes;
}

// Mode byte, block count, the slot-status and XY blocks, L3, the chain.
std::vector<uint8_t> answer(uint8_t mode, uint16_t blocks, uint16_t statusWords, uint16_t xyWords,
                            const std::vector<Entry>& chain, bool closed = true) {
  std::vector<uint8_t> bytes{mode};
  putU16(bytes, blocks);
  const auto status = block(statusWords, 0x8000, 0x0101);
  const auto xy = block(xyWords, 0x0000, 0x0010);
  bytes.insert(bytes.end(), status.begin(), status.end());
  bytes.insert(bytes.end(), xy.begin(), xy.end());
  putU16(bytes, 0);
  for (const Entry& entry : chain) putEntry(bytes, entry);
  if (closed) {
    putU16(bytes, 1);
    putU16(bytes, 0xFFFF);
  }
  return bytes;
}

// A framed input: the two 65-word bodies, then the chain (the harness writes the lengths).
std::vector<uint8_t> framed(const std::vector<Entry>& chain) {
  std::vector<uint8_t> bytes{kFramed};
  for (uint16_t p = 0; p < 130; ++p) putU16(bytes, static_cast<uint16_t>(0x8000 | p));
  for (const Entry& entry : chain) putEntry(bytes, entry);
  putU16(bytes, 1);
  putU16(bytes, 256);
  return bytes;
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  const std::vector<Entry> two{{0, "0123456789ABCDEF", "R04CPU"}, {255, "12345", "RJ71EN71"}};
  seeds.add("three-blocks", answer(kPlain, 3, 65, 65, two));
  seeds.add("no-units", answer(kPlain, 3, 65, 65, {}));
  std::vector<Entry> full;
  for (int k = 0; k < 66; ++k) full.push_back({0, std::string(16, 'P'), "U" + std::to_string(k)});
  seeds.add("chain-past-65", answer(kPlain, 3, 65, 65, full));
  seeds.add("long-blocks", answer(kPlain, 3, 80, 70, two));
  seeds.add("two-blocks", answer(kPlain, 2, 65, 65, two));
  seeds.add("short-status", answer(kPlain, 3, 64, 65, two));
  seeds.add("short-xy", answer(kPlain, 3, 65, 64, two));
  seeds.add("blocks-short-of-65-words", answer(kPlain, 3, 2, 2, {}, false));
  seeds.add("chain-unclosed", answer(kPlain, 3, 65, 65, two, false));
  std::vector<uint8_t> cut = answer(kPlain, 3, 65, 65, {{0, "0123456789ABCDEF", "R04CPU"}}, false);
  cut.resize(cut.size() - 4);
  seeds.add("model-without-nul", cut);
  seeds.add("shift-jis", answer(kShiftJis, 3, 65, 65,
                                {{0, "\x83\x86\x83\x6a\x83\x62\x83\x67", "\x83\x86\x83\x6a"},
                                 {1, "0123456789ABCDE\x83", "\x83"}}));
  seeds.add("framed", framed(two));
  seeds.add("framed-shift-jis", [&] {
    auto bytes = framed(
        {{0, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad", "\x82\xa0"}});
    bytes[0] = kFramed | kShiftJis;
    return bytes;
  }());
  seeds.add("mode-only", std::vector<uint8_t>{kPlain});
}

}  // namespace Morvane::fuzzseeds
