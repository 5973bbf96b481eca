// Any bytes as a system-information answer: the slot table decodes them or refuses them, and
// a refused answer leaves the table as it was. The first byte chooses the mode and is not part
// of the answer: with bit 0 set the rest is framed as three blocks of 65 words each, so that
// most runs reach the product chain, and otherwise it is the answer as it stands (any block
// count); with bit 1 set it is decoded in code page 932, otherwise in 1252.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "cpusystem/slot_table.h"
#include "cpusystem/system_information.h"
#include "platform/code_page.h"

namespace {

void putWord(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Block count 3, L1 = L2 = 65 with bodies taken from the input, L3, then the rest as the chain.
std::vector<uint8_t> framed(std::span<const uint8_t> input) {
  std::vector<uint8_t> answer;
  putWord(answer, 3);
  std::size_t at = 0;
  for (int block = 0; block < 2; ++block) {
    putWord(answer, 65);
    for (std::size_t i = 0; i < 130; ++i) answer.push_back(at < input.size() ? input[at++] : 0);
  }
  putWord(answer, 0);
  answer.insert(answer.end(), input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  if (input.empty()) return 0;
  const bool frame = (input[0] & 1) != 0;
  const bool shiftJis = (input[0] & 2) != 0;
  if (!Morvane::platform::setThreadCodePage(shiftJis ? 932 : 1252)) std::abort();
  const std::span<const uint8_t> rest = input.subspan(1);
  const std::vector<uint8_t> answer =
      frame ? framed(rest) : std::vector<uint8_t>(rest.begin(), rest.end());

  Morvane::IqrSlotInfo table;
  table.UnitName[3] = u"earlier";
  try {
    if (!Morvane::cpusystem::decodeSlotAnswer(answer, {"Fuzz", "SlotAnswer"}, table)) {
      if (table.UnitName[3] != u"earlier" || table.XyTopNum[0] != 0xFFFE) std::abort();
    }
  } catch (const std::invalid_argument&) {
    // Only a code page that refuses a text may raise; neither of these refuses any.
    std::abort();
  }
  return 0;
}
