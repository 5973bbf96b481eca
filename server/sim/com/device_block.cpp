// Block reads and writes of both classes.
#include "com/device_block.h"

#include <span>
#include <string>

#include "com/texts.h"

namespace Morvane::sim::com {
namespace {

// A device name is short; a longer text names no device.
constexpr std::size_t kMostNameUnits = 64;

// More elements than any device holds; a count past it is out of range before anything is
// allocated for it.
constexpr std::size_t kMostElements = std::size_t{1} << 24;

// A block as a request names it: the device, parsed here once, and the elements that `count`
// covers on it, or the code of a request that names none.
struct Block {
  int32_t result = result::ok;
  DeviceAddress device;
  std::size_t elements = 0;
};

Block refused(int32_t result) { return {result, DeviceAddress{}, 0}; }

template <class Kind>
Block blockOf(const typename Kind::Unit* name, uint32_t count, bool hasElements) {
  const auto device = textAt<Kind>(name, kMostNameUnits);
  if (!device) return refused(result::invalidArgument);
  const ParsedDevice parsed = parseDeviceName(*device);
  if (parsed.result != result::ok) return refused(parsed.result);
  const std::size_t elements = elementsFor(deviceInfo(parsed.address.code).kind, count);
  if (elements > kMostElements) return refused(result::outOfRange);
  if (elements > 0 && !hasElements) return refused(result::invalidArgument);
  return {result::ok, parsed.address, elements};
}

}  // namespace

template <class Interface, class Kind, class Element, class CommunicationClass>
int32_t DeviceBlock<Interface, Kind, Element, CommunicationClass>::answer(
    At<Interface::ReadDirect.index> /*slot*/, uint32_t count, const typename Kind::Unit* name,
    Element* elements) {
  return this->through(Operation::BlockRead, [&](CpuIndex cpu, const FaultDecision&) {
    const Block block = blockOf<Kind>(name, count, elements != nullptr);
    if (block.result != result::ok) return block.result;
    // Straight into the caller's elements: the plant checks the request before it writes any.
    return this->plant().readBlock(cpu, block.device, count,
                                   std::span<Element>(elements, block.elements));
  });
}

template <class Interface, class Kind, class Element, class CommunicationClass>
int32_t DeviceBlock<Interface, Kind, Element, CommunicationClass>::answer(
    At<Interface::WriteDirect.index> /*slot*/, uint32_t count, const typename Kind::Unit* name,
    const Element* elements) {
  return this->through(Operation::BlockWrite, [&](CpuIndex cpu, const FaultDecision&) {
    const Block block = blockOf<Kind>(name, count, elements != nullptr);
    if (block.result != result::ok) return block.result;
    return this->plant().writeBlock(cpu, block.device, count,
                                    std::span<const Element>(elements, block.elements));
  });
}

template class DeviceBlock<ESDeviceBlock, AnsiText, uint32_t, AnsiCommunication>;
template class DeviceBlock<ESDeviceBlockW, UnicodeText, uint64_t, UnicodeCommunication>;

}  // namespace Morvane::sim::com
