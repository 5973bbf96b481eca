// Any bytes as CPU list records of both widths: every text stays inside its field. The label
// and comment addresses of the Unicode record are cleared, since they point into the server.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "connection/cpu_list.h"

namespace {

constexpr Morvane::foundation::Operation kOperation{"Fuzz", "GetCpuListOnEther"};

template <class Layout>
void decodeAll(std::vector<uint8_t> bytes, std::size_t nameLimit) {
  for (std::size_t at = 0; at + Layout::recordSize <= bytes.size(); at += Layout::recordSize) {
    const auto record = std::span(bytes).subspan(at, Layout::recordSize);
    const Morvane::foundation::ByteReader reader(record);
    const auto cpu = Morvane::connection::decodeCpu<Layout>(reader, kOperation);
    if (cpu.CpuName().size() > nameLimit) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  decodeAll<Morvane::connection::AnsiCpuList>(bytes, 17);

  std::vector<uint8_t> unicode = bytes;
  for (std::size_t at = 0; at + 94 <= unicode.size(); at += 94) {
    for (std::size_t offset : {84U, 85U, 86U, 87U, 90U, 91U, 92U, 93U}) unicode[at + offset] = 0;
  }
  decodeAll<Morvane::connection::UnicodeCpuList>(unicode, 35);
  return 0;
}
