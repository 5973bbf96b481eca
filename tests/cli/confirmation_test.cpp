// Consent before a write: who is asked, what goes ahead, what is refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "confirmation.h"
#include "failure.h"

namespace Morvane::cli {
namespace {

struct Situation {
  const char* name;
  WriteSafety safety;
  bool simulated;
  bool terminal;
  std::string typed;
  bool goesAhead;
  std::string out;
  std::string err;
};

TEST(Confirmation, WhoIsAskedAndWhatGoesAhead) {
  const std::string prompt = "write 2 elements to D100 on 10.0.0.1? [y/N] ";
  const std::vector<Situation> cases{
      {"simulated plant", {}, true, false, "", true, "", ""},
      {"--yes", {true, false}, false, false, "", true, "", ""},
      {"terminal, yes", {}, false, true, "y\n", true, "", prompt},
      {"terminal, full yes", {}, false, true, "yes\n", true, "", prompt},
      {"terminal, no", {}, false, true, "n\n", false, "", prompt},
      {"terminal, nothing typed", {}, false, true, "", false, "", prompt},
      {"no terminal, no --yes", {}, false, false, "y\n", false, "", ""},
  };
  for (const Situation& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    std::istringstream in(c.typed);
    Console console{out, err, in, c.terminal, c.terminal};
    bool wrote = false;
    try {
      wrote = confirmWrite(c.safety, c.simulated, "write 2 elements to D100", "10.0.0.1",
                           console) == Go::Write;
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find("nothing was sent"), std::string::npos);
    }
    EXPECT_EQ(wrote, c.goesAhead);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(Confirmation, DryRunShowsTheWriteAndNeverAsks) {
  for (bool simulated : {true, false}) {
    std::ostringstream out, err;
    std::istringstream in;
    Console console{out, err, in, true, true};
    EXPECT_EQ(confirmWrite({true, true}, simulated, "write 1 element to D0", "x", console),
              Go::DryRun);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace Morvane::cli
