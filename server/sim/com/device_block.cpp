// Block reads and writes of both classes.
#include "com/device_block.h"

#include <string>
#include <vector>

#include "com/texts.h"

namespace Morvane::sim::com {
namespace {

// A device name is short; a longer text names no device.
constexpr std::size_t kMostNameUnits = 64;

// More elements than any device holds; a count past it is out of range before anything is
// allocated for it.
constexpr std::size_t kMostElements = std::size_t{1} << 24;

// The elements that `count` covers on the device `name`, or the code of a name that is none.
struct Extent {
  int32_t result = result::ok;
  std::size_t elements = 0;
};

Extent extentOf(const std::string& name, uint32_t count) {
  const ParsedDevice parsed = parseDeviceName(name);
  if (parsed.result != result::ok) return {parsed.result, 0};
  const std::size_t elements = elementsFor(deviceInfo(parsed.address.code).kind, count);
  if (elements > kMostElements) return {result::outOfRange, 0};
  return {result::ok, elements};
}

}  // namespace

template <class Interface, class Kind, class Element, class CommunicationClass>
int32_t DeviceBlock<Interface, Kind, Element, CommunicationClass>::serve(
    At<Interface::ReadDirect.index> /*slot*/, uint32_t count, const typename Kind::Unit* name,
    Element* elements) {
  return this->through(Operation::BlockRead, [&](CpuIndex cpu, const FaultDecision&) {
    const auto device = textAt<Kind>(name, kMostNameUnits);
    if (!device) return result::invalidArgument;
    const Extent extent = extentOf(*device, count);
    if (extent.result != result::ok) return extent.result;
    if (extent.elements > 0 && elements == nullptr) return result::invalidArgument;
    std::vector<uint16_t> values(extent.elements);
    const int32_t read = this->plant().readBlock(cpu, *device, count, values);
    if (read != result::ok) return read;
    for (std::size_t i = 0; i < values.size(); ++i) elements[i] = values[i];
    return result::ok;
  });
}

template <class Interface, class Kind, class Element, class CommunicationClass>
int32_t DeviceBlock<Interface, Kind, Element, CommunicationClass>::serve(
    At<Interface::WriteDirect.index> /*slot*/, uint32_t count, const typename Kind::Unit* name,
    const Element* elements) {
  return this->through(Operation::BlockWrite, [&](CpuIndex cpu, const FaultDecision&) {
    const auto device = textAt<Kind>(name, kMostNameUnits);
    if (!device) return result::invalidArgument;
    const Extent extent = extentOf(*device, count);
    if (extent.result != result::ok) return extent.result;
    if (extent.elements > 0 && elements == nullptr) return result::invalidArgument;
    std::vector<uint16_t> values(extent.elements);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(elements[i]);
    return this->plant().writeBlock(cpu, *device, count, values);
  });
}

template class DeviceBlock<ESDeviceBlock, AnsiText, uint32_t, AnsiCommunication>;
template class DeviceBlock<ESDeviceBlockW, UnicodeText, uint64_t, UnicodeCommunication>;

}  // namespace Morvane::sim::com
