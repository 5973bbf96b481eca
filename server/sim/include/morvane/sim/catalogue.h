// The CPU types that the simulated server supports: the catalogue of both text widths.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Morvane::sim {

struct CpuType {
  int32_t code;           // the server's numeric CPU type
  std::string_view name;  // the server's name for it (ASCII)
};

// The catalogue, index 0 first. It holds every CPU type code of the default plant and the series
// defaults (4097 for IQR, 34 for Q, 161 for L).
std::span<const CpuType> cpuTypeCatalogue();

}  // namespace Morvane::sim
