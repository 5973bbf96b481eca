// Seeds of the SLMP frame target: streams of whole frames as a client sends them (a first byte
// that is odd chooses the harness's edit mode, so a stream of ASCII frames, which start with '5',
// follows a binary one), frames cut short and run together, and one edit of each valid request.
#include <string>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& t) { return {t.begin(), t.end()}; }

Bytes joined(const std::vector<Bytes>& frames) {
  Bytes stream;
  for (const Bytes& frame : frames) stream.insert(stream.end(), frame.begin(), frame.end());
  return stream;
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  // Binary 3E batch read of D100, 3 words; binary 4E random write; ASCII 3E batch write in bit
  // units; ASCII 4E random read.
  const Bytes read3e{0x50, 0,    0, 0xFF, 0xFF, 0x03, 0, 0x0C, 0, 0x10, 0,
                     0x01, 0x04, 0, 0,    0x64, 0,    0, 0xA8, 3, 0};
  const Bytes write4e{0x54, 0,    0x34, 0x12, 0,    0, 0,    0xFF, 0xFF, 0x03, 0, 0x16,
                      0,    0x10, 0,    0x02, 0x14, 0, 0,    1,    1,    0x0A, 0, 0,
                      0xA8, 0x05, 0,    0x14, 0,    0, 0xA8, 1,    2,    3,    4};
  const Bytes asciiWrite = text("500000FF03FF00001B001014010001M*0001000003101");
  const Bytes asciiRandom = text("5400123400000000FF03FF0000200010040300000101D*000010D*000020");
  seeds.add("binary-3e-read", read3e);
  seeds.add("binary-4e-random-write", write4e);
  seeds.add("binary-then-ascii", joined({read3e, asciiWrite, asciiRandom}));
  seeds.add("frames-run-together", joined({read3e, write4e, read3e}));
  Bytes cut = read3e;
  cut.resize(cut.size() - 3);
  seeds.add("frame-cut-short", joined({read3e, cut}));
  Bytes lengthPast = read3e;
  lengthPast[7] = 0xFF;
  lengthPast[8] = 0xFF;
  seeds.add("length-past-limit", lengthPast);
  for (uint8_t kind = 0; kind < 4; ++kind) {
    seeds.add("edit-" + std::to_string(kind), Bytes{1, kind, 0x0B, 0x03});
  }
}

}  // namespace Morvane::fuzzseeds
