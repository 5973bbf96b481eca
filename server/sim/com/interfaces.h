// The server interfaces that the simulator answers, under the names its objects use.
#pragma once

#include <morvane/interfaces/server.h>
#include "platform/com_runtime.h"

namespace Morvane::sim::com {

using interfaces::ESCommunication;
using interfaces::ESCommunicationW;
using interfaces::ESCpuSystem;
using interfaces::ESCpuSystemW;
using interfaces::ESDeviceBlock;
using interfaces::ESDeviceBlockW;
using interfaces::ESDeviceRandomW;
using interfaces::ESSpecialUnitW;
using interfaces::ESSystem;
using interfaces::ESSystemW;

}  // namespace Morvane::sim::com
