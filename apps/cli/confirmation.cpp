// Asking before a write to a running machine.
#include "confirmation.h"

#include <istream>
#include <ostream>

#include "failure.h"

namespace Morvane::cli {

Go confirmWrite(const WriteSafety& safety, bool simulated, const std::string& what,
                const std::string& target, Console& console) {
  if (safety.dryRun) return Go::DryRun;
  if (simulated || safety.yes) return Go::Write;
  if (!console.inIsTerminal)
    throw UsageError("refusing to " + what + " on " + target +
                     " without --yes: it is not the simulated plant and there is no terminal to "
                     "ask; nothing was sent");
  console.err << what << " on " << target << "? [y/N] " << std::flush;
  std::string answer;
  std::getline(console.in, answer);
  if (answer == "y" || answer == "Y" || answer == "yes") return Go::Write;
  throw UsageError("not confirmed; nothing was sent");
}

}  // namespace Morvane::cli
