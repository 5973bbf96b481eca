// The catalogue of CPU types that the simulated server supports.
#include "morvane/sim/catalogue.h"

#include <array>

namespace Morvane::sim {

namespace {
// The series defaults come first in each series; the default plant's CPUs are among the entries.
constexpr std::array<CpuType, 8> catalogue{{
    {0x1001, "R16SIMCPU"},
    {0x1002, "R32SIMCPU"},
    {0x22, "Q16SIMCPU"},
    {0x23, "Q32SIMCPU"},
    {0xA1, "L16SIMCPU"},
    {0xA2, "L32SIMCPU"},
    {0xA3, "L26CPU-BT"},
    {0xA4, "L26CPU-PBT"},
}};
}  // namespace

std::span<const CpuType> cpuTypeCatalogue() { return catalogue; }

}  // namespace Morvane::sim
