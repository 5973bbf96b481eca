// The tool's command line: the program it hands a command to is found beside its own, and on
// Windows the command line built for it splits back into the very words it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace Morvane::cli::test {
namespace {

TEST(CommandLine, TheOtherProgramIsBesideThisOne) {
  const std::filesystem::path beside = besideThisProgram("morvane-remote");
  EXPECT_EQ(beside.filename(), "morvane-remote");
  EXPECT_TRUE(std::filesystem::exists(beside.parent_path() / "morvane_cli_core_tests") ||
              std::filesystem::exists(beside.parent_path() / "morvane_cli_core_tests.exe"))
      << beside;
}

#ifdef _WIN32
std::vector<std::string> split(const std::wstring& line) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> split;
  for (int i = 0; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), bytes, nullptr, nullptr);
    split.push_back(word);
  }
  LocalFree(words);
  return split;
}

TEST(CommandLine, EveryWordSplitsBackUnchanged) {
  const std::vector<std::string> words{"Z:\\tools\\morvane-remote.exe",
                                       "",
                                       "plain",
                                       "a b",
                                       "tab\there",
                                       "quote\"inside",
                                       "\"",
                                       "trailing\\",
                                       "trailing\\\\",
                                       "backslashes\\\\\"quote",
                                       "\\\\server\\share\\",
                                       "C:\\Program Files\\",
                                       "a b\\\\",
                                       "  ",
                                       "\xe6\x97\xa5\xe6\x9c\xac a\\b",
                                       "--plant"};
  EXPECT_EQ(split(commandLineOf(words)), words);
}

TEST(CommandLine, APlainWordIsLeftBare) {
  EXPECT_EQ(commandLineOf({"read", "D0", "1"}), L"read D0 1");
  EXPECT_EQ(commandLineOf({"a b", ""}), L"\"a b\" \"\"");
  EXPECT_EQ(commandLineOf({"x\\\"", "y\\"}), L"\"x\\\\\\\"\" y\\");
}
#endif

}  // namespace
}  // namespace Morvane::cli::test
