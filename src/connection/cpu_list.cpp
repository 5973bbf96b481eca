// The count limit of the CPU list buffer and the label and comment of both record kinds.
#include "connection/cpu_list.h"

#include <string>

namespace Morvane::connection {

std::size_t cpuListBufferSize(int32_t count, std::size_t recordSize, uint32_t countLimit,
                              foundation::Operation operation) {
  if (static_cast<uint32_t>(count) > countLimit) {
    foundation::refuseAllocation(
        {operation, "cpuListCount"}, count,
        "a buffer holds at most " + std::to_string(countLimit) + " records");
  }
  return static_cast<std::size_t>(count) * recordSize;
}

void AnsiCpuList::labelAndComment(const foundation::ByteReader& record, CPUINFO& cpu,
                                  foundation::Operation operation) {
  cpu.Label = foundation::incomingField<Kind>(record.span(31, 11), operation, "cpuList.Label");
  cpu.Comment = foundation::incomingField<Kind>(record.span(42, 65), operation, "cpuList.Comment");
}

void UnicodeCpuList::labelAndComment(const foundation::ByteReader& record, CPUINFO& cpu,
                                     foundation::Operation operation) {
  // Addresses the server wrote into the record; 0 (also where it wrote nothing) is no text.
  const auto textAt = [&](std::size_t offset, const char* argument) {
    return foundation::incomingAt<Kind>(
        static_cast<const char16_t*>(foundation::addressAt(record, offset)), operation, argument);
  };
  cpu.Label = textAt(84, "cpuList.Label");
  cpu.Comment = textAt(90, "cpuList.Comment");
}

}  // namespace Morvane::connection
