// A program that a test starts, with what it writes to standard output and error kept in a file,
// and ways to wait for it or end it hard. One implementation per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Morvane::testing {

class ChildProcess {
 public:
  // Starts `words` (the program's path first) with this process's environment and `variables`
  // ("NAME=VALUE", in place of any of the same name); its output goes to the file `output`.
  ChildProcess(const std::vector<std::string>& words, const std::vector<std::string>& variables,
               const std::filesystem::path& output);
  // Ends the program hard if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the program to end: its exit status (-1 when a signal ended it, or it was ended
  // already).
  int wait();
  // Ends the program at once, as a crash would (SIGKILL, TerminateProcess), and waits for it.
  void kill();
  // Its process number (0 once it has ended and been waited for).
  int64_t id() const;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace Morvane::testing
