// ESDeviceBlock (32-bit elements, ANSI names) and ESDeviceBlockW (64-bit elements, UTF-16
// names): block reads and writes of one device of the connected CPU. Elements carry 16-bit
// values as the plant lays them out (a word per element, or sixteen points of a bit device);
// a write takes the low 16 bits of each element. A block is read or written whole or not at
// all, and a read fills no more elements than the count asks for.
#pragma once

#include <cstdint>

#include "com/working_object.h"

namespace Morvane::sim::com {

template <class Interface, class Kind, class Element, class CommunicationClass>
class DeviceBlock
    : public WorkingObject<Interface, DeviceBlock<Interface, Kind, Element, CommunicationClass>,
                           CommunicationClass> {
  using Base = WorkingObject<Interface, DeviceBlock, CommunicationClass>;

 public:
  using Base::answer;
  using Base::Base;

  int32_t answer(At<Interface::ReadDirect.index> /*slot*/, uint32_t count,
                 const typename Kind::Unit* name, Element* elements);
  int32_t answer(At<Interface::WriteDirect.index> /*slot*/, uint32_t count,
                 const typename Kind::Unit* name, const Element* elements);
};

using AnsiDeviceBlock = DeviceBlock<ESDeviceBlock, AnsiText, uint32_t, AnsiCommunication>;
using UnicodeDeviceBlock = DeviceBlock<ESDeviceBlockW, UnicodeText, uint64_t, UnicodeCommunication>;

}  // namespace Morvane::sim::com
