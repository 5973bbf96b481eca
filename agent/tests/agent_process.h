// An agent that a test starts itself, with its standard error kept in a file, and a way to end
// it hard.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace Morvane::testing {

// The text of a file (empty when there is none).
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits up to `limit` for `text` to appear in what `read` returns.
template <class Read>
bool appears(Read read, const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (read().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class AgentProcess {
 public:
  // Starts the agent of MORVANE_AGENT on `endpoint` with `arguments` and waits until it serves.
  // `through` is a program that starts the agent's command line (given after its own words),
  // when not empty.
  AgentProcess(const std::string& endpoint, const std::vector<std::string>& arguments,
               const std::vector<std::string>& through = {})
      : log_(std::filesystem::temp_directory_path() / ("morvane-agent-test-" + endpoint + ".log")),
        process_(command(endpoint, arguments, through), {}, log_) {
    // Ready once it says it serves: that line follows the listen. A sanitizer build on a busy
    // machine can take seconds to get there, so the wait is generous.
    appears([this] { return log(); }, "serving ", std::chrono::seconds(60));
  }
  ~AgentProcess() {
    kill();
    std::filesystem::remove(log_);
  }
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  void kill() { process_.kill(); }

  // The process number in the agent's first line, "morvane-agent[PID]: serving ...".
  int64_t pid() const {
    const std::string text = log();
    const std::size_t open = text.find('[');
    return std::stoll(text.substr(open + 1, text.find(']') - open - 1));
  }

  // What the agent has written to standard error so far.
  std::string log() const { return fileText(log_); }

  // Waits up to `limit` for `line` to appear in the log.
  bool logs(const std::string& line,
            std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const {
    return appears([this] { return log(); }, line, limit);
  }

 private:
  static std::vector<std::string> command(const std::string& endpoint,
                                          const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& through) {
    std::vector<std::string> words = through;
    words.insert(words.end(), {std::getenv("MORVANE_AGENT"), "--endpoint", endpoint});
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }

  std::filesystem::path log_;
  ChildProcess process_;
};

}  // namespace Morvane::testing
