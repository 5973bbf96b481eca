// The tests' raw endpoint on Windows: the user's named pipe, made and connected as the agent
// does, and closed whole where a socket would be half-closed.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "raw_endpoint.h"
#include "transport/owned_handle.h"

namespace Morvane::testing {

namespace {

using transport::OwnedHandle;

std::wstring pipeOf(const std::string& endpoint) {
  return transport::pipeName(transport::endpointName(endpoint));
}

}  // namespace

transport::Stream connectRaw(asio::io_context& io, const std::string& endpoint) {
  const std::wstring pipe = pipeOf(endpoint);
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE handle = ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return transport::Stream(io, handle);
    // Busy between one client's instance and the next one's making.
    if (::GetLastError() != ERROR_PIPE_BUSY) break;
    ::WaitNamedPipeW(pipe.c_str(), 100);
  }
  throw std::runtime_error("cannot open the pipe of endpoint " + endpoint);
}

bool endSending(transport::Stream& stream) {
  stream.close();
  return false;
}

bool closedByPeer(const std::error_code& error) {
  // The agent's end closed (broken pipe) or disconnected (not connected).
  return error == asio::error::eof || error == asio::error::broken_pipe ||
         error.value() == ERROR_PIPE_NOT_CONNECTED;
}

struct StandInEndpoint::State {
  explicit State(asio::io_context& context) : io(context) {}
  asio::io_context& io;
  OwnedHandle pipe{nullptr};
  OwnedHandle connected{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<bool> closed{false};
};

StandInEndpoint::StandInEndpoint(asio::io_context& io, const std::string& endpoint)
    : state_(std::make_unique<State>(io)) {
  HANDLE instance = transport::createPipeInstance(pipeOf(endpoint), true);
  if (instance == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make the pipe of endpoint " + endpoint);
  }
  state_->pipe.reset(instance);
}

StandInEndpoint::~StandInEndpoint() = default;

std::optional<transport::Stream> StandInEndpoint::accept() {
  OVERLAPPED overlapped{};
  overlapped.hEvent = state_->connected.get();
  const BOOL done = ::ConnectNamedPipe(state_->pipe.get(), &overlapped);
  const DWORD code = ::GetLastError();
  if (!done && code == ERROR_IO_PENDING) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::WaitForSingleObject(overlapped.hEvent, 20) != WAIT_OBJECT_0) {
      if (state_->closed || std::chrono::steady_clock::now() > deadline) {
        ::CancelIoEx(state_->pipe.get(), &overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(state_->pipe.get(), &overlapped, &ignored, TRUE);
        return std::nullopt;
      }
    }
    DWORD ignored = 0;
    if (!::GetOverlappedResult(state_->pipe.get(), &overlapped, &ignored, FALSE)) {
      return std::nullopt;
    }
  } else if (!done && code != ERROR_PIPE_CONNECTED) {
    return std::nullopt;
  }
  return transport::Stream(state_->io, state_->pipe.release());
}

void StandInEndpoint::close() { state_->closed = true; }

}  // namespace Morvane::testing
