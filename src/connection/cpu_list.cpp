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

void AnsiCpuList::labelAndComment(foundation::ByteReader& record, CPUINFO& cpu,
                                  foundation::Operation operation) {
  cpu.Label = foundation::incomingField<Kind>(record.take(11).bytes(), operation, "cpuList.Label");
  cpu.Comment =
      foundation::incomingField<Kind>(record.take(65).bytes(), operation, "cpuList.Comment");
}

void UnicodeCpuList::labelAndComment(foundation::ByteReader& record, CPUINFO& cpu,
                                     foundation::Operation operation) {
  // Addresses the server wrote into the record; 0 (also where it wrote nothing) is no text.
  const auto textAt = [&](const char* argument) {
    return foundation::incomingAt<Kind>(static_cast<const char16_t*>(record.address()), operation,
                                        argument);
  };
  cpu.Label = textAt("cpuList.Label");  // offset 84
  record.skip(2);
  cpu.Comment = textAt("cpuList.Comment");  // offset 90
}

}  // namespace Morvane::connection
