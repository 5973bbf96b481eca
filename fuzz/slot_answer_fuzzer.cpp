// Any bytes as a system-information answer: the slot table decodes them or refuses them, and
// a refused answer leaves the table as it was. Inputs whose first byte is odd are framed as
// three blocks of 65 words each, so that most runs reach the product chain; inputs whose first
// byte has bit 1 set are decoded in code page 932, the others in 1252.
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
  const bool frame = size > 0 && (data[0] & 1) != 0;
  const bool shiftJis = size > 0 && (data[0] & 2) != 0;
  if (!Morvane::platform::setThreadCodePage(shiftJis ? 932 : 1252)) std::abort();
  const std::vector<uint8_t> answer =
      frame ? framed(input.subspan(1)) : std::vector<uint8_t>(input.begin(), input.end());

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
