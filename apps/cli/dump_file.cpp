// Writing and reading the dump file.
#include "dump_file.h"

#include <nlohmann/json.hpp>

#include "failure.h"

namespace Morvane::cli {
namespace {

constexpr const char* kFormat = "morvane-dump";
constexpr int kVersion = 1;

}  // namespace

std::string DumpFile::toJson() const {
  nlohmann::ordered_json document;
  document["format"] = kFormat;
  document["version"] = kVersion;
  document["device"] = device;
  document["bitDevice"] = bitDevice;
  document["elements"] = elements;
  return document.dump(2) + "\n";
}

DumpFile DumpFile::fromJson(const std::string& text, const std::string& origin) {
  auto fail = [&](const std::string& why) { return UsageError(origin + ": " + why); };
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw fail(std::string("not a dump file (") + error.what() + ")");
  }
  if (!document.is_object() || document.value("format", "") != kFormat)
    throw fail(R"(not a dump file (no "format": "morvane-dump"))");
  if (document.value("version", 0) != kVersion)
    throw fail("dump file version " + document.value("version", nlohmann::json()).dump() +
               " is not 1");
  DumpFile dump;
  const auto device = document.find("device");
  if (device == document.end() || !device->is_string() || device->get<std::string>().empty())
    throw fail("\"device\" must be a device name");
  dump.device = device->get<std::string>();
  const auto bit = document.find("bitDevice");
  if (bit != document.end()) {
    if (!bit->is_boolean()) throw fail("\"bitDevice\" must be true or false");
    dump.bitDevice = bit->get<bool>();
  }
  const auto elements = document.find("elements");
  if (elements == document.end() || !elements->is_array() || elements->empty())
    throw fail("\"elements\" must be a list of at least one number");
  for (const auto& element : *elements) {
    if (!element.is_number_unsigned())
      throw fail("\"elements\" holds " + element.dump() + ", not a number from 0 up");
    dump.elements.push_back(element.get<uint64_t>());
  }
  return dump;
}

}  // namespace Morvane::cli
