// A test's child program on Windows: CreateProcessW with both output streams in one inherited
// file handle, ended hard with TerminateProcess.
#include <windows.h>

#include <cwctype>
#include <stdexcept>
#include <system_error>

#include "child_process.h"
#include "transport/owned_handle.h"

namespace Morvane::testing {

namespace {

using transport::OwnedHandle;

std::string systemMessage(DWORD code) {
  return std::error_code(static_cast<int>(code), std::system_category()).message();
}

// The tests' texts are UTF-8.
std::wstring widened(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring upperNameOf(const std::wstring& variable) {
  std::wstring name = variable.substr(0, variable.find(L'=', 1));
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return name;
}

// This process's environment block with `variables` in place of those of the same name (names
// compare without case, as Windows does).
std::wstring environmentWith(const std::vector<std::string>& variables) {
  std::vector<std::wstring> added;
  for (const std::string& variable : variables) added.push_back(widened(variable));
  std::wstring block;
  const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> inherited(
      ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
  for (const wchar_t* entry = inherited.get(); *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring variable = entry;
    bool replaced = false;
    for (const std::wstring& change : added)
      replaced |= upperNameOf(change) == upperNameOf(variable);
    if (!replaced) block += variable + L'\0';
  }
  for (const std::wstring& change : added) block += change + L'\0';
  return block + L'\0';
}

}  // namespace

struct ChildProcess::Running {
  OwnedHandle process;
};

ChildProcess::ChildProcess(const std::vector<std::string>& words,
                           const std::vector<std::string>& variables,
                           const std::filesystem::path& output)
    : running_(std::make_unique<Running>()) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  // Shared, so that the test reads what the program has written while it runs.
  const OwnedHandle file(::CreateFileW(
      output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make " + output.string() + ": " +
                             systemMessage(::GetLastError()));
  }
  std::wstring command;
  for (const std::string& word : words) command += L"\"" + widened(word) + L"\" ";
  std::wstring environment = environmentWith(variables);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = file.get();
  startup.hStdError = file.get();
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + words.front() + ": " +
                             systemMessage(::GetLastError()));
  }
  const OwnedHandle thread(process.hThread);
  running_->process.reset(process.hProcess);
}

ChildProcess::~ChildProcess() { kill(); }

int64_t ChildProcess::id() const {
  return running_->process ? ::GetProcessId(running_->process.get()) : 0;
}

int ChildProcess::wait() {
  if (!running_->process) return -1;
  ::WaitForSingleObject(running_->process.get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(running_->process.get(), &status);
  running_->process.reset();
  return static_cast<int>(status);
}

void ChildProcess::kill() {
  if (!running_->process) return;
  // An exit code no program of these tests returns.
  ::TerminateProcess(running_->process.get(), 255);
  ::WaitForSingleObject(running_->process.get(), INFINITE);
  running_->process.reset();
}

}  // namespace Morvane::testing
