// The agent's endpoint on Windows: instances of the user's named pipe (the first one exclusive,
// so that two agents never serve one pipe), each connection's client checked to run as this
// user, and the parent watched through its process handle.
#include <windows.h>

#include <asio/windows/object_handle.hpp>
#include <asio/windows/overlapped_ptr.hpp>

#include "host/listener.h"
#include "transport/owned_handle.h"

namespace Morvane::agent {

namespace {

std::string systemMessage(DWORD code) {
  return std::error_code(static_cast<int>(code), std::system_category()).message();
}

}  // namespace

struct ListeningEndpoint::State {
  State(asio::io_context& context, const AgentSettings& served)
      : io(context),
        settings(served),
        name(transport::endpointName(served.endpoint)),
        pipe(transport::pipeName(name)) {
    next = open(true);
  }

  // A new instance, wrapped for overlapped use on the io_context.
  std::unique_ptr<transport::Stream> open(bool first) {
    HANDLE instance = transport::createPipeInstance(pipe, first);
    if (instance == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if (first && code == ERROR_ACCESS_DENIED) {
        throw EndpointServed("another agent serves the pipe of endpoint " + name);
      }
      throw transport::TransportError("cannot make the agent's pipe: " + systemMessage(code));
    }
    return std::make_unique<transport::Stream>(io, instance);
  }

  asio::io_context& io;
  const AgentSettings& settings;
  std::string name;
  std::wstring pipe;
  std::unique_ptr<transport::Stream> next;
  bool closed = false;
};

ListeningEndpoint::ListeningEndpoint(asio::io_context& io, const AgentSettings& settings)
    : state_(std::make_unique<State>(io, settings)) {}

ListeningEndpoint::~ListeningEndpoint() = default;

std::string ListeningEndpoint::where() const {
  return "the named pipe of endpoint " + state_->name;
}

void ListeningEndpoint::acceptNext(
    std::function<void(transport::Stream)> admitted,
    std::function<void(const std::string& problem, bool backOff)> dropped) {
  if (state_->closed) return;
  if (!state_->next) {
    try {
      state_->next = state_->open(false);
    } catch (const std::exception& error) {
      // No instance can be made now (the system out of handles or memory): a pause, then again.
      dropped(error.what(), true);
      return;
    }
  }
  asio::windows::overlapped_ptr overlapped(state_->io, [this, admitted, dropped](
                                                           std::error_code error, std::size_t) {
    if (state_->closed) return;
    // The instance goes with this connection, whatever becomes of it.
    std::unique_ptr<transport::Stream> stream = std::move(state_->next);
    if (error) {
      // A client that closed before or while it was connected ("no data", "pipe closed"):
      // that connection alone is lost.
      dropped(error.message(), false);
      return;
    }
    if (!state_->settings.refuseEveryPeer && transport::clientIsOwnUser(stream->native_handle())) {
      admitted(std::move(*stream));
      return;
    }
    log(std::string("refused a connection of another user") +
        (state_->settings.refuseEveryPeer ? " (every peer refused for a test)" : "") +
        ": only the agent's own user may connect");
    acceptNext(admitted, dropped);
  });
  const BOOL connected = ::ConnectNamedPipe(state_->next->native_handle(), overlapped.get());
  const DWORD code = ::GetLastError();
  if (!connected && code == ERROR_IO_PENDING) {
    overlapped.release();
  } else if (!connected && code == ERROR_PIPE_CONNECTED) {
    // The client came between the instance's making and the wait.
    overlapped.complete(std::error_code(), 0);
  } else {
    overlapped.complete(std::error_code(static_cast<int>(code), std::system_category()), 0);
  }
}

void ListeningEndpoint::close() {
  state_->closed = true;
  if (state_->next) {
    std::error_code ignored;
    state_->next->close(ignored);
  }
}

void ListeningEndpoint::endConnection(transport::Stream::native_handle_type connection) {
  ::DisconnectNamedPipe(connection);
}

struct ParentWatch::State {
  State(asio::io_context& io, int64_t parent)
      : process(io, ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(parent))) {}
  asio::windows::object_handle process;
};

ParentWatch::ParentWatch(asio::io_context& io, int64_t parent, std::function<void()> gone)
    : state_(std::make_unique<State>(io, parent)) {
  state_->process.async_wait([gone](std::error_code error) {
    if (!error) gone();
  });
}

ParentWatch::~ParentWatch() = default;

bool ParentWatch::running(int64_t parent) {
  const transport::OwnedHandle process(
      ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(parent)));
  return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace Morvane::agent
