// Writing the CPU list records of both classes.
#include "com/cpu_list_record.h"

#include <algorithm>
#include <stdexcept>

#include "com/texts.h"
#include "kit/record_fields.h"

namespace Morvane::sim::com {
namespace {

// Common head of both records:
//    0  4 B  IPv4 address, bytes in dotted order
//    4  4 B  subnet mask
//    8  6 B  MAC address
constexpr std::size_t kIpAddress = 0;
constexpr std::size_t kSubnetMask = 4;
constexpr std::size_t kMacAddress = 8;
constexpr std::size_t kModelName = 14;

// _STCPULIST:   14  17 B model name | 31  11 B label | 42  65 B comment   (ANSI, NUL-terminated)
constexpr std::size_t kAnsiNameLength = 17;
constexpr std::size_t kAnsiLabel = 31;
constexpr std::size_t kAnsiLabelLength = 11;
constexpr std::size_t kAnsiComment = 42;
constexpr std::size_t kAnsiCommentLength = 65;

// _STWCPULIST:  14  70 B model name, UTF-16 | 84  label address | 88  2 B, zero |
//               90  comment address
constexpr std::size_t kUnicodeNameLength = 70;
constexpr std::size_t kUnicodeLabel = 84;
constexpr std::size_t kUnicodeComment = 90;

template <std::size_t N>
void putBytes(std::span<uint8_t> record, std::size_t offset, const std::array<uint8_t, N>& bytes) {
  std::copy(bytes.begin(), bytes.end(), record.subspan(offset, N).begin());
}

void putHead(std::span<uint8_t> record, std::size_t size, const CpuListEntry& entry) {
  if (record.size() != size) throw std::out_of_range("CPU list record of the wrong size");
  std::fill(record.begin(), record.end(), uint8_t{0});
  putBytes(record, kIpAddress, entry.ipAddress);
  putBytes(record, kSubnetMask, entry.subnetMask);
  putBytes(record, kMacAddress, entry.macAddress);
}

}  // namespace

void putAnsiCpuListRecord(std::span<uint8_t> record, const CpuListEntry& entry) {
  putHead(record, kAnsiCpuListRecord, entry);
  putText<AnsiText>(record.subspan(kModelName, kAnsiNameLength), entry.modelName);
  putText<AnsiText>(record.subspan(kAnsiLabel, kAnsiLabelLength), entry.label);
  putText<AnsiText>(record.subspan(kAnsiComment, kAnsiCommentLength), entry.comment);
}

void putUnicodeCpuListRecord(std::span<uint8_t> record, const CpuListEntry& entry,
                             const char16_t* label, const char16_t* comment) {
  putHead(record, kUnicodeCpuListRecord, entry);
  putText<UnicodeText>(record.subspan(kModelName, kUnicodeNameLength), entry.modelName);
  kit::putAddress(record, kUnicodeLabel, label);
  kit::putAddress(record, kUnicodeComment, comment);
}

}  // namespace Morvane::sim::com
