// The functions of <morvane/agent.h>: the settings of the connections to come, and opening the
// process's connection at once.
#include <morvane/agent.h>

#include "remote/channel.h"

namespace Morvane {

void setAgentOptions(const AgentOptions& options) {
  remote::Channel::instance().configure(options);
}

void connectAgent() { remote::Channel::instance().connect({"Morvane", "connectAgent"}); }

}  // namespace Morvane
