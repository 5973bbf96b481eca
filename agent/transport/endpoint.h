// Where this user's agent listens, and who is at the other end of a connection. Linux: a Unix
// domain socket in a directory that only the user can enter. Windows: a named pipe whose name
// carries the user's security identifier, open to that user alone and to no remote client.
// Nothing listens on a network port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <asio/windows/stream_handle.hpp>
#else
#include <asio/local/stream_protocol.hpp>
#endif

namespace Morvane::transport {

// The endpoint cannot be made or used safely: the message says what and where.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#ifdef _WIN32
using Stream = asio::windows::stream_handle;
#else
using Stream = asio::local::stream_protocol::socket;
#endif

// The endpoint name: `requested`, else MORVANE_AGENT_ENDPOINT, else "agent". Letters, digits,
// '.', '_' and '-' only, at most 64 characters, not starting with '.' (TransportError otherwise).
std::string endpointName(const std::string& requested);

// The log that the agents which clients start write (their standard error), shared by all of
// this user's: agent.log in the agent directory (Linux), morvane-agent.log in the user's
// temporary directory (Windows). Each line names the agent's process number.
std::filesystem::path startedAgentLog();

// The endpoint exists but takes no connection in time (Windows: its pipe stays busy).
class EndpointBusy : public TransportError {
 public:
  using TransportError::TransportError;
};

// A connection to the agent that serves endpoint `name` now (the name as endpointName gives it),
// none when no agent answers there. TransportError when the agent's end runs as another user, or
// when the endpoint's directory is not safe (Linux); EndpointBusy when its pipe stays busy for
// 10 s (Windows).
std::optional<Stream> connectToAgent(asio::io_context& io, const std::string& name);

#ifdef _WIN32

// \\.\pipe\morvane-agent-<the user's SID>-<name>
std::wstring pipeName(const std::string& name);

// The lock file that the agent serving endpoint `name` holds for its life, in the user's
// temporary directory: morvane-agent-<name>.lock.
std::filesystem::path endpointLockFile(const std::string& name);

// The first instance (FILE_FLAG_FIRST_PIPE_INSTANCE: it fails when another agent serves the
// pipe) or a further one, owner-only, refusing remote clients, for overlapped use. Returns
// INVALID_HANDLE_VALUE with GetLastError() set on failure.
void* createPipeInstance(const std::wstring& pipe, bool first);

// Whether the process at the other end of a pipe runs as this user (false also when that
// cannot be learned).
bool clientIsOwnUser(void* pipe);
bool serverIsOwnUser(void* pipe);

#else

struct Endpoint {
  std::string directory;
  std::string socket;
  // Held by the serving agent for its whole life, so two agents never serve one endpoint.
  std::string lock;
};

// This user's endpoint `name`: $XDG_RUNTIME_DIR/morvane when that is this user's own directory,
// else /tmp/morvane-<uid>. The directory is made with mode 0700 when missing; one that is a
// link, another user's, or open to anyone else is refused with TransportError.
Endpoint userEndpoint(const std::string& name);

uint32_t ownUser();
// The user of the process at the other end (the kernel's word, not the peer's).
uint32_t peerUser(Stream& stream);

#endif

}  // namespace Morvane::transport
