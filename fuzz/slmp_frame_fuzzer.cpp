// Any bytes as a stream from an SLMP client: the frame reader finds frames one after another as
// the service does, each is decoded and answered on the default plant, and its answer frame is
// built. Inputs whose first byte is odd edit a valid request of each kind instead (pairs of
// position and byte), so that most runs get past the headers into the commands' data.
#include <morvane/sim/plant.h>
#include <morvane/slmp/frame.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& t) { return {t.begin(), t.end()}; }

// A valid request of each kind: binary 3E batch read, binary 4E random write, ASCII 3E batch
// write in bit units, ASCII 4E random read.
const std::array<Bytes, 4>& seeds() {
  static const std::array<Bytes, 4> frames{
      Bytes{0x50, 0,    0, 0xFF, 0xFF, 0x03, 0, 0x0C, 0, 0x10, 0,
            0x01, 0x04, 0, 0,    0x64, 0,    0, 0xA8, 3, 0},
      Bytes{0x54, 0,    0x34, 0x12, 0,    0, 0,    0xFF, 0xFF, 0x03, 0, 0x16,
            0,    0x10, 0,    0x02, 0x14, 0, 0,    1,    1,    0x0A, 0, 0,
            0xA8, 0x05, 0,    0x14, 0,    0, 0xA8, 1,    2,    3,    4},
      text("500000FF03FF00001B001014010001M*0001000003101"),
      text("5400123400000000FF03FF0000200010040300000101D*000010D*000020"),
  };
  return frames;
}

Bytes edited(const uint8_t* data, std::size_t size) {
  Bytes frame = seeds()[size > 1 ? data[1] % seeds().size() : 0];
  for (std::size_t i = 2; i + 1 < size; i += 2) frame[data[i] % frame.size()] = data[i + 1];
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const auto plant = Morvane::sim::Plant::makeDefault();
  constexpr std::size_t limit = 8192;
  const Bytes stream = size > 0 && data[0] % 2 == 1 ? edited(data, size) : Bytes(data, data + size);
  std::span<const uint8_t> rest(stream);
  while (!rest.empty()) {
    const Morvane::slmp::FrameScan scan = Morvane::slmp::scanFrame(rest, limit);
    if (scan.status != Morvane::slmp::FrameScan::Status::Complete) break;
    if (scan.size == 0 || scan.size > rest.size()) std::abort();
    const auto request = Morvane::slmp::decodeRequest(rest.first(scan.size));
    const auto answer = plant->slmp(0, request.header.network, request.header.station,
                                    request.header.ioNumber, request.commandPart);
    (void)Morvane::slmp::encodeAnswer(request, answer.answer);
    rest = rest.subspan(scan.size);
  }
  // The fuzzer writes to the plant's memory; a fresh start for every input keeps runs repeatable.
  plant->loadMemory(R"({"iqr": {}})", "fuzz");
  return 0;
}
