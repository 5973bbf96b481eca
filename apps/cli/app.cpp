// The command line: the subcommands, parsing, and turning failures into lines and statuses.
#include "app.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "command.h"
#include "failure.h"

namespace Morvane::cli {
namespace {

constexpr const char* kDescription =
    "morvane: find PLC CPUs, read and write their devices, send SLMP requests.\n"
    "Every subcommand takes --help and --json. Exit status: 0 success, 1 a result code other "
    "than 0, 2 bad usage, 3 no connection.";

int fail(Console& console, ExitStatus status, const std::string& line) {
  console.err << "morvane: " << line << '\n';
  return static_cast<int>(status);
}

}  // namespace

int run(const std::vector<std::string>& args, Console& console, const ServerStarter& starter) {
  CLI::App app(kDescription, "morvane");
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Every subcommand's help");
  Options options;
  std::vector<Subcommand> subcommands{
      addSearch(app, options),  addInfo(app, options),  addSlots(app, options),
      addCcLink(app, options),  addRead(app, options),  addWrite(app, options),
      addRandom(app, options),  addWatch(app, options), addDump(app, options),
      addRestore(app, options), addSlmp(app, options),  addCatalogue(app, options),
      addTour(app, options)};

  if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
    bool known = false;
    for (const Subcommand& subcommand : subcommands)
      known |= subcommand.command->get_name() == args[1];
    if (!known)
      return fail(console, ExitStatus::Usage,
                  "unknown subcommand '" + args[1] + "' (morvane --help lists them)");
  }
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    console.out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    console.out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& error) {
    return fail(console, ExitStatus::Usage,
                std::string(error.what()) + " (morvane --help lists what it takes)");
  }

  Context context(console, starter);
  context.options = options;
  try {
    for (const Subcommand& subcommand : subcommands)
      if (subcommand.command->parsed()) subcommand.run(context);
  } catch (const Failure& failure) {
    return fail(console, failure.status(), failure.what());
  } catch (const std::exception& error) {
    // An error the library raises rather than answers (a text the code page refuses, memory).
    return fail(console, ExitStatus::ResultCode, error.what());
  }
  return 0;
}

}  // namespace Morvane::cli
