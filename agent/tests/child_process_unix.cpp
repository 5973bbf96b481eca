// A test's child program on Linux: posix_spawn with both output streams in one file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "child_process.h"

extern char** environ;

namespace Morvane::testing {

namespace {

std::string nameOf(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// This process's environment with `variables` in place of those of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& variables) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    bool replaced = false;
    for (const std::string& variable : variables) replaced |= nameOf(variable) == nameOf(inherited);
    if (!replaced) environment.push_back(inherited);
  }
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

struct ChildProcess::Running {
  pid_t pid = 0;
};

ChildProcess::ChildProcess(const std::vector<std::string>& words,
                           const std::vector<std::string>& variables,
                           const std::filesystem::path& output)
    : running_(std::make_unique<Running>()) {
  std::vector<std::string> arguments = words;
  std::vector<std::string> environment = environmentWith(variables);
  const std::vector<char*> argv = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int failed =
      ::posix_spawn(&running_->pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    running_->pid = 0;
    throw std::runtime_error("cannot start " + words.front() + ": " + std::strerror(failed));
  }
}

ChildProcess::~ChildProcess() { kill(); }

int64_t ChildProcess::id() const { return running_->pid; }

int ChildProcess::wait() {
  if (running_->pid <= 0) return -1;
  int status = 0;
  ::waitpid(running_->pid, &status, 0);
  running_->pid = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill() {
  if (running_->pid <= 0) return;
  ::kill(running_->pid, SIGKILL);
  ::waitpid(running_->pid, nullptr, 0);
  running_->pid = 0;
}

}  // namespace Morvane::testing
