// Block read and write: write three words, read them back, and read sixteen points of a bit
// device as one element.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>

using namespace Morvane;

int main() {
  ComApartment com;
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVDeviceBlockW> block;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;
  if (MRVDeviceBlockW::CreateDeviceBlockW(block) != 0) return 1;

  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  if (comm->Open(parameters) != 0) return 1;
  int32_t result = block->Attach(*comm);

  if (result == 0) {
    const std::vector<uint64_t> written = {7, 8, 9};
    result = block->WriteDirect(u"D300", written, false);  // D300 to D302
    std::printf("write D300..D302: %d\n", result);
  }
  if (result == 0) {
    std::vector<uint64_t> values;
    result = block->ReadDirect(3, u"D300", values, false);
    std::printf("read D300..D302: %d ->", result);
    for (uint64_t value : values) std::printf(" %llu", static_cast<unsigned long long>(value));
    std::printf("\n");
  }
  if (result == 0) {
    std::vector<uint64_t> points;
    result = block->ReadDirect(1, u"M0", points, true);  // M0 to M15, one bit each
    std::printf("read M0..M15: %d -> 0x%04llX\n", result,
                static_cast<unsigned long long>(points.empty() ? 0 : points[0]));
  }
  block->Detach();
  comm->Close();
  return result == 0 ? 0 : 1;
}
