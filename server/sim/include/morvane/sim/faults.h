// The server operations that a simulated object carries out, and the faults that a scenario or a
// test injects into them: a result code, busy replies, a delay, a dropped connection, a malformed
// answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Morvane::sim {

// Every operation of the ten server interfaces that a simulated object carries out. The ANSI and
// the Unicode form of an operation are one operation here.
enum class Operation : uint8_t {
  Open,
  Close,
  SearchCpuList,
  GetCpuList,
  Attach,
  Detach,
  AccessTest,
  CheckCpuType,
  ProductNumberTable,  // the product-number table of the Q and L series
  UnitInformation,
  SystemConstruction,
  ReadSystemInformation,
  SystemInformationSize,
  SystemInformationData,
  BlockRead,
  BlockWrite,
  RandomRead,
  SetSlmpRequest,
  SlmpSendReceive,
  SlmpAnswerSize,
  SlmpAnswerData,
  LastError,
  CatalogueSize,
  CatalogueEntry,
};
inline constexpr std::size_t operationCount =
    static_cast<std::size_t>(Operation::CatalogueEntry) + 1;

// The name of an operation in a scenario ("blockRead", "systemInformationData"...).
std::string_view operationName(Operation operation);
std::optional<Operation> operationByName(std::string_view name);

// Answers built wrong on purpose, so that a client's failure paths can be rehearsed. Each belongs
// to the operation that builds the answer.
enum class Malformation : uint8_t {
  None,
  // ReadSystemInformation: the answer collected gives a block count one more than the number of
  // requests.
  BlockCount,
  // ReadSystemInformation: the answer collected is cut short, its size and its data ending
  // halfway through the last block.
  CutShort,
  // ProductNumberTable: the table's header gives an entry size of 9 words instead of 10.
  TableHeader,
};
// The operation whose answer a malformation changes.
Operation malformedOperation(Malformation malformation);
std::string_view malformationName(Malformation malformation);
std::optional<Malformation> malformationByName(std::string_view name);

// One injected fault: from call `fromCall` of `operation` on (calls counted from 1 over the whole
// plant), for `times` calls (0: every call from then on), the operation answers `result` instead
// of being carried out, or, when `result` is 0, is carried out with an answer malformed as
// `malformation` says.
struct Fault {
  Operation operation = Operation::Open;
  int32_t result = 0;
  Malformation malformation = Malformation::None;
  uint32_t fromCall = 1;
  uint32_t times = 0;
};

// What a simulated object does with one call, as the plant decides before the call.
struct FaultDecision {
  // Non-zero: answer this code and change nothing.
  int32_t result = 0;
  // How to build the answer (None: correctly).
  Malformation malformation = Malformation::None;
  // For an operation that starts a collection (ReadSystemInformation): how many times the access
  // test answers busy before the answer is ready.
  uint32_t busyReplies = 0;
};

// How often an operation was called and how often a fault answered in its place.
struct CallCounts {
  uint64_t calls = 0;
  uint64_t faulted = 0;
};

}  // namespace Morvane::sim
