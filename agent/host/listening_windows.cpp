// The agent's endpoint on Windows: instances of the user's named pipe (the first one exclusive,
// so that two agents never serve one pipe), each connection's client checked to run as this
// user, and the parent watched through its process handle.
#include <windows.h>

#include <asio/windows/object_handle.hpp>
#include <asio/windows/overlapped_ptr.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/listener.h"
#include "transport/owned_handle.h"

namespace Morvane::agent {

namespace {

std::string systemMessage(DWORD code) {
  return std::error_code(static_cast<int>(code), std::system_category()).message();
}

// How long a starting agent waits for an ending one to let go of the endpoint.
constexpr auto kEndingWait = std::chrono::seconds(10);
constexpr auto kEndingPoll = std::chrono::milliseconds(10);

// Whether any process serves `pipe` now (busy or not).
bool pipeServed(const std::wstring& pipe) {
  return ::WaitNamedPipeW(pipe.c_str(), 1) || ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

// The endpoint's lock file, held for the agent's life: starting and ending are decided under it
// (the pipe's first instance alone does not keep a second agent out everywhere). Opened for
// this process alone and deleted when it closes, so it goes with the agent that held it; a
// starting agent that finds it held (or being deleted) while no pipe is served waits for the
// ending agent to let go.
transport::OwnedHandle lockEndpoint(const std::filesystem::path& lock, const std::wstring& pipe,
                                    const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + kEndingWait;
  for (;;) {
    HANDLE handle =
        ::CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return transport::OwnedHandle(handle);
    const DWORD code = ::GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) {
      throw transport::TransportError("cannot open the agent's lock file " + lock.string() + ": " +
                                      systemMessage(code));
    }
    if (pipeServed(pipe) || std::chrono::steady_clock::now() > deadline) {
      throw EndpointServed("another agent serves the pipe of endpoint " + name);
    }
    std::this_thread::sleep_for(kEndingPoll);
  }
}

}  // namespace

struct ListeningEndpoint::State {
  State(asio::io_context& context, const AgentSettings& served)
      : io(context),
        settings(served),
        name(transport::endpointName(served.endpoint)),
        pipe(transport::pipeName(name)),
        lock(lockEndpoint(transport::endpointLockFile(name), pipe, name)) {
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

  // The same, or none when no instance can be made now.
  std::unique_ptr<transport::Stream> tryOpen() {
    try {
      return open(false);
    } catch (const transport::TransportError&) {
      return nullptr;
    }
  }

  asio::io_context& io;
  const AgentSettings& settings;
  std::string name;
  std::wstring pipe;
  // Declared before the pipe's instances, so that it is let go after them.
  transport::OwnedHandle lock;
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
    // The instance goes with this connection, whatever becomes of it; the next one is made
    // first, so that the pipe is never without an instance (a client would find no pipe then,
    // take the agent for gone and start another). Until then this one, connected, keeps the
    // pipe: a client finds it busy and waits.
    std::unique_ptr<transport::Stream> stream = std::move(state_->next);
    state_->next = state_->tryOpen();
    if (error) {
      // A client that closed before or while it was connected ("no data", "pipe closed"):
      // that connection alone is lost. With no new instance, this one serves again.
      if (!state_->next && ::DisconnectNamedPipe(stream->native_handle())) {
        state_->next = std::move(stream);
      }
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
