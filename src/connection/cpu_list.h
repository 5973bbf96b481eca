// The CPU list records of the Ethernet search, and the search and fetch for both text kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

#include "connection/traits.h"
#include "foundation/allocation.h"
#include "foundation/bytes.h"
#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::connection {

// _STCPULIST, 107 bytes; all three texts are stored in the record.
//
//   offset  width  content
//     0       4    IPv4 address, bytes in dotted order  -> IpAddress
//     4       4    subnet mask                          -> SubNetMask
//     8       6    MAC address                          -> MacAddress
//    14      17    CPU model name, ANSI text            -> CpuName
//    31      11    label, ANSI text                     -> Label
//    42      65    comment, ANSI text                   -> Comment
struct AnsiCpuList {
  using Kind = foundation::AnsiText;
  static constexpr std::size_t recordSize = 107;
  // The largest count whose buffer size still fits in 32 bits.
  static constexpr uint32_t countLimit = 40'139'881;
  static constexpr std::size_t nameLength = 17;
  // Reads on from offset 31.
  static void labelAndComment(foundation::ByteReader& record, CPUINFO& cpu,
                              foundation::Operation operation) {
    cpu.Label =
        foundation::incomingField<Kind>(record.take(11).bytes(), operation, "cpuList.Label");
    cpu.Comment =
        foundation::incomingField<Kind>(record.take(65).bytes(), operation, "cpuList.Comment");
  }
};

// _STWCPULIST, 94 bytes; label and comment are texts held by the server, pointed to.
//
//   offset  width  content
//     0       4    IPv4 address, bytes in dotted order  -> IpAddress
//     4       4    subnet mask                          -> SubNetMask
//     8       6    MAC address                          -> MacAddress
//    14      70    CPU model name, UTF-16 text          -> CpuName
//    84       4    address of the label, 0 for none     -> Label
//    88       2    not read
//    90       4    address of the comment, 0 for none   -> Comment
struct UnicodeCpuList {
  using Kind = foundation::UnicodeText;
  static constexpr std::size_t recordSize = 94;
  static constexpr uint32_t countLimit = 45'691'141;
  static constexpr std::size_t nameLength = 70;
  // Reads on from offset 84: addresses the server wrote into the record; 0 (also where it wrote
  // nothing) is no text.
  static void labelAndComment(foundation::ByteReader& record, CPUINFO& cpu,
                              foundation::Operation operation) {
    const auto textAt = [&](const char* argument) {
      return foundation::incomingAt<Kind>(static_cast<const char16_t*>(record.address()), operation,
                                          argument);
    };
    cpu.Label = textAt("cpuList.Label");  // offset 84
    record.skip(2);
    cpu.Comment = textAt("cpuList.Comment");  // offset 90
  }
};

// The size of the buffer of `count` records. A count above `countLimit` taken as unsigned
// (every negative count is) raises AllocationError: its buffer would not fit in 32 bits.
std::size_t cpuListBufferSize(int32_t count, std::size_t recordSize, uint32_t countLimit,
                              foundation::Operation operation);

// One record into `cpu`, which holds CPUINFO's defaults; the texts are read only inside their
// fields. Into the list's own element, so that no record is moved.
template <class Layout>
void decodeCpu(foundation::ByteReader record, foundation::Operation operation, CPUINFO& cpu) {
  cpu.ConnectType = ConnectType::Ether;
  const auto copyInto = [&record](auto& target) {
    const auto bytes = record.take(target.size()).bytes();
    for (std::size_t i = 0; i < target.size(); ++i) target[i] = bytes[i];
  };
  copyInto(cpu.IpAddress);   // offset 0
  copyInto(cpu.SubNetMask);  // offset 4
  copyInto(cpu.MacAddress);  // offset 8
  cpu.CpuName(foundation::incomingField<typename Layout::Kind>(
      record.take(Layout::nameLength).bytes(), operation, "cpuList.CpuName"));  // offset 14
  Layout::labelAndComment(record, cpu, operation);
}

// The records of `bytes`, whole records only, in order, into `cpuList`; false, with the list
// unchanged, when the bytes are no whole number of records.
template <class Layout>
bool decodeCpuList(std::span<const uint8_t> records, foundation::Operation operation,
                   std::vector<CPUINFO>& cpuList) {
  foundation::ByteReader bytes(records);
  if (bytes.remaining() % Layout::recordSize != 0) return false;
  std::vector<CPUINFO> found;
  foundation::reserveFor(found, bytes.remaining() / Layout::recordSize,
                         {operation, "cpuListCount"});
  while (bytes.remaining() > 0) {
    decodeCpu<Layout>(bytes.take(Layout::recordSize), operation, found.emplace_back());
  }
  cpuList = std::move(found);
  return true;
}

template <class Interface>
int32_t searchCpuListOnEther(const detail::ServerObject& self, foundation::Operation operation,
                             int32_t timeOut, int32_t& cpuListCount) {
  // The caller's own variable is lent: whatever the server writes is what the caller sees.
  return foundation::call(self.live(operation.className, operation.name),
                          Interface::SearchCpuListOnEther, timeOut, &cpuListCount);
}

template <class Interface>
int32_t getCpuListOnEther(const detail::ServerObject& self, foundation::Operation operation,
                          int32_t cpuListCount, std::vector<CPUINFO>& cpuList) {
  using Layout = typename Traits<Interface>::CpuList;
  void* const server = self.live(operation.className, operation.name);
  const std::size_t size =
      cpuListBufferSize(cpuListCount, Layout::recordSize, Layout::countLimit, operation);
  // Zero-filled, so a record that the server leaves alone decodes to empty texts and to no
  // label or comment address; a count of 0 still gets a valid, non-null address.
  const auto buffer = foundation::zeroFilledArray<uint8_t>(size, {operation, "cpuListCount"});
  const int32_t result =
      foundation::call(server, Interface::GetCpuListOnEther, cpuListCount, buffer.get());

  // Decoded whatever the result; built completely before it replaces the caller's list. The
  // buffer holds whole records only, so the decoder cannot refuse it.
  decodeCpuList<Layout>(std::span<const uint8_t>(buffer.get(), size), operation, cpuList);
  return result;
}

}  // namespace Morvane::connection
