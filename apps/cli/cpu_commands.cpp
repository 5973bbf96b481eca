// search, info, slots, cclink and catalogue: what the plant and its CPUs say about themselves.
#include <atomic>
#include <thread>

#include "arguments.h"
#include "command.h"
#include "names.h"
#include "table.h"
#include "text.h"

namespace Morvane::cli {
namespace {

// Dots on a terminal's error stream while a search waits; nothing elsewhere.
class Progress {
 public:
  Progress(Console& console, const std::string& what) : console_(console) {
    if (!console_.errIsTerminal) return;
    console_.err << what << std::flush;
    thread_ = std::thread([this] {
      while (!done_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!done_) console_.err << '.' << std::flush;
      }
    });
  }
  ~Progress() {
    if (!thread_.joinable()) return;
    done_ = true;
    thread_.join();
    console_.err << '\n';
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  Console& console_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::string optText(const OptString& text) { return text ? utf8(*text) : "-"; }

nlohmann::ordered_json cpuJson(const CPUINFO& cpu) {
  return {{"series", seriesName(cpu.SeriesType)},
          {"model", utf8(cpu.CpuName())},
          {"address", dottedAddress(cpu.IpAddress.data(), cpu.IpAddress.size())},
          {"subnetMask", dottedAddress(cpu.SubNetMask.data(), cpu.SubNetMask.size())},
          {"macAddress", macAddress(cpu.MacAddress)},
          {"productNumber", utf8(cpu.ProductNum)},
          {"label", jsonText(cpu.Label)},
          {"comment", jsonText(cpu.Comment)},
          {"cpuType", cpu.CpuType},
          {"connect", connectName(cpu.ConnectType)}};
}

nlohmann::ordered_json unitJson(const ProductNumInfo& unit) {
  return {
      {"slot", unit.SlotNum}, {"ioNumber", unit.IoNum}, {"productNumber", utf8(unit.ProductNum)}};
}

void printUnits(Context& context, const std::vector<ProductNumInfo>& units) {
  Table table({{"slot", Table::Align::Right}, {"I/O", Table::Align::Right}, {"product number"}});
  for (const ProductNumInfo& unit : units)
    table.add({std::to_string(unit.SlotNum), number(unit.IoNum, context.options.output.hex),
               utf8(unit.ProductNum)});
  context.console.out << table.render();
}

void runSearch(Context& context) {
  std::vector<CPUINFO> cpus;
  {
    Progress progress(context.console, "searching the Ethernet for CPUs");
    cpus = searchCpus(context.server(), context.kind(), context.options.searchTimeout);
  }
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CPUINFO& cpu : cpus) list.push_back(cpuJson(cpu));
    context.printJson({{"cpus", list}});
    return;
  }
  Table table({{"series"}, {"model"}, {"address"}, {"label"}, {"comment"}});
  for (const CPUINFO& cpu : cpus)
    table.add({seriesName(cpu.SeriesType), utf8(cpu.CpuName()),
               dottedAddress(cpu.IpAddress.data(), cpu.IpAddress.size()), optText(cpu.Label),
               optText(cpu.Comment)});
  context.console.out << table.render() << cpus.size() << (cpus.size() == 1 ? " CPU" : " CPUs")
                      << " found\n";
}

void runInfo(Context& context) {
  auto plc = context.open();
  const std::string model = plc->model();
  const std::string product = plc->cpuProductNumber();
  const auto units = plc->unitProductNumbers();
  plc->close();
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ProductNumInfo& unit : units) list.push_back(unitJson(unit));
    context.printJson({{"model", model}, {"productNumber", product}, {"units", list}});
    return;
  }
  context.console.out << "model           " << model << "\nproduct number  " << product
                      << "\n\nunits\n";
  printUnits(context, units);
}

void runSlots(Context& context) {
  auto plc = context.open();
  const std::string product = plc->cpuProductNumber();
  const auto units = plc->unitProductNumbers();
  plc->close();
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ProductNumInfo& unit : units) list.push_back(unitJson(unit));
    context.printJson(
        {{"cpu", {{"ioNumber", 0x3E0}, {"productNumber", product}}}, {"slots", list}});
    return;
  }
  Table table({{"slot", Table::Align::Right}, {"I/O", Table::Align::Right}, {"product number"}});
  table.add({"CPU", number(0x3E0, context.options.output.hex), product});
  for (const ProductNumInfo& unit : units)
    table.add({std::to_string(unit.SlotNum), number(unit.IoNum, context.options.output.hex),
               utf8(unit.ProductNum)});
  context.console.out << table.render();
}

