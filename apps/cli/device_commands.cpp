// read, write, random, dump and restore: device memory in blocks and scattered devices.
#include <fstream>
#include <sstream>

#include "arguments.h"
#include "block_options.h"
#include "command.h"
#include "dump_file.h"
#include "failure.h"
#include "names.h"
#include "output.h"
#include "table.h"
#include "typed_addresses.h"
#include "values.h"

namespace Morvane::cli {
namespace {

nlohmann::ordered_json valueJson(const Value& value) {
  return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

void runRead(Context& context, const BlockArgs& args) {
  const BlockForm form = args.form(context.options);
  args.checkCount();
  auto plc = context.open();
  const auto elements = plc->read(args.device, args.count, form);
  plc->close();
  const auto values = valuesFromElements(args.type, elements);
  const bool hex = context.options.output.hex;
  if (context.options.output.json) {
    nlohmann::ordered_json shown = nlohmann::ordered_json::array();
    for (const Value& value : values) shown.push_back(valueJson(value));
    context.printJson({{"device", args.device},
                       {"count", args.count},
                       {"bitDevice", form.bitDevice},
                       {"type", typeName(args.type)},
                       {"elements", elements},
                       {"values", shown}});
    return;
  }
  Table table({{"offset", Table::Align::Right}, {args.device, Table::Align::Right}});
  const uint32_t step = std::max<uint32_t>(elementsPerValue(args.type), 1);
  for (size_t i = 0; i < values.size(); ++i)
    table.add({"+" + std::to_string(i * step), formatValue(values[i], args.type, hex)});
  context.console.out << table.render();
}

struct ReadArgs {
  std::vector<std::string> texts;  // typed addresses, or DEVICE COUNT
  BlockArgs block;
  bool csv = false;

  // DEVICE COUNT: two arguments, the second a number.
  bool deviceAndCount() const { return texts.size() == 2 && parseWhole(texts[1]).has_value(); }
};

void runTypedRead(Context& context, const ReadArgs& args) {
  if (args.block.type != ValueType::Raw || args.block.bitDevice)
    throw UsageError("--type and --bit go with DEVICE COUNT; a typed address has its own type");
  const auto addresses = parseAddresses(args.texts);
  auto plc = context.open();
  std::vector<std::vector<Value>> values;
  values.reserve(addresses.size());
  for (const tags::Address& address : addresses) values.push_back(readAddress(*plc, address));
  plc->close();
  const bool hex = context.options.output.hex;
  if (context.options.output.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < addresses.size(); ++i)
      list.push_back({{"address", addresses[i].text()},
                      {"type", typeName(addresses[i].type)},
                      {"value", jsonValues(values[i], addresses[i].array)}});
    context.printJson({{"values", list}});
    return;
  }
  if (args.csv) {
    context.console.out << "address,value\n";
    for (size_t i = 0; i < addresses.size(); ++i)
      context.console.out << addresses[i].text() << ','
                          << csvField(shownValues(values[i], addresses[i].type, hex)) << '\n';
    return;
  }
  Table table({{"address"}, {"value", Table::Align::Right}});
  for (size_t i = 0; i < addresses.size(); ++i)
    table.add({addresses[i].text(), shownValues(values[i], addresses[i].type, hex)});
  context.console.out << table.render();
}

void runRead(Context& context, const ReadArgs& args) {
  if (!args.deviceAndCount()) {
    runTypedRead(context, args);
    return;
  }
  BlockArgs block = args.block;
  block.device = args.texts[0];
  const std::string problem = wholeProblem(args.texts[1], 0, UINT32_MAX);
  if (!problem.empty()) throw UsageError("COUNT: " + problem);
  block.count = static_cast<uint32_t>(*parseWhole(args.texts[1]));
  runRead(context, block);
}

// WRITE ADDRESS VALUE...: an address with a type (':') or the bit of a word ('.').
bool typedAddress(const std::string& text) { return text.find_first_of(":.") != std::string::npos; }

// One address of a typed write with the values that follow it.
struct TypedWrite {
  tags::Address address;
  std::vector<std::string> values;
};

// True for a word that reads as a typed address; such a word after the values of one address
// starts the next (a value such as 1.5 or a text word is no address).
bool startsNextAddress(const std::string& word) {
  if (!typedAddress(word)) return false;
  try {
    static_cast<void>(tags::parseAddress(word));
    return true;
  } catch (const tags::AddressError&) {
    return false;
  }
}

// WRITE ADDRESS VALUE... [ADDRESS VALUE...]: the first address, then each word that reads as a
// typed address begins the next.
std::vector<TypedWrite> typedWrites(const std::string& first,
                                    const std::vector<std::string>& words) {
  std::vector<TypedWrite> writes{{parseAddresses({first}).front(), {}}};
  for (const std::string& word : words) {
    if (startsNextAddress(word) && !writes.back().values.empty())
      writes.push_back({parseAddresses({word}).front(), {}});
    else
      writes.back().values.push_back(word);
  }
  return writes;
}

void runTypedWrite(Context& context, const BlockArgs& args, const std::vector<std::string>& typed) {
  if (args.type != ValueType::Raw || args.bitDevice)
    throw UsageError("--type and --bit go with DEVICE VALUE...; a typed address has its own type");
  const std::vector<TypedWrite> writes = typedWrites(args.device, typed);
  // Every address's values are encoded before the consent and the first write: a bad value
  // anywhere writes nothing.
  std::vector<std::vector<uint64_t>> elements;
  std::string what = "write";
  for (const TypedWrite& write : writes) {
    elements.push_back(
        elementsToWrite(write.address, write.values, BlockArgs::maxRaw(context.options)));
    what += (elements.size() == 1 ? " " : ", ") + write.address.text();
  }
  const bool written = context.mayWrite(what);
  if (written) {
    auto plc = context.open();
    for (size_t i = 0; i < writes.size(); ++i) writeAddress(*plc, writes[i].address, elements[i]);
    plc->close();
  }
  if (context.options.output.json) {
    if (writes.size() == 1) {
      context.printJson(
          {{"address", writes[0].address.text()}, {"elements", elements[0]}, {"written", written}});
      return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < writes.size(); ++i)
      list.push_back({{"address", writes[i].address.text()}, {"elements", elements[i]}});
    context.printJson({{"writes", list}, {"written", written}});
    return;
  }
  if (!written) return;
  for (const TypedWrite& write : writes)
    context.console.out << "wrote " << write.address.text() << '\n';
}

void runWrite(Context& context, const BlockArgs& args, const std::vector<std::string>& typed) {
  if (typedAddress(args.device)) {
    runTypedWrite(context, args, typed);
    return;
  }
  const BlockForm form = args.form(context.options);
  const auto elements = elementsFromValues(args.type, typed, BlockArgs::maxRaw(context.options));
  if (elements.empty()) throw UsageError("nothing to write: the text is empty");
  const std::string what = "write " + std::to_string(elements.size()) + " element" +
                           (elements.size() == 1 ? "" : "s") + " to " + args.device;
  const bool written = context.mayWrite(what);
  if (written) {
    auto plc = context.open();
    plc->write(args.device, elements, form);
    plc->close();
  }
  if (context.options.output.json) {
    context.printJson({{"device", args.device},
                       {"bitDevice", form.bitDevice},
                       {"elements", elements},
                       {"written", written}});
  } else if (written) {
    context.console.out << "wrote " << elements.size() << " element"
                        << (elements.size() == 1 ? "" : "s") << " to " << args.device << '\n';
  }
}

struct RandomArgs {
  RandomLists lists;
};

void runRandom(Context& context, const RandomArgs& args) {
  const RandomLists& lists = args.lists;
  if (lists.bits.empty() && lists.words.empty() && lists.dwords.empty() && lists.qwords.empty())
    throw UsageError("name at least one device: --bit, --word, --dword or --qword");
  auto plc = context.open();
  const RandomValues values = plc->readRandom(lists);
  plc->close();
  struct Row {
    const char* kind;
    std::string device;
    uint64_t value;
    int width;
  };
  std::vector<Row> rows;
  auto collect = [&rows](const char* kind, const std::vector<std::string>& names, const auto& read,
                         int width) {
    for (size_t i = 0; i < names.size() && i < read.size(); ++i)
      rows.push_back({kind, names[i], static_cast<uint64_t>(read[i]), width});
  };
  collect("bit", lists.bits, values.bits, 1);
  collect("word", lists.words, values.words, 4);
  collect("dword", lists.dwords, values.dwords, 8);
  collect("qword", lists.qwords, values.qwords, 16);
  if (context.options.output.json) {
    nlohmann::ordered_json document{{"bit", nlohmann::ordered_json::array()},
                                    {"word", nlohmann::ordered_json::array()},
                                    {"dword", nlohmann::ordered_json::array()},
                                    {"qword", nlohmann::ordered_json::array()}};
    for (const Row& row : rows)
      document[row.kind].push_back({{"device", row.device}, {"value", row.value}});
    context.printJson(document);
    return;
  }
  Table table({{"kind"}, {"device"}, {"value", Table::Align::Right}});
  for (const Row& row : rows)
    table.add({row.kind, row.device,
               context.options.output.hex ? number(static_cast<int64_t>(row.value), true)
                                          : std::to_string(row.value)});
  context.console.out << table.render();
}

void runDump(Context& context, const BlockArgs& args, const std::string& file) {
  const BlockForm form = args.form(context.options);
  args.checkCount();
  // What restore could not read back is not saved.
  if (args.count > DumpFile::kMaxElements)
    throw UsageError("COUNT " + std::to_string(args.count) + " is more than a dump file holds (" +
                     std::to_string(DumpFile::kMaxElements) + " elements)");
  auto plc = context.open();
  DumpFile dump{args.device, form.bitDevice, plc->read(args.device, args.count, form)};
  plc->close();
  if (file.empty() || file == "-") {
    context.console.out << dump.toJson();
    return;
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << dump.toJson();
  stream.close();
  if (!stream) throw UsageError("cannot write the dump file " + file);
  if (context.options.output.json)
    context.printJson({{"device", args.device}, {"count", args.count}, {"file", file}});
  else
    context.console.out << "saved " << args.count << " elements from " << args.device << " to "
                        << file << '\n';
}

DumpFile readDump(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw UsageError("cannot read the dump file " + file);
  return DumpFile::read(*stream.rdbuf(), file);
}

void runRestore(Context& context, const std::string& file, uint32_t width) {
  const DumpFile dump = readDump(file);
  BlockArgs args;
  args.device = dump.device;
  args.bitDevice = dump.bitDevice;
  args.width = width;
  const BlockForm form = args.form(context.options);
  const std::string what = "write " + std::to_string(dump.elements.size()) + " elements to " +
                           dump.device + " from " + file;
  const bool written = context.mayWrite(what);
  if (written) {
    auto plc = context.open();
    plc->write(dump.device, dump.elements, form);
    plc->close();
  }
  if (context.options.output.json)
    context.printJson({{"device", dump.device},
                       {"count", dump.elements.size()},
                       {"file", file},
                       {"written", written}});
  else if (written)
    context.console.out << "restored " << dump.elements.size() << " elements to " << dump.device
                        << " from " << file << '\n';
}

CLI::App* deviceCommand(CLI::App& app, Options& options, const char* name, const char* what,
                        const char* example) {
  CLI::App* command = app.add_subcommand(name, what);
  command->footer(std::string("Example:\n  ") + example);
  addOutputOptions(*command, options);
  addConnectionOptions(*command, options);
  return command;
}

}  // namespace

Subcommand addRead(CLI::App& app, Options& options) {
  auto args = std::make_shared<ReadArgs>();
  CLI::App* command = deviceCommand(
      app, options, "read", "Read typed addresses, or COUNT elements starting at DEVICE",
      "morvane read D100:f32 M0 ZR0:u32[8] D100.F D0:text[8]\n  morvane read D100 4 --type s16");
  command
      ->add_option("ADDRESS", args->texts,
                   "Typed addresses (D100:f32, M0, ZR0:u32[8], D100.F, D0:text[8]), or DEVICE "
                   "COUNT")
      ->required()
      ->expected(1, -1);
  args->block.addForm(*command, options, true);
  command->add_flag("--csv", args->csv, "Comma-separated values with a header line");
  return {command, [args](Context& context) { runRead(context, *args); }};
}

Subcommand addWrite(CLI::App& app, Options& options) {
  auto args = std::make_shared<BlockArgs>();
  auto typed = std::make_shared<std::vector<std::string>>();
  CLI::App* command = deviceCommand(
      app, options, "write", "Write values to a typed address, or starting at DEVICE",
      "morvane write D100:f32 1.5\n  morvane write ZR0:u32[2] 1 2 M0 1\n  morvane write "
      "D100 1 2 -3 --type s16 --host 192.168.3.39 --yes");
  command
      ->add_option("ADDRESS", args->device,
                   "A typed address (D100:f32, M0, D100.F, D0:text[8]), each followed by its "
                   "values, or the first device "
                   "(D100) of values of --type")
      ->required();
  command->add_option("VALUE", *typed, "Values of the type; a text may take several words")
      ->required()
      ->expected(1, -1);
  args->addForm(*command, options, true);
  addSafetyOptions(*command, options);
  return {command, [args, typed](Context& context) { runWrite(context, *args, *typed); }};
}

Subcommand addRandom(CLI::App& app, Options& options) {
  auto args = std::make_shared<RandomArgs>();
  CLI::App* command =
      deviceCommand(app, options, "random", "Read scattered devices in one request, per kind",
                    "morvane random --bit M0,X10 --word D100,SD0 --dword D200");
  command->add_option("--bit", args->lists.bits, "Bit devices, one point each")->delimiter(',');
  command->add_option("--word", args->lists.words, "Word devices")->delimiter(',');
  command->add_option("--dword", args->lists.dwords, "Double words (two words each)")
      ->delimiter(',');
  command->add_option("--qword", args->lists.qwords, "Quad words (four words each)")
      ->delimiter(',');
  return {command, [args](Context& context) { runRandom(context, *args); }};
}

Subcommand addDump(CLI::App& app, Options& options) {
  auto args = std::make_shared<BlockArgs>();
  auto file = std::make_shared<std::string>();
  CLI::App* command =
      deviceCommand(app, options, "dump", "Save COUNT elements from DEVICE to a file (JSON)",
                    "morvane dump D0 100 --output recipe.json");
  args->addDeviceAndCount(*command);
  args->addForm(*command, options, false);
  command->add_option("--output,-o", *file, "The file; standard output without it")
      ->type_name("FILE");
  return {command, [args, file](Context& context) { runDump(context, *args, *file); }};
}

Subcommand addRestore(CLI::App& app, Options& options) {
  auto file = std::make_shared<std::string>();
  auto width = std::make_shared<uint32_t>(64);
  CLI::App* command =
      deviceCommand(app, options, "restore", "Write a file that dump saved back to its device",
                    "morvane restore recipe.json --host 192.168.3.39 --yes");
  command->add_option("FILE", *file, "A file that dump wrote")->required();
  addClassOption(*command, options);
  addWidth(*command, *width);
  addSafetyOptions(*command, options);
  return {command, [file, width](Context& context) { runRestore(context, *file, *width); }};
}

}  // namespace Morvane::cli
