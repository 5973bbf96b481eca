// The options several subcommands share, and the connection they describe.
#include "command.h"

#include <algorithm>
#include <map>

#include <morvane/communication_w.h>

#include "arguments.h"
#include "failure.h"
#include "text.h"

namespace Morvane::cli {
namespace {

std::vector<uint8_t> parseHost(const std::string& host) {
  std::vector<uint8_t> address;
  size_t start = 0;
  while (address.size() < 4) {
    const size_t end = host.find('.', start);
    const std::string part = host.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
      break;
    address.push_back(static_cast<uint8_t>(std::stoi(part)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (address.size() != 4 || std::count(host.begin(), host.end(), '.') != 3)
    throw UsageError("--host takes an IPv4 address such as 192.168.3.39, not '" + host + "'");
  return address;
}

}  // namespace

const Server& Context::server() {
  if (!server_) server_ = starter_(options.server, console.err);
  return *server_;
}

std::unique_ptr<Plc> Context::open() { return Plc::open(server(), kind(), parameters()); }

ECMOPEN Context::parameters() {
  const ConnectionOptions& wanted = options.connection;
  ECMOPEN parameters;
  const bool usb = wanted.protocol == ProtocolType::USB;
  if (wanted.host) {
    parameters.lpszHostAddress = parseHost(*wanted.host);
  } else if (!usb) {
    const auto cpus = searchCpus(server(), kind(), options.searchTimeout);
    if (cpus.empty())
      throw Failure(ExitStatus::Connection,
                    "no CPU answered the Ethernet search; name one with --host ADDRESS");
    parameters = ECMOPEN(cpus.front());
  }
  if (wanted.protocol) parameters.lProtocolType = *wanted.protocol;
  if (wanted.port) parameters.lDestinationPortNumber = *wanted.port;
  if (wanted.timeout) parameters.lTimeOut = *wanted.timeout;
  if (wanted.cpuTimeout) parameters.lCpuTimeOut = *wanted.cpuTimeout;
  if (wanted.cpuType) parameters.lCpuType = *wanted.cpuType;
  if (wanted.network) parameters.lNetworkNumber = *wanted.network;
  if (wanted.station) parameters.lStationNumber = *wanted.station;
  if (wanted.ioNumber) parameters.lIONumber = *wanted.ioNumber;
  if (wanted.unitType) parameters.lUnitType = *wanted.unitType;
  if (wanted.packet) parameters.lPacketType = *wanted.packet;
  return parameters;
}

std::string Context::target() const {
  if (options.connection.host) return *options.connection.host;
  if (options.connection.protocol == ProtocolType::USB) return "the CPU on USB";
  return "the first CPU found";
}

bool Context::mayWrite(const std::string& what) {
  const bool simulated = !options.safety.dryRun && server().simulated();
  if (confirmWrite(options.safety, simulated, what, target(), console) == Go::Write) return true;
  if (!options.output.json) console.out << "would " << what << " on " << target() << '\n';
  return false;
}

void Context::printJson(const nlohmann::ordered_json& document) {
  console.out << document.dump(2) << '\n';
}

void addOutputOptions(CLI::App& command, Options& options) {
  command.add_flag("--json", options.output.json, "One JSON document on standard output");
  command.add_flag("--hex", options.output.hex, "Numbers in hexadecimal");
}

void addServerOption(CLI::App& command, Options& options) {
  command
      .add_option_function<std::string>(
          "--sim",
          [&options](const std::string& scenario) {
            options.server.simulate = true;
            if (!scenario.empty()) options.server.scenario = scenario;
          },
          "Drive the simulated plant: the built-in one, or that of a scenario file")
      ->expected(0, 1)
      ->type_name("[SCENARIO]");
  command
      .add_option("--plant", options.server.plant,
                  "Drive the plant that `morvane plant serve --name NAME` serves")
      ->envname("MORVANE_PLANT")
      ->type_name("NAME");
}

void addConnectionOptions(CLI::App& command, Options& options) {
  ConnectionOptions& c = options.connection;
  command
      .add_option_function<std::string>(
          "--host", [&c](const std::string& host) { c.host = host; },
          "IPv4 address of the CPU; without it, the first CPU an Ethernet search finds")
      ->type_name("ADDRESS");
  static const std::map<std::string, ProtocolType> protocols{
      {"tcp", ProtocolType::TCPIP}, {"udp", ProtocolType::UDPIP}, {"usb", ProtocolType::USB}};
  addChoice(command, "--protocol", protocols, c.protocol, "protocol", "Protocol (tcp, udp or usb)");
  addWhole(command, "--port", c.port, 1, kLargestPort, "Destination port, 1 to 65535 (5007)");
  addWhole(command, "--timeout", c.timeout, 0, INT32_MAX,
           "Connection time-out in milliseconds (2000)");
  addWhole(command, "--cpu-timeout", c.cpuTimeout, 0, INT32_MAX, "CPU time-out (0)");
  addWhole(command, "--cpu-type", c.cpuType, 0, INT32_MAX, "CPU type code (0)");
  addWhole(command, "--network", c.network, 0, kLargestNetwork, "Network number, 0 to 255 (0)");
  addWhole(command, "--station", c.station, 0, kLargestStation, "Station number, 0 to 255 (255)");
  addWhole(command, "--io", c.ioNumber, 0, kLargestIoNumber, "I/O number, 0 to 0xFFFF (0x3FF)");
  static const std::map<std::string, UnitType> units{
      {"qnusb", UnitType::QNUSB},     {"qnether", UnitType::QNETHER}, {"lnusb", UnitType::LNUSB},
      {"lnether", UnitType::LNETHER}, {"rether", UnitType::RETHER},   {"rusb", UnitType::RUSB}};
  addChoice(command, "--unit-type", units, c.unitType, "connection unit",
            "Connection unit (" + choiceList(units) + ")");
  static const std::map<std::string, PacketType> packets{
      {"plc1", PacketType::PLC1}, {"ascii1", PacketType::ASCII1}, {"binary1", PacketType::BINARY1}};
  addChoice(command, "--packet", packets, c.packet, "packet type",
            "Packet type: ascii1, binary1 or plc1 (plc1)");
  addServerOption(command, options);
}

void addClassOption(CLI::App& command, Options& options) {
  command.add_flag("--ansi", options.ansi, "Use the ANSI classes instead of the Unicode ones");
}

void addSafetyOptions(CLI::App& command, Options& options) {
  command.add_flag("--yes,-y", options.safety.yes,
                   "Write to a plant that is not the simulated one without asking");
  command.add_flag("--dry-run", options.safety.dryRun, "Show what would be written; write nothing");
}

nlohmann::ordered_json jsonText(const OptString& text) {
  if (!text) return nullptr;
  return utf8(*text);
}

void requirePositive(uint32_t count, const char* what) {
  if (count == 0) throw UsageError(std::string(what) + " must be at least 1");
}

}  // namespace Morvane::cli
