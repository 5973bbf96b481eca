// `morvane plant status|stop|save|load` as a client of the agent that serves the plant: its
// endpoint reached with the owner checks and the greeting of every client, one plant request,
// and its answer in the words of the tool.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/agent.h"
#include "host/listener.h"
#include "host/plant_service.h"
#include "protocol/handshake.h"
#include "protocol/plant_requests.h"
#include "transport/endpoint.h"
#include "transport/frames.h"

namespace Morvane::agent {

namespace {

using namespace std::chrono_literals;

// How long the plant may take to answer, and a stopped plant to go.
constexpr auto answerLimit = 30s;
constexpr auto goneLimit = 10s;
// Against goneLimit this gives at most 100 probes, 10 s in steps of 100 ms.
constexpr auto goneCheck = 100ms;

// One line in the tool's words; the tool adds nothing to it.
int say(int status, const std::string& line) {
  // Standard error, because standard output is kept for the status text that askPlant prints.
  std::fprintf(stderr, "morvane: %s\n", line.c_str());
  return status;
}

// Ends the connection's reads when the answer has not come in time.
class AnswerWatch {
 public:
  explicit AnswerWatch(transport::Stream& stream)
      : thread_([this, &stream] {
          std::unique_lock lock(mutex_);
          // The predicate makes a spurious wake go back to waiting, so the branch is taken only
          // when the limit has passed without an answer. late_ is set before the connection is
          // ended, so the read that then fails finds late() true.
          if (!done_.wait_for(lock, answerLimit, [this] { return answered_; })) {
            late_ = true;
            ListeningEndpoint::endConnection(stream.native_handle());
          }
        }) {}
  ~AnswerWatch() {
    {
      // Changed under the lock, so that the thread cannot miss the notification between testing
      // answered_ and falling asleep. Without the wake, the join would last until answerLimit.
      const std::scoped_lock lock(mutex_);
      answered_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

  bool late() {
    const std::scoped_lock lock(mutex_);
    return late_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  bool late_ = false;
  // Declared last: the thread starts in the constructor and uses the lock, the condition and both
  // flags, which must exist by then.
  std::thread thread_;
};

// The read has no limit of its own; it relies on an AnswerWatch on the same stream to end it.
protocol::MessageBytes exchange(transport::Stream& stream, protocol::Writer& message) {
  transport::writeMessage(stream, message.finish());
  return transport::readMessage(stream);
}

// Has to come before the plant request on a new connection. A refusal is thrown as a
// TransportError that carries the agent's reason.
void greet(transport::Stream& stream) {
  protocol::Writer hello(protocol::kHelloFields);
  protocol::writeHello(hello, {protocol::kProtocolVersion});
  const protocol::MessageBytes payload = exchange(stream, hello);
  protocol::Reader reader(payload);
  const protocol::Welcome welcome = protocol::readWelcome(reader);
  if (!welcome.accepted) throw transport::TransportError("refused: " + welcome.reason);
}

// Waits until no agent serves the endpoint.
bool gone(asio::io_context& io, const std::string& endpoint) {
  // Only the sleeps are counted, so slow connection attempts stretch the wait beyond goneLimit.
  for (auto waited = 0ms; waited < goneLimit; waited += goneCheck) {
    if (!transport::connectToAgent(io, endpoint)) return true;
    std::this_thread::sleep_for(goneCheck);
  }
  return false;
}

// A failure over a file counts as wrong usage, and NoPlant gives the same status as an endpoint
// nobody serves.
int statusOf(protocol::PlantFailure failure) {
  switch (failure) {
    case protocol::PlantFailure::CannotWrite:
    case protocol::PlantFailure::CannotRead:
    case protocol::PlantFailure::BadFile:
      return kExitUsage;
    case protocol::PlantFailure::NoPlant:
      return kExitEndpointServed;
  }
  return 1;
}

}  // namespace

int askPlant(const PlantServiceSettings& settings) {
  const std::string endpoint = plantEndpoint(settings.name);
  const std::string plant = "the plant " + settings.name;
  // The caller must have set the request; main calls this only when it has.
  const protocol::Control request = *settings.request;
  asio::io_context io;
  try {
    std::optional<transport::Stream> stream = transport::connectToAgent(io, endpoint);
    if (!stream) {
      return say(kExitEndpointServed, "no plant " + settings.name +
                                          " is served (morvane plant serve --name " +
                                          settings.name + " serves it)");
    }
    protocol::PlantAnswer answer;
    {
      // One limit covers the greeting and the request together. The inner block ends the watch,
      // and joins its thread, before the stream it refers to is reset below.
      AnswerWatch watch(*stream);
      try {
        greet(*stream);
        protocol::Writer message(protocol::plantRequestFields(request));
        protocol::writePlantRequest(message, request, settings.requestFile);
        const protocol::MessageBytes payload = exchange(*stream, message);
        protocol::Reader reader(payload);
        answer = protocol::readPlantAnswer(reader);
      } catch (const transport::TransportError& error) {
        // A stopped plant may end before its answer has gone.
        const bool stopped = request == protocol::Control::PlantStop && !watch.late();
        if (!stopped) {
          if (watch.late()) {
            return say(kExitEndpointServed, plant + " gave no answer within " +
                                                std::to_string(answerLimit.count()) + " s");
          }
          return say(kExitEndpointServed, plant + ": " + error.what());
        }
        // Sends a stop on to the wait below, where gone decides whether the plant has really
        // ended.
        answer.done = true;
      }
    }
    // A stop whose state could not be saved also returns here, as CannotWrite, without waiting for
    // the plant to end.
    if (!answer.done) return say(statusOf(answer.failure), answer.text);
    if (request == protocol::Control::PlantStatus) {
      std::fwrite(answer.text.data(), 1, answer.text.size(), stdout);
    } else if (request == protocol::Control::PlantStop) {
      stream.reset();
      if (!gone(io, endpoint)) {
        return say(kExitEndpointServed,
                   plant + " has not ended within " + std::to_string(goneLimit.count()) + " s");
      }
    }
    // A save, load or stop that succeeds prints nothing; its answer text is dropped.
    return kExitDone;
  } catch (const transport::TransportError& error) {
    return say(kExitEndpointServed, plant + ": " + error.what());
  } catch (const protocol::ProtocolError& error) {
    // The inner handler takes only TransportError, so a malformed welcome or answer ends up here,
    // even for a stop.
    return say(kExitEndpointServed, plant + " answered out of the protocol: " + error.what());
  }
}

}  // namespace Morvane::agent
