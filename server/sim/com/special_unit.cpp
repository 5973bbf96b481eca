// SLMP through the special-unit object.
#include "com/special_unit.h"

#include <algorithm>
#include <span>

namespace Morvane::sim::com {
namespace {

// The largest request taken; SLMP frames are far shorter.
constexpr int32_t kMostRequestBytes = 8192;

}  // namespace

int32_t SpecialUnit::answer(At<ESSpecialUnitW::GetLastError.index> /*slot*/) {
  const FaultDecision decision = plant().beforeCall(Operation::LastError);
  if (decision.result != result::ok) return decision.result;
  return lastError_;
}

// Takes a copy of the bytes; the caller's memory is not kept.
int32_t SpecialUnit::answer(At<ESSpecialUnitW::SetSLMPData.index> /*slot*/, int32_t count,
                            const uint8_t* request) {
  return remember(through(Operation::SetSlmpRequest, [&](CpuIndex, const FaultDecision&) {
    if (count <= 0 || count > kMostRequestBytes || request == nullptr) {
      return result::invalidArgument;
    }
    request_.emplace(request, request + count);
    return result::ok;
  }));
}

// The buffer size is not used: the whole answer is kept for GetSLMPData.
int32_t SpecialUnit::answer(At<ESSpecialUnitW::SLMPCommandSendRecieve.index> /*slot*/,
                            int32_t network, int32_t station, int32_t ioNumber,
                            int32_t /*bufferSize*/) {
  return remember(through(Operation::SlmpSendReceive, [&](CpuIndex cpu, const FaultDecision&) {
    if (!request_) return result::noRequest;
    SlmpAnswer exchanged = plant().slmp(cpu, network, station, ioNumber, *request_);
    if (exchanged.result != result::ok) return exchanged.result;
    answer_ = std::move(exchanged.answer);
    return result::ok;
  }));
}

int32_t SpecialUnit::answer(At<ESSpecialUnitW::GetSLMPSize.index> /*slot*/, int32_t* size) {
  return remember(through(Operation::SlmpAnswerSize, [&](CpuIndex, const FaultDecision&) {
    if (size == nullptr) return result::invalidArgument;
    if (!answer_) return result::noAnswer;
    *size = static_cast<int32_t>(answer_->size());
    return result::ok;
  }));
}

// Copies the answer from `offset` on, never more than `size` bytes, and sets `size` to the
// bytes copied; `offset` is left as it was.
int32_t SpecialUnit::answer(At<ESSpecialUnitW::GetSLMPData.index> /*slot*/, const int32_t* offset,
                            int32_t* size, uint8_t* data) {
  return remember(through(Operation::SlmpAnswerData, [&](CpuIndex, const FaultDecision&) {
    if (offset == nullptr || size == nullptr || data == nullptr || *size < 0) {
      return result::invalidArgument;
    }
    if (!answer_) return result::noAnswer;
    if (*offset < 0 || static_cast<std::size_t>(*offset) > answer_->size()) {
      return result::invalidArgument;
    }
    const auto from = static_cast<std::size_t>(*offset);
    const std::size_t copied = std::min(static_cast<std::size_t>(*size), answer_->size() - from);
    std::copy_n(answer_->begin() + static_cast<std::ptrdiff_t>(from), copied, data);
    *size = static_cast<int32_t>(copied);
    return result::ok;
  }));
}

}  // namespace Morvane::sim::com
