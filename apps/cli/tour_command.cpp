// tour: the usual order of use on the simulated plant, one short line a step.
#include "command.h"
#include "failure.h"
#include "hex.h"
#include "names.h"
#include "text.h"

namespace Morvane::cli {
namespace {

class Tour {
 public:
  explicit Tour(Context& context) : context_(context) {}

  void step(const std::string& name, const std::string& result) {
    if (context_.options.output.json) {
      steps_.push_back({{"step", name}, {"result", result}});
      return;
    }
    std::string padded = name;
    padded.resize(std::max<size_t>(name.size(), 10), ' ');
    context_.console.out << padded << ' ' << result << '\n' << std::flush;
  }
  void finish() {
    if (context_.options.output.json) context_.printJson({{"steps", steps_}});
  }

 private:
  Context& context_;
  nlohmann::ordered_json steps_ = nlohmann::ordered_json::array();
};

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string elementsText(const std::vector<uint64_t>& elements) {
  std::vector<std::string> parts;
  parts.reserve(elements.size());
  for (uint64_t element : elements) parts.push_back(std::to_string(element));
  return joined(parts, " ");
}

void runTour(Context& context) {
  // The tour writes device memory: it runs on the simulated plant only.
  context.options.server.simulate = true;
  Tour tour(context);
  const auto cpus = searchCpus(context.server(), TextKind::Unicode, context.options.searchTimeout);
  std::vector<std::string> found;
  found.reserve(cpus.size());
  for (const CPUINFO& cpu : cpus)
    found.push_back(seriesName(cpu.SeriesType) + " " + utf8(cpu.CpuName()) + " at " +
                    dottedAddress(cpu.IpAddress.data(), cpu.IpAddress.size()));
  tour.step("search", std::to_string(cpus.size()) + " CPUs: " + joined(found, ", "));
  if (cpus.empty()) throw Failure(ExitStatus::Connection, "the simulated plant has no CPU");

  const CPUINFO& first = cpus.front();
  context.options.connection.host = dottedAddress(first.IpAddress.data(), first.IpAddress.size());
  auto plc = context.open();
  tour.step("open",
            utf8(first.CpuName()) + " at " + *context.options.connection.host + " over TCP/IP");
  tour.step("model", plc->model() + ", product number " + plc->cpuProductNumber());

  std::vector<std::string> units;
  for (const ProductNumInfo& unit : plc->unitProductNumbers())
    units.push_back("slot " + std::to_string(unit.SlotNum) + " " + utf8(unit.ProductNum));
  tour.step("slots", std::to_string(units.size()) + " units: " + joined(units, ", "));

  std::vector<std::string> masters;
  for (const PlcUnitInfo& unit : plc->ccLinkMasters())
    masters.push_back(unitTypeName(unit.UnitType) + " in slot " + std::to_string(unit.SlotNum));
  tour.step("masters", std::to_string(masters.size()) +
                           " units from the CC-Link master search: " + joined(masters, ", "));

  const std::vector<uint64_t> written{1, 2, 3, 4};
  plc->write("D100", written, {});
  tour.step("write", "D100.. = " + elementsText(written));
  const auto read = plc->read("D100", 4, {});
  tour.step("read back", "D100.. = " + elementsText(read) +
                             (read == written ? " (as written)" : " (NOT as written)"));

  const RandomValues random = plc->readRandom({{"M0"}, {"D100", "D103"}, {"D100"}, {}});
  tour.step("random", "M0=" + std::to_string(random.bits.at(0)) +
                          " D100=" + std::to_string(random.words.at(0)) +
                          " D103=" + std::to_string(random.words.at(1)) +
                          " D100 as double word=" + std::to_string(random.dwords.at(0)));

  const std::vector<uint8_t> loopback{0x19, 0x06, 0x00, 0x00, 0x05, 0x00, 'H', 'E', 'L', 'L', 'O'};
  const auto answer = plc->slmp(loopback, {});
  tour.step("slmp", "loopback of HELLO answered " + hexString(answer));

  const auto types = catalogue(context.server(), TextKind::Unicode);
  tour.step("catalogue", std::to_string(types.size()) + " CPU types supported");
  plc->close();
  tour.step("close", "connection closed, every object released");
  tour.finish();
}

}  // namespace

Subcommand addTour(CLI::App& app, Options& options) {
  CLI::App* command = app.add_subcommand(
      "tour", "The usual order of use in one go on the simulated plant, one line a step");
  command->footer("Example:\n  morvane tour");
  addOutputOptions(*command, options);
  addServerOption(*command, options);
  return {command, runTour};
}

}  // namespace Morvane::cli
