// The forms of output that read and watch share: CSV fields and RFC 3339 times.
#pragma once

#include <chrono>
#include <string>

namespace Morvane::cli {

// "2026-12-24T17:30:00.125Z": UTC, milliseconds.
std::string rfc3339(std::chrono::system_clock::time_point time);
// A field of a CSV line: quoted (with its quotes doubled) when it holds a comma, a quote or a
// line break.
std::string csvField(const std::string& text);

}  // namespace Morvane::cli
