// Before anything is written to a plant that is not the simulated one: the user's consent.
#pragma once

#include <string>

#include "console.h"

namespace Morvane::cli {

struct WriteSafety {
  bool yes = false;     // consent given on the command line
  bool dryRun = false;  // show what would be written, write nothing
};

enum class Go { Write, DryRun };

// A dry run answers DryRun and asks nothing. The simulated plant, or --yes, goes
// ahead. Otherwise a terminal on standard input is asked "WHAT on TARGET? [y/N]" and only "y" or
// "yes" goes ahead; without a terminal it refuses. A refusal is a UsageError: nothing is sent.
Go confirmWrite(const WriteSafety& safety, bool simulated, const std::string& what,
                const std::string& target, Console& console);

}  // namespace Morvane::cli
