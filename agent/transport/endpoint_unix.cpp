// The user's socket directory and the peer check, through the POSIX calls that guard them.
#include "transport/endpoint.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Morvane::transport {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// True when `path` is a directory (no link) of this user that no one else may enter; else
// `problem` says what it is instead, and `remedy` what the user can do about it.
bool ownPrivateDirectory(const std::string& path, std::string& problem, std::string& remedy) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    problem = std::strerror(errno);
    remedy = "check who may make it";
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    problem = "it is not a directory";
    remedy = "remove it";
  } else if (status.st_uid != ::geteuid()) {
    problem = "it belongs to user " + std::to_string(status.st_uid);
    remedy = "have that user or the administrator remove it";
  } else if ((status.st_mode & 077) != 0) {
    problem = "other users may enter it";
    remedy = "close it with chmod 700, or remove it";
  } else {
    return true;
  }
  return false;
}

bool ownPrivateDirectory(const std::string& path) {
  std::string problem;
  std::string remedy;
  return ownPrivateDirectory(path, problem, remedy);
}

std::string baseDirectory() {
  // The user's runtime directory, where the system gives one: no other user can take a name in
  // it first.
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime.front() == '/' && ownPrivateDirectory(runtime)) {
    return runtime + "/morvane";
  }
  return "/tmp/morvane-" + std::to_string(::geteuid());
}

}  // namespace

namespace {

// This user's agent directory, made when missing and checked.
std::string userDirectory() {
  std::string directory = baseDirectory();
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    throw TransportError("cannot make the agent directory " + directory + ": " +
                         std::strerror(errno));
  }
  std::string problem;
  std::string remedy;
  if (!ownPrivateDirectory(directory, problem, remedy)) {
    throw TransportError("refusing the agent directory " + directory + ": " + problem + "; " +
                         remedy +
                         " (or give the agent and its clients an XDG_RUNTIME_DIR of this user's "
                         "own, closed to others)");
  }
  return directory;
}

}  // namespace

Endpoint userEndpoint(const std::string& name) {
  Endpoint endpoint;
  endpoint.directory = userDirectory();
  endpoint.socket = endpoint.directory + "/" + name + ".sock";
  endpoint.lock = endpoint.directory + "/" + name + ".lock";
  if (endpoint.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
    throw TransportError("the agent socket path " + endpoint.socket + " is too long");
  }
  return endpoint;
}

std::filesystem::path startedAgentLog() {
  return std::filesystem::path(userDirectory()) / "agent.log";
}

uint32_t ownUser() { return ::geteuid(); }

uint32_t peerUser(Stream& stream) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(stream.native_handle(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    throw TransportError(std::string("cannot learn the peer's user: ") + std::strerror(errno));
  }
  return credentials.uid;
}

std::optional<Stream> connectToAgent(asio::io_context& io, const std::string& name) {
  const Endpoint endpoint = userEndpoint(name);
  Stream stream(io);
  std::error_code error;
  stream.connect(asio::local::stream_protocol::endpoint(endpoint.socket), error);
  if (error) return std::nullopt;
  // An agent that this process starts later must not hold this end of the connection open.
  ::fcntl(stream.native_handle(), F_SETFD, FD_CLOEXEC);
  const uint32_t peer = peerUser(stream);
  if (peer != ownUser()) {
    throw TransportError("the agent endpoint " + endpoint.socket + " is served by user " +
                         std::to_string(peer) + ", not by this user");
  }
  return stream;
}

}  // namespace Morvane::transport
