// watch: reads a block every interval and shows the values, marking what changed.
#include "arguments.h"
#include "block_options.h"
#include "command.h"
#include "failure.h"
#include "output.h"
#include "values.h"
#include "watch_tags.h"

namespace Morvane::cli {
namespace {

using Format = WatchFormat;

constexpr int64_t kLongestInterval = 86400000;  // a day, in milliseconds

struct WatchArgs {
  std::vector<std::string> texts;  // typed addresses, or DEVICE COUNT
  bool csv = false;
  BlockArgs block;
  uint32_t intervalMs = 1000;
  uint32_t rounds = 0;  // 0: until stopped
  bool changesOnly = false;
  Format format = Format::Table;
};

class Watcher {
 public:
  Watcher(Context& context, const WatchArgs& args) : context_(context), args_(args) {}

  void header(size_t values) {
    if (args_.format != Format::Csv) return;
    if (args_.changesOnly) {
      out() << "time,offset,previous,value\n";
      return;
    }
    out() << "time";
    for (size_t i = 0; i < values; ++i) out() << ",+" << offset(i);
    out() << '\n';
  }

  void round(const std::string& time, const std::vector<Value>& values) {
    std::vector<size_t> changed;
    for (size_t i = 0; i < values.size() && !previous_.empty(); ++i)
      if (values[i] != previous_[i]) changed.push_back(i);
    if (args_.changesOnly) {
      if (!previous_.empty())
        for (size_t i : changed) change(time, i, previous_[i], values[i]);
    } else {
      all(time, values, changed);
    }
    out() << std::flush;
    previous_ = values;
  }

 private:
  std::ostream& out() { return context_.console.out; }
  std::string offset(size_t index) const {
    return std::to_string(index * std::max<uint32_t>(elementsPerValue(args_.block.type), 1));
  }
  std::string shown(const Value& value) const {
    return formatValue(value, args_.block.type, context_.options.output.hex);
  }

  void all(const std::string& time, const std::vector<Value>& values,
           const std::vector<size_t>& changed) {
    auto isChanged = [&](size_t i) {
      return std::find(changed.begin(), changed.end(), i) != changed.end();
    };
    switch (args_.format) {
      case Format::Table: {
        std::string line = time;
        for (size_t i = 0; i < values.size(); ++i) {
          std::string cell = shown(values[i]) + (isChanged(i) ? "*" : "");
          cell.resize(std::max<size_t>(cell.size(), 8), ' ');
          line += "  " + cell;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out() << line << '\n';
        break;
      }
      case Format::Csv:
        out() << time;
        for (const Value& value : values) out() << ',' << csvField(shown(value));
        out() << '\n';
        break;
      case Format::JsonLines: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Value& value : values)
          list.push_back(
              std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value));
        nlohmann::ordered_json line{
            {"time", time}, {"device", args_.block.device}, {"values", list}, {"changed", changed}};
        out() << line.dump() << '\n';
        break;
      }
    }
  }

  void change(const std::string& time, size_t index, const Value& before, const Value& now) {
    switch (args_.format) {
      case Format::Table:
        out() << time << "  " << args_.block.device << "+" << offset(index) << "  " << shown(before)
              << " -> " << shown(now) << '\n';
        break;
      case Format::Csv:
        out() << time << ",+" << offset(index) << ',' << csvField(shown(before)) << ','
              << csvField(shown(now)) << '\n';
        break;
      case Format::JsonLines: {
        auto json = [](const Value& v) {
          return std::visit([](const auto& x) { return nlohmann::ordered_json(x); }, v);
        };
        nlohmann::ordered_json line{{"time", time},
                                    {"device", args_.block.device},
                                    {"offset", std::stoul(offset(index))},
                                    {"previous", json(before)},
                                    {"value", json(now)}};
        out() << line.dump() << '\n';
        break;
      }
    }
  }

  Context& context_;
  const WatchArgs& args_;
  std::vector<Value> previous_;
};

void runWatch(Context& context, WatchArgs args) {
  if (context.options.output.json) args.format = Format::JsonLines;
  if (args.csv) args.format = Format::Csv;
  if (args.texts.size() != 2 || !parseWhole(args.texts[1])) {
    if (args.block.type != ValueType::Raw || args.block.bitDevice)
      throw UsageError("--type and --bit go with DEVICE COUNT; a typed address has its own type");
    runTagWatch(context, {args.texts, std::chrono::milliseconds(args.intervalMs), args.rounds,
                          args.changesOnly, args.format});
    return;
  }
  args.block.device = args.texts[0];
  const std::string problem = wholeProblem(args.texts[1], 0, UINT32_MAX);
  if (!problem.empty()) throw UsageError("COUNT: " + problem);
  args.block.count = static_cast<uint32_t>(*parseWhole(args.texts[1]));
  const BlockForm form = args.block.form(context.options);
  args.block.checkCount();
  auto plc = context.open();
  Watcher watcher(context, args);
  for (uint32_t round = 0; args.rounds == 0 || round < args.rounds; ++round) {
    if (round > 0) context.console.wait(std::chrono::milliseconds(args.intervalMs));
    if (context.console.stopped()) break;
    const auto elements = plc->read(args.block.device, args.block.count, form);
    const auto values = valuesFromElements(args.block.type, elements);
    if (round == 0) watcher.header(values.size());
    watcher.round(rfc3339(context.console.now()), values);
  }
  plc->close();
}

}  // namespace

Subcommand addWatch(CLI::App& app, Options& options) {
  auto args = std::make_shared<WatchArgs>();
  CLI::App* command = app.add_subcommand(
      "watch", "Read typed addresses, or COUNT elements from DEVICE, every interval");
  command->footer(
      "Example:\n  morvane watch D100:f32 M0 ZR0:u32[8] --interval 100ms --changes\n"
      "  morvane watch D100 4 --interval 500 --rounds 10 --changes --format csv");
  addOutputOptions(*command, options);
  addConnectionOptions(*command, options);
  command
      ->add_option("ADDRESS", args->texts,
                   "Typed addresses (D100:f32, M0, ZR0:u32[8]), watched on the scanner with "
                   "their quality; or DEVICE COUNT")
      ->required()
      ->expected(1, -1);
  args->block.addForm(*command, options, true);
  command->add_flag("--csv", args->csv, "Comma-separated values with a header line (--format csv)");
  command
      ->add_option_function<std::string>(
          "--interval",
          [args](const std::string& text) {
            args->intervalMs = static_cast<uint32_t>(parseDuration(text)->count());
          },
          "Time between rounds: milliseconds, or with ms or s (100ms, 2s); 1 ms to 24 h (1000)")
      ->check(CLI::Validator(
          [](std::string& text) {
            const auto duration = parseDuration(text);
            if (!duration) return "'" + text + "' is not a duration (100, 100ms or 2s)";
            if (duration->count() < 1 || duration->count() > kLongestInterval)
              return "'" + text + "' is out of range (1 ms to 24 h)";
            return std::string();
          },
          "", "duration"))
      ->type_name("TIME");
  addWhole(*command, "--rounds", args->rounds, 0, UINT32_MAX,
           "Stop after this many rounds (0: until stopped; 0)");
  command->add_flag("--changes", args->changesOnly, "Print only what changed");
  static const std::map<std::string, Format> formats{
      {"table", Format::Table}, {"jsonl", Format::JsonLines}, {"csv", Format::Csv}};
  addChoice(*command, "--format", formats, args->format, "format",
            "table, jsonl (JSON lines; also --json) or csv (table)");
  return {command, [args](Context& context) { runWatch(context, *args); }};
}

}  // namespace Morvane::cli
