// The names of the server operations and of the malformed answers, as scenarios write them.
#include <array>

#include "morvane/sim/faults.h"

namespace Morvane::sim {

namespace {
constexpr std::array<std::string_view, operationCount> operationNames{
    "open",
    "close",
    "searchCpuList",
    "getCpuList",
    "attach",
    "detach",
    "accessTest",
    "checkCpuType",
    "productNumberTable",
    "unitInformation",
    "systemConstruction",
    "readSystemInformation",
    "systemInformationSize",
    "systemInformationData",
    "blockRead",
    "blockWrite",
    "randomRead",
    "setSlmpRequest",
    "slmpSendReceive",
    "slmpAnswerSize",
    "slmpAnswerData",
    "lastError",
    "catalogueSize",
    "catalogueEntry",
};
constexpr std::array<std::string_view, 4> malformationNames{"none", "blockCount", "cutShort",
                                                            "tableHeader"};

template <typename Enum, std::size_t size>
std::optional<Enum> byName(const std::array<std::string_view, size>& names, std::string_view name) {
  for (std::size_t i = 0; i < size; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}
}  // namespace

std::string_view operationName(Operation operation) {
  return operationNames[static_cast<std::size_t>(operation)];
}

std::optional<Operation> operationByName(std::string_view name) {
  return byName<Operation>(operationNames, name);
}

std::string_view malformationName(Malformation malformation) {
  return malformationNames[static_cast<std::size_t>(malformation)];
}

std::optional<Malformation> malformationByName(std::string_view name) {
  return byName<Malformation>(malformationNames, name);
}

Operation malformedOperation(Malformation malformation) {
  return malformation == Malformation::TableHeader ? Operation::ProductNumberTable
                                                   : Operation::ReadSystemInformation;
}

}  // namespace Morvane::sim
