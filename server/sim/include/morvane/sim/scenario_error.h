// The one error a scenario loader raises: where in the file and what was expected.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Morvane::sim {

// what() is one line: "FILE:LINE:COLUMN: what was expected". Lines and columns count from 1.
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(std::string origin, std::size_t line, std::size_t column, const std::string& what);
  const std::string& origin() const noexcept { return origin_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }

 private:
  std::string origin_;
  std::size_t line_;
  std::size_t column_;
};

}  // namespace Morvane::sim
