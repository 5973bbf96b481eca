// The life of one client connection in the agent.
#include "host/client_thread.h"

#include <morvane/com_apartment.h>

#include <optional>
#include <string>

#include "host/agent.h"
#include "host/session.h"
#include "host/simulated_plant.h"
#include "protocol/handshake.h"
#include "transport/frames.h"

namespace Morvane::agent {

namespace {

using Clock = ConnectionWatch::Clock;

std::string milliseconds(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

// Bounds each incoming message of one client: the greeting's time limit from the connection
// on, each later message's from its first byte, and its room taken from the shared budget.
class ClientGuard final : public transport::IncomingGuard {
 public:
  explicit ClientGuard(const ClientBounds& bounds) : bounds_(bounds) {
    deadline_ = Clock::now() + bounds.limits.greetingTimeLimit;
    bounds_.watch.arm(deadline_,
                      "no greeting within " + milliseconds(bounds.limits.greetingTimeLimit));
  }
  ~ClientGuard() override {
    answered();
    bounds_.watch.closing();
  }
  ClientGuard(const ClientGuard&) = delete;
  ClientGuard& operator=(const ClientGuard&) = delete;

  void begun() override {
    if (bounds_.watch.armed()) return;
    deadline_ = Clock::now() + bounds_.limits.messageTimeLimit;
    bounds_.watch.arm(
        deadline_, "a message not whole within " + milliseconds(bounds_.limits.messageTimeLimit));
  }

  void growing(std::size_t bytes) override {
    // A message that alone exceeds the limit is refused at once; another waits for room.
    const bool fits = bytes <= bounds_.incoming.limit() - held_;
    if (!fits || !bounds_.incoming.take(bytes, deadline_)) {
      refusal_ = std::string(fits ? "no room for its message in time" : "no room for its message") +
                 ": the incoming messages of all clients are limited to " +
                 std::to_string(bounds_.incoming.limit()) + " bytes together";
      throw protocol::ProtocolError(*refusal_);
    }
    held_ += bytes;
  }

  void whole() override { bounds_.watch.disarm(); }

  // Why the connection ended: the guard's refusal, else the time limit that ended it, else
  // `failure`.
  std::string why(const std::string& failure) const {
    if (refusal_) return *refusal_;
    return bounds_.watch.expired().value_or(failure);
  }

  // The message has been answered: its room goes back to the budget.
  void answered() {
    bounds_.incoming.giveBack(held_);
    held_ = 0;
  }

 private:
  const ClientBounds& bounds_;
  Clock::time_point deadline_;
  std::size_t held_ = 0;
  std::optional<std::string> refusal_;
};

// Answers the greeting; false when the client speaks another version (it has been told why).
bool welcome(transport::Stream& stream, ClientGuard& guard, std::string& problem) {
  const protocol::MessageBytes payload = transport::readMessage(stream, guard);
  protocol::Reader reader(payload, protocol::clientValuesAllowed(payload.size()));
  const protocol::Hello hello = protocol::readHello(reader);
  guard.answered();
  protocol::Welcome answer;
  answer.version = protocol::kProtocolVersion;
  answer.accepted = hello.version == protocol::kProtocolVersion;
  if (!answer.accepted) {
    answer.reason = "this agent speaks protocol version " +
                    std::to_string(protocol::kProtocolVersion) + ", the client version " +
                    std::to_string(hello.version);
    problem = answer.reason;
  }
  protocol::Writer out(protocol::kWelcomeFields);
  protocol::writeWelcome(out, answer);
  transport::writeMessage(stream, out.finish());
  return answer.accepted;
}

}  // namespace

void serveClient(transport::Stream stream, uint64_t clientNumber, const ClientBounds& bounds) {
  const std::string client = "client " + std::to_string(clientNumber);
  ClientGuard guard(bounds);
  const ComApartment com;
  if (com.result() < 0) {
    log(client + " dropped: the thread cannot be set up for COM (code " +
        std::to_string(com.result()) + ")");
    return;
  }
  Session session;
  try {
    std::string problem;
    if (!welcome(stream, guard, problem)) {
      log(client + " refused: " + problem);
      return;
    }
    for (;;) {
      const protocol::MessageBytes request = transport::readMessage(stream, guard);
      transport::writeMessage(stream, session.answer(request));
      guard.answered();
    }
  } catch (const protocol::ProtocolError& error) {
    log(client + " dropped: " + guard.why(error.what()));
  } catch (const transport::TransportError& error) {
    if (const auto late = bounds.watch.expired()) {
      log(client + " dropped: " + *late);
    } else if (session.objectCount() > 0) {
      log(client + " gone (" + error.what() + "); releasing its " +
          std::to_string(session.objectCount()) + " objects");
    }
  } catch (const std::exception& error) {
    log(client + " dropped: " + error.what());
  }
  const bool held = session.objectCount() > 0;
  session.releaseAll();
  const std::string state = hostedServerState();
  if (held && !state.empty()) log(client + " released; " + state);
}

}  // namespace Morvane::agent
