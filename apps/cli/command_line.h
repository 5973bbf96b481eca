// The process's arguments as UTF-8 text. On Windows they are taken from the UTF-16 command line,
// not from the ANSI code page's copy, so that every character reaches the PLC as the same bytes
// in both builds.
#pragma once

#include <string>
#include <vector>

namespace Morvane::cli {

// argv as main() got it; on Windows the UTF-16 command line is read instead (argv is used only
// if the system cannot split it).
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace Morvane::cli
