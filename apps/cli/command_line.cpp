// The process's arguments in UTF-8.
#include "command_line.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#endif

namespace Morvane::cli {

#ifdef _WIN32
namespace {

struct LocalMemory {
  void operator()(LPWSTR* block) const { LocalFree(static_cast<HLOCAL>(block)); }
};

std::string utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string converted(static_cast<size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
  return converted;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalMemory> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide || count < 1) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide.get()[i]));
  return arguments;
}
#else
std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }
#endif

}  // namespace Morvane::cli