void runCcLink(Context& context) {
  auto plc = context.open();
  const auto masters = plc->ccLinkMasters();
  plc->close();
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PlcUnitInfo& unit : masters)
      list.push_back({{"model", unitTypeName(unit.UnitType)},
                      {"slot", unit.SlotNum},
                      {"ioNumber", unit.XyTop},
                      {"productNumber", utf8(unit.ProductNum)},
                      {"serialNumber", utf8(unit.SerialNum)},
                      {"iqr", unit.IsIQR},
                      {"ieField", unit.IsEtherAndIEField},
                      {"connectedDevices", unit.TotalNumbOfConnectedDevices}});
    context.printJson({{"masters", list}});
    return;
  }
  Table table({{"slot", Table::Align::Right},
               {"I/O", Table::Align::Right},
               {"model"},
               {"IE Field"},
               {"product number"},
               {"serial number"}});
  for (const PlcUnitInfo& unit : masters)
    table.add({std::to_string(unit.SlotNum), number(unit.XyTop, context.options.output.hex),
               unitTypeName(unit.UnitType), unit.IsEtherAndIEField ? "yes" : "no",
               utf8(unit.ProductNum), utf8(unit.SerialNum)});
  context.console.out << table.render();
}

void runCatalogue(Context& context) {
  const auto entries = catalogue(context.server(), context.kind());
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CatalogueEntry& entry : entries)
      list.push_back({{"cpuType", entry.cpuType}, {"name", jsonText(entry.name)}});
    context.printJson({{"cpuTypes", list}});
    return;
  }
  Table table({{"CPU type", Table::Align::Right}, {"name"}});
  for (const CatalogueEntry& entry : entries)
    table.add({number(entry.cpuType, context.options.output.hex), optText(entry.name)});
  context.console.out << table.render();
}

CLI::App* connected(CLI::App& app, Options& options, const char* name, const char* what,
                    const char* example) {
  CLI::App* command = app.add_subcommand(name, what);
  command->footer(std::string("Example:\n  ") + example);
  addOutputOptions(*command, options);
  addConnectionOptions(*command, options);
  addClassOption(*command, options);
  return command;
}

}  // namespace

Subcommand addSearch(CLI::App& app, Options& options) {
  CLI::App* command = app.add_subcommand("search", "Find the CPUs on the local Ethernet");
  command->footer("Example:\n  morvane search --search-timeout 3000");
  addOutputOptions(*command, options);
  addServerOption(*command, options);
  addClassOption(*command, options);
  addWhole(*command, "--search-timeout", options.searchTimeout, 0, 600000,
           "How long to wait, milliseconds, 0 to 600000 (1000)");
  return {command, runSearch};
}

Subcommand addInfo(CLI::App& app, Options& options) {
  return {connected(app, options, "info",
                    "The CPU's model and the product numbers of the CPU and its units",
                    "morvane info --host 192.168.3.39"),
          runInfo};
}

Subcommand addSlots(CLI::App& app, Options& options) {
  return {connected(app, options, "slots",
                    "The slot table: each unit's slot, start I/O number and "
                    "product number",
                    "morvane slots --hex"),
          runSlots};
}

Subcommand addCcLink(CLI::App& app, Options& options) {
  return {connected(app, options, "cclink", "The CC-Link and CC-Link IE Field masters on the base",
                    "morvane cclink --json"),
          runCcLink};
}

Subcommand addCatalogue(CLI::App& app, Options& options) {
  CLI::App* command = app.add_subcommand("catalogue", "The CPU types the server supports");
  command->footer("Example:\n  morvane catalogue --ansi");
  addOutputOptions(*command, options);
  addServerOption(*command, options);
  addClassOption(*command, options);
  return {command, runCatalogue};
}

}  // namespace Morvane::cli
