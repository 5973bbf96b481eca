// Reaching the agent on Windows: the user's named pipe with its server checked to run as this
// user, and the agent started with CreateProcess.
#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "remote/connect.h"
#include "remote/link.h"
#include "transport/endpoint.h"
#include "transport/owned_handle.h"

namespace Morvane::remote {

namespace {

using transport::OwnedHandle;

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

// One word of a command line, quoted so that the started program's parsing gives it back
// unchanged (backslashes are doubled only before a quote or the closing quote).
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text.push_back(c);
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

}  // namespace

struct AgentEndpoint::State {
  std::string name;
};

AgentEndpoint::AgentEndpoint(const std::string& name)
    : state_(std::make_unique<State>(State{name})) {}

AgentEndpoint::~AgentEndpoint() = default;

std::string AgentEndpoint::where() const { return "the pipe of endpoint " + state_->name; }

std::optional<transport::Stream> AgentEndpoint::tryConnect(asio::io_context& io) const {
  try {
    return transport::connectToAgent(io, state_->name);
  } catch (const transport::EndpointBusy& error) {
    throw LinkError(LinkError::Kind::slow, error.what());
  } catch (const transport::TransportError& error) {
    throw LinkError(error.what());
  }
}

// The started agent's handle tells whether it has ended. It is no part of the client's
// console: it runs without a console window, in a process group of its own, and inherits its
// standard handles and no other.
struct StartedAgent::State {
  OwnedHandle process;
  DWORD processId = 0;
};

StartedAgent::StartedAgent(const std::vector<std::string>& arguments,
                           const std::filesystem::path& log)
    : state_(std::make_unique<State>()) {
  std::wstring command;
  for (const std::string& word : arguments) {
    command += (command.empty() ? L"" : L" ") + quoted(widened(word));
  }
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
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP,
                        nullptr, nullptr, &startup.StartupInfo, &process)) {
    throw LinkError("cannot start the agent " + arguments.front() + ": " +
                    systemMessage(::GetLastError()));
  }
  const OwnedHandle thread(process.hThread);
  state_->process.reset(process.hProcess);
  state_->processId = process.dwProcessId;
}

StartedAgent::~StartedAgent() = default;

int StartedAgent::ended() {
  DWORD status = 0;
  if (::WaitForSingleObject(state_->process.get(), 0) != WAIT_OBJECT_0) return -1;
  ::GetExitCodeProcess(state_->process.get(), &status);
  return static_cast<int>(status);
}

int64_t StartedAgent::id() const { return state_->processId; }

int64_t currentProcessId() { return ::GetCurrentProcessId(); }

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

}  // namespace Morvane::remote
