// `morvane plant`: a simulated plant that many programs share, served by morvane-agent under a
// name until stopped. The tool starts the agent for each of these and passes its status on; the
// agent holds the plant, its SLMP face and its state file (docs/cli.md).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "command_line.h"
#include "failure.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// The process's environment, which the agent inherits (unistd.h declares it for GNU only).
extern char**
    environ;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables,readability-redundant-declaration)
#endif

namespace Morvane::cli {
namespace {

struct PlantArgs {
  std::string name = "default";
  std::optional<std::string> scenario;
  std::optional<int> slmpPort;
  std::optional<std::string> slmpAddress;
  std::optional<std::string> state;
  std::optional<int> stateSeconds;
  std::string file;  // of save and load
};

#ifdef _WIN32
constexpr const char* kAgentName = "morvane-agent.exe";
#else
constexpr const char* kAgentName = "morvane-agent";
#endif

// MORVANE_AGENT when set, else morvane-agent beside this program (as the package installs
// them); never one on the search path.
std::filesystem::path agentProgram() {
  const char* given = std::getenv("MORVANE_AGENT");
  if (given != nullptr && *given != '\0') return given;
  return besideThisProgram(kAgentName);
}

// The agent with `words` after its name: its exit status. `replace` ends this program in
// favour of the agent where the system can (a served plant then gets the signals itself).
int runAgent(const std::vector<std::string>& words, bool replace) {
  const std::string program = agentProgram().string();
  if (!std::filesystem::exists(program)) {
    throw Failure(ExitStatus::Connection,
                  "no agent program " + program + " (set MORVANE_AGENT to morvane-agent)");
  }
  std::vector<std::string> all{program};
  all.insert(all.end(), words.begin(), words.end());
#ifdef _WIN32
  // Each word quoted as the agent's command line splits it back (a scenario's path may hold
  // blanks or quotes).
  (void)replace;
  const std::optional<int> status = runToEnd(agentProgram(), all);
  if (!status) throw Failure(ExitStatus::Connection, "cannot start " + program);
  return *status;
#else
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& word : all) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (replace) {
    ::execv(program.c_str(), argv.data());
    throw Failure(ExitStatus::Connection, "cannot start " + program);
  }
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw Failure(ExitStatus::Connection, "cannot start " + program);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : static_cast<int>(ExitStatus::Connection);
#endif
}

// The agent's statuses as the tool's: 0 done, 2 bad usage or a file that cannot be used, 3 not
// served or served already, 1 a request the plant refused. An agent that asked a served plant
// has said why in the tool's words already (`told`); the tool adds no line of its own then.
void passOn(int status, bool told) {
  if (status == 0) return;
  const ExitStatus exit = status == 2   ? ExitStatus::Usage
                          : status == 1 ? ExitStatus::ResultCode
                                        : ExitStatus::Connection;
  throw Failure(
      exit, told ? std::string() : "the plant agent ended with status " + std::to_string(status));
}

// One request to the served plant: the agent, as a client of the one that serves it, asks.
void ask(const PlantArgs& args, const std::vector<std::string>& request) {
  std::vector<std::string> words{"--plant", args.name};
  words.insert(words.end(), request.begin(), request.end());
  passOn(runAgent(words, false), true);
}

void addName(CLI::App& command, PlantArgs& args) {
  command.add_option("--name", args.name, "The plant's name (default: \"default\")")
      ->capture_default_str();
}

std::vector<std::string> serveWords(const PlantArgs& args) {
  std::vector<std::string> words{"--plant", args.name, "--sim",
                                 args.scenario ? *args.scenario : std::string("default")};
  if (args.slmpPort) words.insert(words.end(), {"--slmp", std::to_string(*args.slmpPort)});
  if (args.slmpAddress) words.insert(words.end(), {"--slmp-address", *args.slmpAddress});
  if (args.state) words.insert(words.end(), {"--state", *args.state});
  if (args.stateSeconds) {
    words.insert(words.end(), {"--state-seconds", std::to_string(*args.stateSeconds)});
  }
  return words;
}

}  // namespace

Subcommand addPlant(CLI::App& app, Options& /*options*/) {
  auto args = std::make_shared<PlantArgs>();
  CLI::App* command = app.add_subcommand(
      "plant", "A simulated plant that programs share: serve, stop, status, save, load");
  command->require_subcommand(1);
  command->footer(
      "Example: morvane plant serve --slmp 5010 --state plant.json &\n"
      "         morvane write D300 5 --plant default; morvane read D300 1 --plant default");

  CLI::App* serve = command->add_subcommand("serve", "Serve the plant until it is stopped");
  addName(*serve, *args);
  serve->add_option("SCENARIO", args->scenario, "A scenario file (default: the built-in plant)");
  serve->add_option("--slmp", args->slmpPort, "Answer SLMP on TCP and UDP PORT (0: a free one)")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--slmp-address", args->slmpAddress,
                    "The address SLMP listens on (default 127.0.0.1)");
  serve->add_option("--state", args->state,
                    "Load the plant from FILE when it exists; save it there every "
                    "--state-seconds and at a clean stop");
  serve->add_option("--state-seconds", args->stateSeconds, "Seconds between saves (10)")
      ->check(CLI::Range(1, 86400));

  CLI::App* stop = command->add_subcommand("stop", "Stop the plant, saving its state file");
  addName(*stop, *args);
  CLI::App* status = command->add_subcommand("status", "The plant's CPUs, clients and counts");
  addName(*status, *args);
  CLI::App* save = command->add_subcommand("save", "Save the plant (scenario and memory) to FILE");
  addName(*save, *args);
  save->add_option("FILE", args->file, "The scenario file to write")->required();
  CLI::App* load = command->add_subcommand("load", "Load the memory of the plant's CPUs from FILE");
  addName(*load, *args);
  load->add_option("FILE", args->file, "A scenario file (one that save wrote)")->required();

  auto run = [args, serve, stop, status, save, load](Context&) {
    if (serve->parsed()) passOn(runAgent(serveWords(*args), true), false);
    const auto absolute = [&] { return std::filesystem::absolute(args->file).string(); };
    if (stop->parsed()) ask(*args, {"--plant-stop"});
    if (status->parsed()) ask(*args, {"--plant-status"});
    if (save->parsed()) ask(*args, {"--plant-save", absolute()});
    if (load->parsed()) ask(*args, {"--plant-load", absolute()});
  };
  return {command, run};
}

}  // namespace Morvane::cli
