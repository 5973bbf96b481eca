// The tool as a function: arguments in, output on the console, the exit status back.
#pragma once

#include <string>
#include <vector>

#include "console.h"
#include "server_choice.h"

namespace Morvane::cli {

// args[0] is the program's name; starter starts the server a command drives (startServer for
// the executable). Every failure is one line "morvane: ..." on the console's error stream and its
// exit status (failure.h); --help prints the help and answers 0.
int run(const std::vector<std::string>& args, Console& console, const ServerStarter& starter);

}  // namespace Morvane::cli
