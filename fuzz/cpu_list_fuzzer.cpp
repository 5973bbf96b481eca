// Any bytes as CPU list records of both widths, the ANSI ones in code pages 1252 and 932: every
// text stays inside its field. The label and comment addresses of the Unicode record are
// cleared, since they point into the server.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "connection/cpu_list.h"
#include "platform/code_page.h"

namespace {

constexpr Morvane::foundation::Operation kOperation{"Fuzz", "GetCpuListOnEther"};

// The whole records of `bytes`; a partial record at the end is refused and changes nothing.
template <class Layout>
void decodeAll(const std::vector<uint8_t>& bytes, std::size_t nameLimit) {
  const std::size_t whole = bytes.size() - bytes.size() % Layout::recordSize;
  std::vector<Morvane::CPUINFO> list;
  if (!Morvane::connection::decodeCpuList<Layout>(std::span(bytes).first(whole), kOperation,
                                                  list)) {
    std::abort();
  }
  if (list.size() != whole / Layout::recordSize) std::abort();
  for (const auto& cpu : list) {
    if (cpu.CpuName().size() > nameLimit) std::abort();
  }
  if (whole != bytes.size()) {
    if (Morvane::connection::decodeCpuList<Layout>(bytes, kOperation, list)) std::abort();
    if (list.size() != whole / Layout::recordSize) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (unsigned codePage : {1252U, 932U}) {
    if (!Morvane::platform::setThreadCodePage(codePage)) std::abort();
    decodeAll<Morvane::connection::AnsiCpuList>(bytes, 17);
  }

  std::vector<uint8_t> unicode = bytes;
  for (std::size_t at = 0; at + 94 <= unicode.size(); at += 94) {
    for (std::size_t offset : {84U, 85U, 86U, 87U, 90U, 91U, 92U, 93U}) unicode[at + offset] = 0;
  }
  decodeAll<Morvane::connection::UnicodeCpuList>(unicode, 35);
  return 0;
}
