// The ways a command of the tool fails, each with its exit status and its one line of text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Morvane::cli {

enum class ExitStatus : int {
  Ok = 0,
  ResultCode = 1,  // an operation answered a code other than 0, or the library raised an error
  Usage = 2,       // bad arguments or a bad file; nothing was sent
  Connection = 3,  // the connection could not be opened
};

// A command failed; what() is the line the user reads, without the program's name.
class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& line) : std::runtime_error(line), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// Bad arguments or input: the message says what was wrong.
class UsageError : public Failure {
 public:
  explicit UsageError(const std::string& line) : Failure(ExitStatus::Usage, line) {}
};

// "OPERATION: result 0xHHHHHHHH (DECIMAL)" followed by ": TEXT" when a text is known.
std::string resultLine(const std::string& operation, int32_t code, const std::string& text);

}  // namespace Morvane::cli
