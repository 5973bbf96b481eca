// The CPU search: find the CPUs that answer on the local Ethernet, list them, and open a
// connection to the first one from what the search found.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>
#include <string>

using namespace Morvane;

// Model names, labels and comments here are ASCII.
static std::string text(const OptString& value) {
  return value ? std::string(value->begin(), value->end()) : std::string("(none)");
}

int main() {
  ComApartment com;
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;

  int32_t found = 0;
  int32_t result = comm->SearchCpuListOnEther(1000, found);  // the server writes `found`
  if (result != 0) return 1;
  std::vector<CPUINFO> cpus;
  result = comm->GetCpuListOnEther(found, cpus);
  if (result != 0) return 1;

  std::printf("%d CPUs found\n", found);
  for (const CPUINFO& cpu : cpus) {
    std::printf("%u.%u.%u.%u  %s  label %s  comment %s\n", cpu.IpAddress[0], cpu.IpAddress[1],
                cpu.IpAddress[2], cpu.IpAddress[3], text(cpu.CpuName()).c_str(),
                text(cpu.Label).c_str(), text(cpu.Comment).c_str());
  }
  if (cpus.empty()) return 0;

  // Connection parameters from the found CPU: series, unit type and address come with it.
  const ECMOPEN parameters(cpus.front());
  result = comm->Open(parameters);
  std::printf("Open %s: 0x%08X\n", text(cpus.front().CpuName()).c_str(),
              static_cast<unsigned>(result));
  if (result == 0) comm->Close();
  return result == 0 ? 0 : 1;
}
