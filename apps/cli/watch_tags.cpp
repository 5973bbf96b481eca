// watch over typed addresses, on the tags library's scanner.
#include "watch_tags.h"

#include <morvane/tags/scanner.h>

#include <algorithm>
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

// When watch has printed what was asked: a round is one delivery for every tag (with --changes,
// one scan); 0 rounds is until stopped.
class Rounds {
 public:
  Rounds(const TagWatch& watch, size_t tags) : watch_(watch), delivered_(tags, 0) {}

  // Whether a delivery of `tag` is printed; it is counted when it is.
  bool take(size_t tag) {
    if (watch_.rounds != 0 && !watch_.changesOnly && delivered_[tag] >= watch_.rounds) return false;
    ++delivered_[tag];
    return true;
  }
  bool done(const tags::Scanner& scanner) const {
    if (watch_.rounds == 0) return false;
    if (watch_.changesOnly) return scanner.statistics().scans >= watch_.rounds;
    return std::ranges::all_of(delivered_,
                               [this](uint64_t count) { return count >= watch_.rounds; });
  }

 private:
  const TagWatch& watch_;
  std::vector<uint64_t> delivered_;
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
  Rounds rounds(watch, ids.size());
  // With --changes the last scan's changes may still be queued when its count is reached.
  for (bool last = false; !last && !context.console.stopped();) {
    last = rounds.done(scanner);
    const auto wait = std::chrono::milliseconds(last ? 0 : 100);
    for (const tags::Change& change : scanner.takeChanges(wait)) {
      const auto at = std::find(ids.begin(), ids.end(), change.tag);
      if (at == ids.end()) continue;
      const auto tag = static_cast<size_t>(at - ids.begin());
      if (!rounds.take(tag)) continue;
      printer.print(change, addresses[tag].type, addresses[tag].array);
    }
  }
  scanner.stop();
}

}  // namespace Morvane::cli
