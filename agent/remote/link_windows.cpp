// Reaching the agent on Windows: the user's named pipe, starting the agent with CreateProcess
// when none answers, and the pipe's server checked to run as this user.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "remote/agent_log.h"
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

// A handle that a started agent inherits as one of its standard handles.
OwnedHandle inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE handle =
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The attribute list that makes a started agent inherit the listed handles and no other.
class InheritOnly {
 public:
  explicit InheritOnly(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      throw LinkError("cannot prepare the agent's handles: " + systemMessage(::GetLastError()));
    }
    list_ = list;
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      throw LinkError("cannot prepare the agent's handles: " + systemMessage(::GetLastError()));
    }
  }
  ~InheritOnly() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A started agent; its handle tells whether it has ended. It is no part of the client's
// console: its standard input and output are the null device, its standard error the started
// agents' log, and it runs without a console window, in a process group of its own.
class StartedAgent {
 public:
  StartedAgent(const std::string& program, const std::string& endpoint,
               const std::filesystem::path& log)
      : program_(program), log_(log) {
    std::wstring command = L"\"" + widened(program) + L"\" --endpoint " + widened(endpoint) +
                           L" --parent " + std::to_wstring(::GetCurrentProcessId());
    keepAgentLogSmall(log);
    const OwnedHandle nul = inheritable(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    const OwnedHandle logFile = inheritable(log.wstring(), FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!nul) {
      throw LinkError("cannot open the null device for the agent: " +
                      systemMessage(::GetLastError()));
    }
    std::vector<HANDLE> handles{nul.get()};
    if (logFile) handles.push_back(logFile.get());
    const InheritOnly inheritOnly(handles);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = nul.get();
    startup.StartupInfo.hStdError = logFile ? logFile.get() : nul.get();
    startup.lpAttributeList = inheritOnly.list();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(
            nullptr, command.data(), nullptr, nullptr, TRUE,
            EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
            nullptr, &startup.StartupInfo, &process)) {
      throw LinkError("cannot start the agent " + program + ": " + systemMessage(::GetLastError()));
    }
    ::CloseHandle(process.hThread);
    process_.reset(process.hProcess);
    processId_ = process.dwProcessId;
  }

  // The exit status once the agent has ended, else -1.
  int ended() const {
    DWORD status = 0;
    if (::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return -1;
    ::GetExitCodeProcess(process_.get(), &status);
    return static_cast<int>(status);
  }

  // Raises AgentStartFailure when the agent has ended, unless another agent won the race to
  // serve the endpoint.
  void checkStillStarting() const {
    const int status = ended();
    if (status >= 0 && status != kAnotherAgentServes) {
      startedAgentEnded(program_, status, processId_, log_);
    }
  }

 private:
  std::string program_;
  std::filesystem::path log_;
  OwnedHandle process_;
  DWORD processId_ = 0;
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
  auto agent = std::make_unique<StartedAgent>(program, name, transport::startedAgentLog());
  StartedAgent& started = *agent;
  startedAgents().push_back(std::move(agent));
  const auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
  for (;;) {
    if (HANDLE handle = tryOpen(pipe, code); handle != INVALID_HANDLE_VALUE) return handle;
    started.checkStillStarting();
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
