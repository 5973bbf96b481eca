// The library's operations as the subcommands use them: one CPU behind an open connection, the
// Ethernet search and the catalogue, in the ANSI or the Unicode classes. A code other than 0
// throws Failure with the result-code line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <morvane/records.h>

#include "server_choice.h"

namespace Morvane::cli {

// The ANSI classes (no suffix) or the Unicode classes (suffix W), where both exist.
enum class TextKind { Unicode, Ansi };

// How a block is read or written: the bit-device form (Unicode class only) and the width of
// the caller's elements (32 or 64 bits; 32 only with the ANSI class).
struct BlockForm {
  bool bitDevice = false;
  uint32_t width = 64;
};

// Throws Failure(ResultCode) with the line for operation and code when code is not 0. A factory
// that makes no object is no server to talk to: Failure(Connection), for every class.
void check(const Server& server, const std::string& operation, int32_t code);

// The device names of one random read, per kind, and what it read.
struct RandomLists {
  std::vector<std::string> bits, words, dwords, qwords;
};
struct RandomValues {
  std::vector<uint16_t> bits, words;
  std::vector<uint32_t> dwords;
  std::vector<uint64_t> qwords;
};

// The unit an SLMP request goes to, and the answer buffer's size the server is told.
struct SlmpTarget {
  int32_t network = 0;
  int32_t station = 0xFF;
  int32_t ioNumber = 0x3FF;
  int32_t bufferSize = 4096;
};

class Plc {
 public:
  // Creates the communication object and opens it with parameters: a code other than 0 from
  // either is a Failure with exit status 3 (with a hint of --sim when no object was made).
  static std::unique_ptr<Plc> open(const Server& server, TextKind kind, const ECMOPEN& parameters);
  virtual ~Plc() = default;

  virtual std::string model() = 0;
  virtual std::string cpuProductNumber() = 0;
  virtual std::vector<ProductNumInfo> unitProductNumbers() = 0;
  virtual std::vector<PlcUnitInfo> ccLinkMasters() = 0;
  virtual std::vector<uint64_t> read(const std::string& device, uint32_t count,
                                     const BlockForm& form) = 0;
  virtual void write(const std::string& device, const std::vector<uint64_t>& elements,
                     const BlockForm& form) = 0;
  // The classes that exist only in the Unicode kind; a UsageError on an ANSI connection.
  virtual RandomValues readRandom(const RandomLists& lists) = 0;
  virtual std::vector<uint8_t> slmp(const std::vector<uint8_t>& request,
                                    const SlmpTarget& target) = 0;
  // Closes the connection now (otherwise when the object ends, with the code unchecked).
  virtual void close() = 0;
};

// The Ethernet search: the CPUs that answered within timeout (milliseconds).
std::vector<CPUINFO> searchCpus(const Server& server, TextKind kind, int32_t timeout);

struct CatalogueEntry {
  int32_t cpuType = 0;
  OptString name;
};
std::vector<CatalogueEntry> catalogue(const Server& server, TextKind kind);

}  // namespace Morvane::cli
