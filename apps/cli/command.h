// What every subcommand shares: the options it was given, the console, the server it drives,
// and the helpers that turn options into a connection and results into output.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <morvane/records.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "confirmation.h"
#include "console.h"
#include "plc.h"
#include "server_choice.h"

namespace Morvane::cli {

struct OutputOptions {
  bool json = false;
  bool hex = false;
};

// What a user may set of the connection record; unset fields keep the record's defaults, or
// those of the CPU found when no host is given.
struct ConnectionOptions {
  std::optional<std::string> host;
  std::optional<ProtocolType> protocol;
  std::optional<int32_t> port, timeout, cpuTimeout, cpuType, network, station, ioNumber;
  std::optional<UnitType> unitType;
  std::optional<PacketType> packet;
};

struct Options {
  OutputOptions output;
  ConnectionOptions connection;
  ServerRequest server;
  WriteSafety safety;
  bool ansi = false;
  int32_t searchTimeout = 1000;
};

class Context {
 public:
  Context(Console& io, ServerStarter starter) : console(io), starter_(std::move(starter)) {}

  Console& console;
  Options options;

  // The server for this command, started at the first call.
  const Server& server();
  TextKind kind() const { return options.ansi ? TextKind::Ansi : TextKind::Unicode; }
  // Opens the CPU the connection options name; without a host (and not over USB), the first
  // CPU an Ethernet search finds.
  std::unique_ptr<Plc> open();
  // The connection record open() uses (after the search, when no host is given).
  ECMOPEN parameters();
  // Where the connection goes, for people ("192.168.3.39", "USB").
  std::string target() const;
  // Asks for consent as confirmation.h says, before anything is opened; on a dry run prints
  // "would WHAT on TARGET" (not with --json) and answers false.
  bool mayWrite(const std::string& what);

  void printJson(const nlohmann::ordered_json& document);

 private:
  ServerStarter starter_;
  std::unique_ptr<Server> server_;
};

// The ranges of the numbers that name a target: a TCP or UDP port, a network and a station
// number (one byte each), an I/O number (two bytes).
constexpr int64_t kLargestPort = 65535;
constexpr int64_t kLargestNetwork = 255;
constexpr int64_t kLargestStation = 255;
constexpr int64_t kLargestIoNumber = 0xFFFF;

// Options that several subcommands take.
void addOutputOptions(CLI::App& command, Options& options);
void addConnectionOptions(CLI::App& command, Options& options);
void addServerOption(CLI::App& command, Options& options);
void addClassOption(CLI::App& command, Options& options);
void addSafetyOptions(CLI::App& command, Options& options);

// JSON of the library's texts: an absent text is null.
nlohmann::ordered_json jsonText(const OptString& text);

// A count the user gave: at least 1.
void requirePositive(uint32_t count, const char* what);

// The subcommands, each registered on the application with the function that runs it.
using Runner = std::function<void(Context&)>;
struct Subcommand {
  CLI::App* command;
  Runner run;
};
Subcommand addSearch(CLI::App& app, Options& options);
Subcommand addInfo(CLI::App& app, Options& options);
Subcommand addSlots(CLI::App& app, Options& options);
Subcommand addCcLink(CLI::App& app, Options& options);
Subcommand addCatalogue(CLI::App& app, Options& options);
Subcommand addRead(CLI::App& app, Options& options);
Subcommand addWrite(CLI::App& app, Options& options);
Subcommand addRandom(CLI::App& app, Options& options);
Subcommand addWatch(CLI::App& app, Options& options);
Subcommand addDump(CLI::App& app, Options& options);
Subcommand addRestore(CLI::App& app, Options& options);
Subcommand addSlmp(CLI::App& app, Options& options);
Subcommand addTour(CLI::App& app, Options& options);
Subcommand addPlant(CLI::App& app, Options& options);

}  // namespace Morvane::cli
