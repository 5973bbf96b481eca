// The seed programs' entry: writes the target's seeds into the folder named on the command line
// (made if missing; files of other names in it are left alone, so write into an empty one).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>

#include "seeds.h"

namespace Morvane::fuzzseeds {

void Seeds::add(const std::string& name, std::vector<uint8_t> bytes) {
  if (name.empty() ||
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos) {
    throw std::invalid_argument("the seed name '" + name + "' is not a plain file name");
  }
  if (!seeds_.emplace(name, std::move(bytes)).second) {
    throw std::invalid_argument("the seed name '" + name + "' is given twice");
  }
}

void Seeds::add(const std::string& name, std::string_view text) {
  add(name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace Morvane::fuzzseeds

int main(int argc, char** argv) {
  const std::span arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() != 2) {
    std::cerr << "usage: " << arguments[0] << " FOLDER\n";
    return 2;
  }
  try {
    Morvane::fuzzseeds::Seeds seeds;
    Morvane::fuzzseeds::writeSeeds(seeds);
    const std::filesystem::path folder(arguments[1]);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds.all()) {
      std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      if (!file) throw std::runtime_error("cannot write " + (folder / name).string());
    }
  } catch (const std::exception& error) {
    std::cerr << arguments[0] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
