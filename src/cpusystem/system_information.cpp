// The system-information request records, the layout of the slot-table answer, and the read
// of the slot table with its access wait.
#include "cpusystem/system_information.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include <morvane/interfaces/server.h>

#include "cpusystem/constants.h"
#include "foundation/allocation.h"
#include "foundation/bytes.h"
#include "foundation/host.h"
#include "foundation/result.h"
#include "foundation/slot.h"

namespace Morvane::cpusystem {
namespace {

using interfaces::ESCpuSystemW;

// _STSYSTEMINFORMATION, one request, 16 bytes:
//    0  u16  systemInformationNo
//    2  u16  readOffset
//    4  u16  readSize
//    6  u16  optionInformation
//    8  u16  optionData[0], then [1], [2], [3] at 10, 12, 14
constexpr std::size_t kRequestSize = 16;
constexpr std::size_t kNumber = 0;
constexpr std::size_t kReadOffset = 2;
constexpr std::size_t kReadSize = 4;
constexpr std::size_t kOptionInformation = 6;
constexpr std::size_t kOptionData = 8;

// The answer that the slot table is decoded from; every length counts 16-bit words:
//    0                  u16     number of blocks, exactly 3
//    2                  u16     L1
//    4                  2 L1 B  block 1, the slot-status block (request 0x231)
//    4 + 2 L1           u16     L2
//    6 + 2 L1           2 L2 B  block 2, the XY block (request 0x233)
//    6 + 2 L1 + 2 L2    u16     L3, not read
//    8 + 2 L1 + 2 L2    ...     block 3, the product block (request 0x335), to the end
constexpr uint16_t kBlocks = 3;

constexpr uint16_t kSlotStatusNo = 0x231;
constexpr uint16_t kXyNo = 0x233;
constexpr uint16_t kProductNo = 0x335;

// Busy replies of the access test that the wait tolerates; the next one ends it.
constexpr int kMostBusyReplies = 2000;

// The body that follows the length word at the front of `answer`, to the end of the answer;
// `answer` moves past the body as long as the length word says.
foundation::ByteReader blockAfterLength(foundation::ByteReader& answer) {
  const std::size_t words = answer.u16();
  const foundation::ByteReader body = answer;
  answer.skip(2 * words);
  return body;
}

// Sleeps 1 ms before every poll of the access test; the 2001st busy reply gives up. The value
// of the access test never becomes a result code.
bool accessEnded(void* server) {
  for (int busyReplies = 0;;) {
    foundation::host::sleepOneMillisecond();
    if (foundation::call(server, ESCpuSystemW::IsAccess) == 0) return true;
    if (++busyReplies > kMostBusyReplies) return false;
  }
}

// A zero-filled buffer of exactly `size` bytes, with an address to write to also for no bytes;
// a negative size is a request that cannot be met.
std::unique_ptr<uint8_t[]> answerBuffer(int32_t size, foundation::Operation operation) {
  const foundation::Sizing sizing{operation, "the answer size"};
  if (size < 0) foundation::refuseAllocation(sizing, size, "it is negative");
  return foundation::zeroFilledArray<uint8_t>(static_cast<std::size_t>(size), sizing);
}

}  // namespace

std::vector<uint8_t> requestRecords(std::span<const SYSTEMINFORMATION> requests,
                                    foundation::Sizing sizing) {
  // One buffer of its final size; no requests still hand the server an address.
  auto records = foundation::zeroFilled<uint8_t>(kRequestSize * requests.size(), sizing, 1);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto record = std::span(records).subspan(kRequestSize * i, kRequestSize);
    const SYSTEMINFORMATION& request = requests[i];
    foundation::putU16(record, kNumber, request.systemInformationNo);
    foundation::putU16(record, kReadOffset, request.readOffset);
    foundation::putU16(record, kReadSize, request.readSize);
    foundation::putU16(record, kOptionInformation, request.optionInformation);
    for (std::size_t k = 0; k < request.optionData.size(); ++k) {
      foundation::putU16(record, kOptionData + 2 * k, request.optionData[k]);
    }
  }
  return records;
}

bool decodeSlotAnswer(std::span<const uint8_t> answer, foundation::Operation operation,
                      IqrSlotInfo& slotInfo) {
  foundation::ByteReader bytes(answer);
  try {
    if (bytes.u16() != kBlocks) return false;
    const auto slotStatus = blockAfterLength(bytes);
    const auto xy = blockAfterLength(bytes);
    bytes.skip(2);  // L3
    const auto products = bytes;

    // Every read is checked before the table is written, so a malformed answer leaves it as
    // it was; a valid one overwrites only what the decoders write. (The two word blocks are
    // read as 65 words each, all or nothing.)
    if (!slotStatus.holds(2 * IqrSlotInfo::MaxSlotCount) ||
        !xy.holds(2 * IqrSlotInfo::MaxSlotCount)) {
      return false;
    }
    const ProductChain chain(products);
    getSlotInfo(slotStatus, slotInfo);
    getXYTableInfo(xy, slotInfo);
    getProductInfo(chain, operation, slotInfo);
    return true;
  } catch (const foundation::ShortBuffer&) {
    return false;
  }
}

int32_t readSlotInformation(void* server, foundation::Operation operation, IqrSlotInfo& slotInfo) {
  std::array<SYSTEMINFORMATION, 3> requests{};
  requests[0].systemInformationNo = kSlotStatusNo;
  requests[1].systemInformationNo = kXyNo;
  requests[2].systemInformationNo = kProductNo;
  // The server collects the answer after the call returns, so the records live until the
  // answer has been fetched.
  const std::vector<uint8_t> records =
      requestRecords(requests, {operation, "the slot-table requests"});
  int32_t result = foundation::call(server, ESCpuSystemW::ReadSystemInformation,
                                    static_cast<int32_t>(requests.size()), records.data());
  if (result != 0) return result;
  if (!accessEnded(server)) return foundation::kLibraryFailure;

  int32_t size = 0;
  result = foundation::call(server, ESCpuSystemW::GetSystemInformationSize, &size);
  if (result != 0) return result;
  // The whole buffer is decoded: the size the server may write back is not a length of it.
  const auto answer = answerBuffer(size, operation);
  const auto length = static_cast<std::size_t>(size);
  result = foundation::call(server, ESCpuSystemW::GetSystemInformationData, answer.get(), &size);
  if (result != 0) return result;
  return decodeSlotAnswer(std::span(answer.get(), length), operation, slotInfo)
             ? 0
             : foundation::kLibraryFailure;
}

}  // namespace Morvane::cpusystem
