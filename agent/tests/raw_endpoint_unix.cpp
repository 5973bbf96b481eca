// The tests' raw endpoint on Linux: the user's socket, half-closed for sending.
#include <filesystem>

#include "raw_endpoint.h"

namespace Morvane::testing {

transport::Stream connectRaw(asio::io_context& io, const std::string& endpoint) {
  transport::Stream stream(io);
  stream.connect(asio::local::stream_protocol::endpoint(transport::userEndpoint(endpoint).socket));
  return stream;
}

bool endSending(transport::Stream& stream) {
  stream.shutdown(asio::socket_base::shutdown_send);
  return true;
}

bool closedByPeer(const std::error_code& error) { return error == asio::error::eof; }

struct StandInEndpoint::State {
  State(asio::io_context& io, const std::string& socket)
      : acceptor(io, asio::local::stream_protocol::endpoint(socket)) {}
  asio::local::stream_protocol::acceptor acceptor;
};

namespace {

std::string freshSocket(const std::string& endpoint) {
  const std::string socket = transport::userEndpoint(endpoint).socket;
  std::filesystem::remove(socket);
  return socket;
}

}  // namespace

StandInEndpoint::StandInEndpoint(asio::io_context& io, const std::string& endpoint)
    : state_(std::make_unique<State>(io, freshSocket(endpoint))) {}

StandInEndpoint::~StandInEndpoint() = default;

std::optional<transport::Stream> StandInEndpoint::accept() {
  std::error_code error;
  transport::Stream stream = state_->acceptor.accept(error);
  if (error) return std::nullopt;
  return stream;
}

void StandInEndpoint::close() {
  std::error_code ignored;
  state_->acceptor.close(ignored);
}

}  // namespace Morvane::testing
