// The usual order of use: open a connection, attach the working objects, read, then detach,
// close and let every object go.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>
#include <string>

using namespace Morvane;

int main() {
  ComApartment com;  // this thread is set up for COM while `com` lives
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVCpuSystemW> cpu;
  std::unique_ptr<MRVDeviceBlockW> block;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;
  if (MRVCpuSystemW::CreateCpuSystemW(cpu) != 0) return 1;
  if (MRVDeviceBlockW::CreateDeviceBlockW(block) != 0) return 1;

  ECMOPEN parameters;  // TCP/IP to 192.168.3.39, port 5007
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  int32_t result = comm->Open(parameters);
  if (result != 0) {
    std::printf("Open failed: 0x%08X\n", static_cast<unsigned>(result));
    return 1;
  }
  if (cpu->Attach(*comm) == 0 && block->Attach(*comm) == 0) {
    String model;
    if (cpu->CheckCPUType(model) == 0) {
      std::printf("CPU: %s\n", std::string(model.begin(), model.end()).c_str());  // ASCII
    }
    std::vector<uint64_t> values;
    result = block->ReadDirect(10, u"D100", values, false);  // D100 to D109
    if (result == 0) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        std::printf("D%zu = %llu\n", 100 + i, static_cast<unsigned long long>(values[i]));
      }
    }
    block->Detach();
    cpu->Detach();
  }
  comm->Close();
  // Every wrapper releases its server object exactly once, by Dispose() or when destroyed.
  return result == 0 ? 0 : 1;
}
