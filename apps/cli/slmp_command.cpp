// slmp: a request typed in hexadecimal, sent to a unit; the answer as a hex dump.
#include "arguments.h"
#include "command.h"
#include "hex.h"

namespace Morvane::cli {
namespace {

struct SlmpArgs {
  std::string request;
  SlmpTarget target;
};

void runSlmp(Context& context, const SlmpArgs& args) {
  const std::vector<uint8_t> request = parseHexBytes(args.request);
  const std::string what = "send an SLMP request of " + std::to_string(request.size()) +
                           " bytes (" + hexString(request) + ")";
  const bool sent = context.mayWrite(what);
  std::vector<uint8_t> answer;
  if (sent) {
    auto plc = context.open();
    answer = plc->slmp(request, args.target);
    plc->close();
  }
  if (context.options.output.json) {
    context.printJson({{"network", args.target.network},
                       {"station", args.target.station},
                       {"ioNumber", args.target.ioNumber},
                       {"request", hexString(request)},
                       {"sent", sent},
                       {"answer", sent ? nlohmann::ordered_json(hexString(answer)) : nullptr},
                       {"size", answer.size()}});
  } else if (sent) {
    context.console.out << answer.size() << " bytes answered\n" << hexDump(answer);
  }
}

}  // namespace

Subcommand addSlmp(CLI::App& app, Options& options) {
  auto args = std::make_shared<SlmpArgs>();
  CLI::App* command =
      app.add_subcommand("slmp", "Send an SLMP request, given in hexadecimal, to a unit");
  command->footer(
      "Example (loopback of \"HELLO\" through the CPU):\n"
      "  morvane slmp \"1906 0000 0500 48454C4C4F\" --unit-io 0x3FF");
  addOutputOptions(*command, options);
  addConnectionOptions(*command, options);
  addSafetyOptions(*command, options);
  command->add_option("REQUEST", args->request, "The request bytes, two hex digits each")
      ->required();
  addWhole(*command, "--unit-network", args->target.network, 0, kLargestNetwork,
           "Network number of the unit, 0 to 255 (0)");
  addWhole(*command, "--unit-station", args->target.station, 0, kLargestStation,
           "Station number of the unit, 0 to 255 (255)");
  addWhole(*command, "--unit-io", args->target.ioNumber, 0, kLargestIoNumber,
           "I/O number of the unit, 0 to 0xFFFF (0x3FF: the CPU)");
  addWhole(*command, "--buffer-size", args->target.bufferSize, 1, 65536,
           "Answer buffer size in bytes, 1 to 65536 (4096)");
  return {command, [args](Context& context) { runSlmp(context, *args); }};
}

}  // namespace Morvane::cli
