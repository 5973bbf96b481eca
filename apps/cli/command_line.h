// The process's command line: its arguments as UTF-8 text, its own program, and the command line
// that hands arguments on to another program. On Windows the arguments are taken from the UTF-16
// command line, not from the ANSI code page's copy, so that every character reaches the PLC as
// the same bytes in both builds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Morvane::cli {

// argv as main() got it; on Windows the UTF-16 command line is read instead (argv is used only
// if the system cannot split it).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The program `name` in the directory of this process's own program.
std::filesystem::path besideThisProgram(const std::string& name);

#ifdef _WIN32
// The UTF-16 command line whose split (CommandLineToArgvW, the C runtime's) gives back `words`
// (UTF-8) unchanged: each word quoted where it needs it, backslashes doubled only before a quote
// or the closing quote.
std::wstring commandLineOf(const std::vector<std::string>& words);

// Runs `program` with `words` (UTF-8, its own name first), as commandLineOf writes them, on this
// process's console and standard handles, and waits for it to end: its exit status, or nothing
// when it cannot be started.
std::optional<int> runToEnd(const std::filesystem::path& program,
                            const std::vector<std::string>& words);
#endif

}  // namespace Morvane::cli
