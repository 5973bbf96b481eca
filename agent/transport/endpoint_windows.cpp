// The user's named pipe: its name from the user's security identifier, an access control list
// that admits that user alone, and the checks of which user runs the other end.
#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "transport/endpoint.h"
#include "transport/owned_handle.h"

namespace Morvane::transport {

namespace {

// The user of a process's token, as its own bytes; empty when it cannot be read.
std::vector<uint8_t> tokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  const OwnedHandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  TOKEN_USER user{};
  std::memcpy(&user, buffer.data(), sizeof(user));
  const DWORD length = ::GetLengthSid(user.User.Sid);
  const auto* first = static_cast<const uint8_t*>(user.User.Sid);
  return {first, first + length};
}

const std::vector<uint8_t>& ownSid() {
  static const std::vector<uint8_t> sid = tokenUser(::GetCurrentProcess());
  return sid;
}

std::wstring ownSidText() {
  std::vector<uint8_t> sid = ownSid();
  if (sid.empty()) throw TransportError("cannot learn this process's user");
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid.data(), &text)) {
    throw TransportError("cannot write this process's user as text");
  }
  const OwnedLocalMemory owned(text);
  return text;
}

bool processIsOwnUser(ULONG processId) {
  const OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  const std::vector<uint8_t> user = tokenUser(process.get());
  return !user.empty() && user == ownSid();
}

}  // namespace

namespace {

std::filesystem::path temporaryDirectory() {
  std::vector<wchar_t> directory(MAX_PATH + 1);
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(directory.size()), directory.data());
  if (length == 0 || length > directory.size()) {
    throw TransportError("cannot find the user's temporary directory for the agent's files");
  }
  return std::filesystem::path(std::wstring(directory.data(), length));
}

}  // namespace

std::filesystem::path startedAgentLog() { return temporaryDirectory() / L"morvane-agent.log"; }

std::filesystem::path endpointLockFile(const std::string& name) {
  return temporaryDirectory() / ("morvane-agent-" + name + ".lock");
}

std::wstring pipeName(const std::string& name) {
  return L"\\\\.\\pipe\\morvane-agent-" + ownSidText() + L"-" +
         std::wstring(name.begin(), name.end());
}

void* createPipeInstance(const std::wstring& pipe, bool first) {
  // Protected (no inherited entries), full access for this user and no one else.
  const std::wstring descriptor = L"D:P(A;;GA;;;" + ownSidText() + L")";
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                              &security, nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  const OwnedLocalMemory owned(security);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), security, FALSE};
  const DWORD openMode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD pipeMode =
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  return ::CreateNamedPipeW(pipe.c_str(), openMode, pipeMode, PIPE_UNLIMITED_INSTANCES, 1U << 16,
                            1U << 16, 0, &attributes);
}

bool clientIsOwnUser(void* pipe) {
  ULONG processId = 0;
  return ::GetNamedPipeClientProcessId(pipe, &processId) && processIsOwnUser(processId);
}

bool serverIsOwnUser(void* pipe) {
  ULONG processId = 0;
  return ::GetNamedPipeServerProcessId(pipe, &processId) && processIsOwnUser(processId);
}

std::optional<Stream> connectToAgent(asio::io_context& io, const std::string& name) {
  // How long a client waits for a busy pipe's next instance: the agent makes it before it takes
  // up a connection, so a pipe busy for longer belongs to an agent that no longer accepts.
  constexpr auto busyWait = std::chrono::milliseconds(10000);
  constexpr DWORD busyPollMs = 100;
  const std::wstring pipe = pipeName(name);
  const auto deadline = std::chrono::steady_clock::now() + busyWait;
  for (;;) {
    // Identification only: the agent may learn who connects, never act as this user.
    HANDLE handle = ::CreateFileW(
        pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      OwnedHandle owned(handle);
      if (!serverIsOwnUser(owned.get())) {
        throw TransportError("the agent's pipe of endpoint " + name +
                             " is served by a process of another user");
      }
      return Stream(io, owned.release());
    }
    // No pipe of that name: no agent serves it. A busy one is an agent between two instances.
    if (::GetLastError() != ERROR_PIPE_BUSY) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      throw EndpointBusy("the agent's pipe of endpoint " + name + " stayed busy for " +
                         std::to_string(busyWait.count()) + " ms: the agent is slow or hangs");
    }
    ::WaitNamedPipeW(pipe.c_str(), busyPollMs);
  }
}

}  // namespace Morvane::transport
