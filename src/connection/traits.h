// What differs between the two communication classes, for the operations that they share: the
// text kind of the host address and the CPU list record.
#pragma once

#include <morvane/interfaces/server.h>

#include "foundation/text.h"

namespace Morvane::connection {

struct AnsiCpuList;
struct UnicodeCpuList;

template <class Interface>
struct Traits;

template <>
struct Traits<interfaces::ESCommunication> {
  using Text = foundation::AnsiText;
  using CpuList = AnsiCpuList;
};

template <>
struct Traits<interfaces::ESCommunicationW> {
  using Text = foundation::UnicodeText;
  using CpuList = UnicodeCpuList;
};

}  // namespace Morvane::connection
