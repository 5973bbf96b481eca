// A program of its own that uses the simulator's DLL through the registry, as any application
// would: it prints the number of CPUs that the search finds and the model name of the first, or
// the factory's result when no object can be made. Run by the DLL's tests.
#include <cstdio>
#include <memory>
#include <vector>

#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

int main() {
  const Morvane::ComApartment apartment;
  std::unique_ptr<Morvane::MRVCommunicationW> communication;
  const int32_t created = Morvane::MRVCommunicationW::CreateCommunicationW(communication);
  if (created != 0) {
    std::printf("created 0x%08X\n", static_cast<unsigned>(created));
    return 1;
  }
  int32_t count = 0;
  std::vector<Morvane::CPUINFO> cpus;
  if (communication->SearchCpuListOnEther(1000, count) != 0 ||
      communication->GetCpuListOnEther(count, cpus) != 0 || cpus.empty()) {
    std::printf("found nothing\n");
    return 1;
  }
  const Morvane::String& name = cpus[0].CpuName();
  std::printf("found %d %s\n", static_cast<int>(count),
              std::string(name.begin(), name.end()).c_str());
  return 0;
}
