// The block reads and writes shared by MRVDeviceBlock and MRVDeviceBlockW. The two classes
// differ in the text kind of the device name and in the width of the server's elements.
#pragma once

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <morvane/interfaces/server.h>

#include "device/buffers.h"
#include "foundation/slot.h"
#include "foundation/text.h"

namespace Morvane::device {

template <class Interface>
struct Traits;

template <>
struct Traits<interfaces::ESDeviceBlock> {
  using Text = foundation::AnsiText;
  using Element = uint32_t;
};

template <>
struct Traits<interfaces::ESDeviceBlockW> {
  using Text = foundation::UnicodeText;
  using Element = uint64_t;
};

// One block operation on a live server object, with the device name converted for the server;
// the converted name lives as long as the call object.
template <class Interface>
class BlockCall {
 public:
  using Text = typename Traits<Interface>::Text;
  using Element = typename Traits<Interface>::Element;

  // Throws ObjectReleasedError for a released object and std::invalid_argument for a name that
  // the code page refuses; an empty name goes as empty text.
  BlockCall(const detail::ServerObject& self, foundation::Operation operation,
            const String& strDevice)
      : object_(self.live(operation.className, operation.name)),
        operation_(operation),
        device_(strDevice, operation, "strDevice") {}

  foundation::Operation operation() const noexcept { return operation_; }

  int32_t read(uint32_t count, Element* buffer) {
    return foundation::call(object_, Interface::ReadDirect, count, device_.c_str(), buffer);
  }

  int32_t write(uint32_t count, const Element* buffer) {
    return foundation::call(object_, Interface::WriteDirect, count, device_.c_str(), buffer);
  }

 private:
  void* object_;
  foundation::Operation operation_;
  foundation::OutgoingText<Text> device_;
};

// Replaces arrayValue with dwLength zero elements and lets the server fill them in place; no
// buffer goes with a length of 0.
template <class Interface>
int32_t readInPlace(BlockCall<Interface>& block, uint32_t dwLength,
                    std::vector<typename BlockCall<Interface>::Element>& arrayValue) {
  arrayValue =
      zeroFilled<typename BlockCall<Interface>::Element>(dwLength, {block.operation(), "dwLength"});
  return block.read(dwLength, dwLength == 0 ? nullptr : arrayValue.data());
}

// Replaces arrayValue with dwLength zero elements, reads `countSent` elements into a staging
// buffer of the server's width that has room for all of them, and widens the first dwLength
// staging elements into arrayValue whatever the result: what the server left untouched comes
// back as 0. The room matters where the count sent is larger than the caller's array (a bit
// device's points): the server may fill as many elements as it is told.
template <class Interface, class CallerElement>
int32_t readStaged(BlockCall<Interface>& block, uint32_t dwLength, uint32_t countSent,
                   std::vector<CallerElement>& arrayValue) {
  const Sizing sizing{block.operation(), "dwLength"};
  arrayValue = zeroFilled<CallerElement>(dwLength, sizing);
  StagingBuffer<typename BlockCall<Interface>::Element> staging(countSent, sizing);
  const int32_t result = block.read(countSent, staging.data());
  const auto read = staging.elements().first(std::min<std::size_t>(dwLength, countSent));
  for (std::size_t index = 0; index < read.size(); ++index) arrayValue[index] = read[index];
  return result;
}

// Lends the caller's own elements to the server. The first element's address must exist, so an
// empty array is refused before the server is called.
template <class Interface>
int32_t writeInPlace(BlockCall<Interface>& block,
                     const std::vector<typename BlockCall<Interface>::Element>& arrayValue) {
  if (arrayValue.empty()) {
    throw std::out_of_range(foundation::messageFor(block.operation(), "arrayValue is empty"));
  }
  return block.write(countOf(arrayValue.size(), {block.operation(), "arrayValue"}),
                     arrayValue.data());
}

// Writes a staging buffer of `countSent` elements of the server's width that holds the caller's
// elements (their low bits where the server's are narrower) and zero after them.
template <class Interface, class CallerElement>
int32_t writeStaged(BlockCall<Interface>& block, const std::vector<CallerElement>& arrayValue,
                    uint32_t countSent) {
  StagingBuffer<typename BlockCall<Interface>::Element> staging(
      std::span<const CallerElement>(arrayValue), countSent, {block.operation(), "arrayValue"});
  return block.write(countSent, staging.data());
}

}  // namespace Morvane::device
