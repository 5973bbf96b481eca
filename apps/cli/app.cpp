// The command line: the subcommands, parsing, and turning failures into lines and statuses.
#include "app.h"

#include <morvane/version.h>
#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

#include "command.h"
#include "failure.h"

namespace Morvane::cli {
namespace {

constexpr const char* kDescription =
    "morvane: find PLC CPUs, read and write their devices, send SLMP requests.\n"
    "Every subcommand takes --help and --json. Exit status: 0 success, 1 a result code other "
    "than 0, 2 bad usage, 3 no connection.";

// An empty line: the failure has been told already (by the agent that asked a served plant).
int fail(Console& console, ExitStatus status, const std::string& line) {
  if (!line.empty()) console.err << "morvane: " << line << '\n';
  return static_cast<int>(status);
}

// The subcommand the arguments named, or none.
const CLI::App* chosen(const CLI::App& app) {
  for (const CLI::App* subcommand : app.get_subcommands({}))
    if (subcommand->parsed()) return subcommand;
  return nullptr;
}

std::string helpHint(const CLI::App* subcommand) {
  return subcommand == nullptr ? " (see morvane --help)"
                               : " (see morvane " + subcommand->get_name() + " --help)";
}

// What the parser kept of the arguments without knowing them: the first is refused.
std::optional<std::string> unknownArgument(const CLI::App& app) {
  const std::vector<std::string> left = app.remaining(true);
  if (left.empty()) return std::nullopt;
  const CLI::App* subcommand = chosen(app);
  const std::string& first = left.front();
  const std::string kind = first.starts_with("-") ? "unknown option '" : "unexpected argument '";
  return (subcommand == nullptr ? std::string() : subcommand->get_name() + ": ") + kind + first +
         "'" + helpHint(subcommand);
}

// A refusal of the parser in the tool's words. The checks of values are the tool's own
// (arguments.h) and come with their option's name; of the parser's own refusals only the kind
// is used, never its text.
std::string usageLine(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* subcommand = chosen(app);
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
    return error.what() + helpHint(subcommand);
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (subcommand == nullptr)
      return unknownArgument(app).value_or("name a subcommand (see morvane --help)");
    for (const CLI::Option* option : subcommand->get_options())
      if (option->get_required() && option->count() == 0)
        return subcommand->get_name() + " needs " + option->get_name() + helpHint(subcommand);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // Which option lacks its value, or has too many: the one the parser names first.
    const std::string text = error.what();
    const std::string name = text.substr(0, text.find(':'));
    if (subcommand != nullptr && name.size() < text.size())
      for (const CLI::Option* option : subcommand->get_options())
        if (option->check_name(name))
          return option->get_name() + " takes " +
                 (option->get_expected_max() > 1 ? "values" : "one value") + helpHint(subcommand);
  }
  return "these arguments do not read as a command" + helpHint(subcommand);
}

}  // namespace

int run(const std::vector<std::string>& args, Console& console, const ServerStarter& starter) {
  CLI::App app(kDescription, "morvane");
  app.require_subcommand(1);
  // Unknown arguments are kept for the tool's own line (subcommands inherit this).
  app.allow_extras();
  app.set_help_all_flag("--help-all", "Every subcommand's help");
  app.set_version_flag("--version", std::string("morvane ") + MORVANE_VERSION_STRING,
                       "The tool's version");
  Options options;
  std::vector<Subcommand> subcommands{
      addSearch(app, options),  addInfo(app, options),  addSlots(app, options),
      addCcLink(app, options),  addRead(app, options),  addWrite(app, options),
      addRandom(app, options),  addWatch(app, options), addDump(app, options),
      addRestore(app, options), addSlmp(app, options),  addCatalogue(app, options),
      addTour(app, options),    addPlant(app, options)};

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
  } catch (const CLI::CallForVersion& version) {
    console.out << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    return fail(console, ExitStatus::Usage, usageLine(app, error));
  }
  if (const auto unknown = unknownArgument(app)) return fail(console, ExitStatus::Usage, *unknown);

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
