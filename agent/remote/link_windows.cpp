// Reaching the agent on Windows: the user's named pipe, starting the agent with CreateProcess
// when none answers, and the pipe's server checked to run as this user.
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "remote/connect.h"
#include "remote/link.h"
#include "transport/endpoint.h"

namespace Morvane::remote {

namespace {

using namespace std::chrono_literals;

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

std::string systemMessage(DWORD code) {
  return std::error_code(static_cast<int>(code), std::system_category()).message();
}

std::wstring widened(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string selfDirectory() {
  std::vector<wchar_t> path(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring self(path.data(), length);
  self.erase(self.find_last_of(L"\\/") == std::wstring::npos ? 0 : self.find_last_of(L"\\/"));
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()), narrow.data(), size,
                        nullptr, nullptr);
  return narrow;
}

// A started agent; its handle tells whether it has ended.
class StartedAgent {
 public:
  StartedAgent(const std::string& program, const std::string& endpoint) {
    std::wstring command = L"\"" + widened(program) + L"\" --endpoint " + widened(endpoint) +
                           L" --parent " + std::to_wstring(::GetCurrentProcessId());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
      throw LinkError("cannot start the agent " + program + ": " + systemMessage(::GetLastError()));
    }
    ::CloseHandle(process.hThread);
    process_.reset(process.hProcess);
  }

  // The exit status once the agent has ended, else -1.
  int ended() const {
    DWORD status = 0;
    if (::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return -1;
    ::GetExitCodeProcess(process_.get(), &status);
    return static_cast<int>(status);
  }

 private:
  OwnedHandle process_;
};

std::vector<std::unique_ptr<StartedAgent>>& startedAgents() {
  static std::vector<std::unique_ptr<StartedAgent>> agents;
  std::erase_if(agents, [](const auto& agent) { return agent->ended() >= 0; });
  return agents;
}

// The pipe's client end, or INVALID_HANDLE_VALUE with the reason in `code`.
HANDLE tryOpen(const std::wstring& pipe, DWORD& code) {
  for (;;) {
    // Identification only: the agent may learn who connects, never act as this user.
    HANDLE handle = ::CreateFileW(
        pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    code = ::GetLastError();
    if (code != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    ::WaitNamedPipeW(pipe.c_str(), 100);
  }
}

HANDLE openOrStart(const AgentOptions& options) {
  const std::string name = transport::endpointName(options.endpoint);
  const std::wstring pipe = transport::pipeName(name);
  DWORD code = 0;
  if (HANDLE handle = tryOpen(pipe, code); handle != INVALID_HANDLE_VALUE) return handle;
  if (!options.startAgent) {
    throw LinkError("no agent serves the pipe of endpoint " + name +
                    " (starting one is switched off)");
  }
  const std::string program = agentProgram(options, selfDirectory());
  auto agent = std::make_unique<StartedAgent>(program, name);
  StartedAgent& started = *agent;
  startedAgents().push_back(std::move(agent));
  const auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
  for (;;) {
    if (HANDLE handle = tryOpen(pipe, code); handle != INVALID_HANDLE_VALUE) return handle;
    const int status = started.ended();
    if (status >= 0 && status != kAnotherAgentServes) {
      throw LinkError("the agent " + program + " ended at its start with status " +
                      std::to_string(status));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw LinkError("the agent " + program + " did not answer on the pipe of endpoint " + name +
                      " within " + std::to_string(options.startTimeLimit.count()) + " ms (" +
                      systemMessage(code) + ")");
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

transport::Stream connectToAgent(asio::io_context& io, const AgentOptions& options) {
  transport::Stream stream(io, openOrStart(options));
  if (!transport::serverIsOwnUser(stream.native_handle())) {
    throw LinkError("the agent's pipe is served by a process of another user");
  }
  return stream;
}

}  // namespace Morvane::remote
