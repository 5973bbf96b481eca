// The process's connection to the agent and the rules for handles across connections.
#include "remote/channel.h"

#include "remote/link.h"

namespace Morvane::remote {

namespace {

std::string prefix(const Operation& what) {
  return std::string("Morvane agent: ") + what.className + "::" + what.name + ": ";
}

}  // namespace

Channel& Channel::instance() {
  // Deliberately never destroyed: see the header.
  static Channel& channel = *std::make_unique<Channel>().release();
  return channel;
}

Channel::Channel() = default;
Channel::~Channel() = default;

void Channel::configure(const AgentOptions& options) {
  const std::lock_guard lock(mutex_);
  options_ = options;
}

void Channel::openLink(const Operation& what) {
  if (link_) return;
  try {
    link_ = std::make_unique<Link>(options_);
  } catch (const AgentStartFailure& failure) {
    throw AgentStartError(prefix(what) + failure.what(), failure.status, failure.reason);
  } catch (const LinkError& error) {
    throw AgentError(error.kind, prefix(what) + error.what());
  }
  firstHandle_ = nextHandle_;
}

void Channel::connect(const Operation& what) {
  const std::lock_guard lock(mutex_);
  openLink(what);
}

uint64_t Channel::newHandle(const Operation& what) {
  const std::lock_guard lock(mutex_);
  openLink(what);
  return nextHandle_++;
}

void Channel::checkHandles(std::initializer_list<uint64_t> handles, const Operation& what) {
  for (uint64_t handle : handles) {
    if (handle != 0 && (!link_ || handle < firstHandle_)) {
      throw AgentError(AgentError::Kind::stopped,
                       prefix(what) + "the agent connection that held this object has ended" +
                           (ended_.empty() ? std::string() : " (" + ended_ + ")"));
    }
  }
}

std::span<const uint8_t> Channel::send(std::span<const uint8_t> message,
                                       std::initializer_list<uint64_t> handles,
                                       const Operation& what) {
  checkHandles(handles, what);
  if (!link_) {
    throw AgentError(AgentError::Kind::stopped, prefix(what) + "there is no agent connection");
  }
  try {
    return link_->exchange(message);
  } catch (const LinkError& error) {
    fail(what, error.kind, error.what());
  }
}

bool Channel::tryExchange(std::span<const uint8_t> message, uint64_t handle) noexcept {
  const std::lock_guard lock(mutex_);
  if (!link_ || handle < firstHandle_) return false;
  try {
    static_cast<void>(link_->exchange(message));
    return true;
  } catch (const std::exception& error) {
    ended_ = error.what();
    link_.reset();
    return false;
  }
}

void Channel::disconnect() {
  const std::lock_guard lock(mutex_);
  ended_ = "disconnected by the client";
  link_.reset();
}

void Channel::fail(const Operation& what, AgentError::Kind kind, const std::string& problem) {
  ended_ = problem;
  link_.reset();
  throw AgentError(kind, prefix(what) + problem);
}

}  // namespace Morvane::remote
