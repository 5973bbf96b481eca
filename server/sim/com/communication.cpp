// Open, Close and the CPU search of both communication classes.
#include "com/communication.h"

#include <span>
#include <type_traits>

#include "com/cpu_list_record.h"
#include "com/open_record.h"

namespace Morvane::sim::com {
namespace {

CpuListEntry listEntry(const CpuDescription& cpu) {
  CpuListEntry entry;
  entry.ipAddress = cpu.ipAddress.value_or(std::array<uint8_t, 4>{});
  entry.subnetMask = cpu.subnetMask;
  entry.macAddress = cpu.macAddress;
  entry.modelName = cpu.model;
  entry.label = cpu.label.value_or(std::string());
  entry.comment = cpu.comment.value_or(std::string());
  return entry;
}

}  // namespace

template <class Interface, class Kind>
Communication<Interface, Kind>::Communication(std::shared_ptr<Plant> plant)
    : plant_(std::move(plant)), connection_(std::make_shared<Connection>(plant_)) {}

template <class Interface, class Kind>
int32_t Communication<Interface, Kind>::answer(At<Interface::Open.index> /*slot*/,
                                               const uint8_t* record) {
  const FaultDecision decision = plant_->beforeCall(Operation::Open);
  if (decision.result != result::ok) return decision.result;
  const auto request = readOpenRecord<Kind>(record);
  if (!request) return result::invalidArgument;
  OpenParameters parameters;
  parameters.protocol = request->protocolType;
  parameters.hostAddress = request->hostAddress.value_or(std::string());
  parameters.cpuType = request->cpuType;
  return connection_->open(parameters);
}

template <class Interface, class Kind>
int32_t Communication<Interface, Kind>::answer(At<Interface::Close.index> /*slot*/) {
  const FaultDecision decision = plant_->beforeCall(Operation::Close);
  if (decision.result != result::ok) return decision.result;
  return connection_->close();
}

template <class Interface, class Kind>
int32_t Communication<Interface, Kind>::answer(At<Interface::SearchCpuListOnEther.index> /*slot*/,
                                               int32_t /*timeOut*/, int32_t* count) {
  const FaultDecision decision = plant_->beforeCall(Operation::SearchCpuList);
  if (decision.result != result::ok) return decision.result;
  if (count == nullptr) return result::invalidArgument;
  *count = static_cast<int32_t>(plant_->cpusOnEther().size());
  return result::ok;
}

// Fills up to `count` records, never more, and those only; records past the CPUs found stay as
// the caller lent them.
template <class Interface, class Kind>
int32_t Communication<Interface, Kind>::answer(At<Interface::GetCpuListOnEther.index> /*slot*/,
                                               int32_t count, uint8_t* records) {
  const FaultDecision decision = plant_->beforeCall(Operation::GetCpuList);
  if (decision.result != result::ok) return decision.result;
  if (count < 0 || (count > 0 && records == nullptr)) return result::invalidArgument;
  const auto found = plant_->cpusOnEther();
  const std::size_t filled = std::min(found.size(), static_cast<std::size_t>(count));
  const std::lock_guard lock(mutex_);
  if constexpr (std::is_same_v<Kind, UnicodeText>) {
    listTexts_.clear();
    listTexts_.reserve(2 * filled);  // no reallocation: the addresses handed out stay valid
    const auto heldText = [this](const std::optional<std::string>& text) -> const char16_t* {
      if (!text) return nullptr;
      return listTexts_.emplace_back(utf16FromUtf8(*text)).c_str();
    };
    for (std::size_t i = 0; i < filled; ++i) {
      const CpuDescription& cpu = plant_->cpu(found[i]);
      const char16_t* label = heldText(cpu.label);
      const char16_t* comment = heldText(cpu.comment);
      putUnicodeCpuListRecord(std::span(records + kUnicodeCpuListRecord * i, kUnicodeCpuListRecord),
                              listEntry(cpu), label, comment);
    }
  } else {
    for (std::size_t i = 0; i < filled; ++i) {
      putAnsiCpuListRecord(std::span(records + kAnsiCpuListRecord * i, kAnsiCpuListRecord),
                           listEntry(plant_->cpu(found[i])));
    }
  }
  return result::ok;
}

template class Communication<ESCommunication, AnsiText>;
template class Communication<ESCommunicationW, UnicodeText>;

}  // namespace Morvane::sim::com
