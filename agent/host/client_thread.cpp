// The life of one client connection in the agent.
#include "host/client_thread.h"

#include <morvane/com_apartment.h>

#include <string>

#include "host/agent.h"
#include "host/session.h"
#include "host/simulated_plant.h"
#include "protocol/handshake.h"
#include "transport/frames.h"

namespace Morvane::agent {

namespace {

// Answers the greeting; false when the client speaks another version (it has been told why).
bool welcome(transport::Stream& stream, std::string& problem) {
  const std::vector<uint8_t> payload = transport::readMessage(stream);
  protocol::Reader reader(payload);
  const protocol::Hello hello = protocol::readHello(reader);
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

void serveClient(transport::Stream stream, uint64_t clientNumber) {
  const std::string client = "client " + std::to_string(clientNumber);
  const ComApartment com;
  if (com.result() < 0) {
    log(client + " dropped: the thread cannot be set up for COM (code " +
        std::to_string(com.result()) + ")");
    return;
  }
  Session session;
  try {
    std::string problem;
    if (!welcome(stream, problem)) {
      log(client + " refused: " + problem);
      return;
    }
    for (;;) {
      const std::vector<uint8_t> request = transport::readMessage(stream);
      transport::writeMessage(stream, session.answer(request));
    }
  } catch (const protocol::ProtocolError& error) {
    log(client + " dropped: " + error.what());
  } catch (const transport::TransportError& error) {
    if (session.objectCount() > 0) {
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
