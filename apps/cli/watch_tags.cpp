// watch over typed addresses, on the tags library's scanner.
#include "watch_tags.h"

#include <morvane/tags/scanner.h>

#include <cstdio>

#include "failure.h"
#include "output.h"
#include "typed_addresses.h"

namespace Morvane::cli {
namespace {

// "good", or "bad: WHY (0xCODE)".
std::string qualityText(const tags::Reading& reading) {
  if (reading.good()) return "good";
  std::string text = "bad: " + reading.error;
  if (reading.result != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(reading.result));
    text += std::string(" (") + code + ")";
  }
  return text;
}

class Printer {
 public:
  Printer(Context& context, const TagWatch& watch) : context_(context), watch_(watch) {
    if (watch_.format == WatchFormat::Csv) out() << "time,address,value,quality\n";
  }

  void print(const tags::Change& change, tags::ValueType type, bool array) {
    const tags::Reading& reading = change.reading;
    const std::string time = rfc3339(reading.time);
    const std::string value = reading.values.empty()
                                  ? "-"
                                  : shownValues(reading.values, type, context_.options.output.hex);
    switch (watch_.format) {
      case WatchFormat::Table:
        out() << time << "  " << change.address << "  " << value << "  " << qualityText(reading)
              << '\n';
        break;
      case WatchFormat::Csv:
        out() << time << ',' << csvField(change.address) << ',' << csvField(value) << ','
              << csvField(qualityText(reading)) << '\n';
        break;
      case WatchFormat::JsonLines: {
        nlohmann::ordered_json line{
            {"time", time},
            {"address", change.address},
            {"value", reading.values.empty() ? nlohmann::ordered_json(nullptr)
                                             : jsonValues(reading.values, array)},
            {"quality", reading.good() ? "good" : "bad"}};
        if (!reading.good()) {
          line["result"] = reading.result;
          line["error"] = reading.error;
        }
        out() << line.dump() << '\n';
        break;
      }
    }
    out() << std::flush;
  }

 private:
  std::ostream& out() { return context_.console.out; }
  Context& context_;
  const TagWatch& watch_;
};

}  // namespace

void runTagWatch(Context& context, const TagWatch& watch) {
  if (context.options.ansi)
    throw UsageError("typed addresses are watched through the Unicode classes: leave out --ansi");
  const auto addresses = parseAddresses(watch.addresses);
  // The connection is tried once first, so that a CPU that cannot be reached is exit status 3
  // as in every subcommand; after that the scanner keeps its own connection.
  const ECMOPEN parameters = context.parameters();
  Plc::open(context.server(), context.kind(), parameters)->close();

  tags::ScannerOptions options;
  options.connection = parameters;
  tags::Scanner scanner(options);
  const tags::GroupId group = scanner.addGroup(watch.interval);
  std::vector<tags::TagId> ids;
  for (const std::string& text : watch.addresses) ids.push_back(scanner.add(text, group));
  tags::SubscribeOptions on;
  on.on = watch.changesOnly ? tags::SubscribeOptions::On::Change
                            : tags::SubscribeOptions::On::EveryScan;
  scanner.subscribeGroup(group, on, {});
  Printer printer(context, watch);
  scanner.start();
  // A round is one delivery for every tag (with --changes: one scan).
  std::vector<uint64_t> delivered(ids.size(), 0);
  auto roundsDone = [&] {
    if (watch.rounds == 0) return false;
    if (watch.changesOnly) return scanner.statistics().scans >= watch.rounds;
    for (uint64_t count : delivered)
      if (count < watch.rounds) return false;
    return true;
  };
  while (!context.console.stopped() && !roundsDone()) {
    for (const tags::Change& change : scanner.takeChanges(std::chrono::milliseconds(100))) {
      for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != change.tag) continue;
        if (watch.rounds != 0 && !watch.changesOnly && delivered[i] >= watch.rounds) break;
        ++delivered[i];
        printer.print(change, addresses[i].type, addresses[i].array);
      }
    }
  }
  scanner.stop();
}

}  // namespace Morvane::cli
