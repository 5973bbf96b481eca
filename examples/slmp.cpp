// SLMP: send a request to the connected CPU through a special-unit object and fetch its answer,
// here a batch read of three words from D0.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>

using namespace Morvane;

int main() {
  ComApartment com;
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVSpecialUnitW> unit;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;
  if (MRVSpecialUnitW::CreateSpecialUnitW(unit) != 0) return 1;

  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  if (comm->Open(parameters) != 0) return 1;
  int32_t result = unit->Attach(*comm);

  // Batch read (command 0x0401, subcommand 0): start 0 (24 bits), device code 0xA8 (D),
  // 3 words; every number little-endian.
  const std::vector<uint8_t> request = {0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x03, 0x00};
  if (result == 0) result = unit->SetSLMPData(request);
  // Own network 0, own station 0xFF, the CPU's I/O number 0x3FF; room for 512 answer bytes.
  if (result == 0) result = unit->SLMPCommandSendRecieve(0, 0xFF, 0x3FF, 512);
  int32_t size = 0;
  if (result == 0) result = unit->GetSLMPSize(size);  // the server writes `size`
  std::vector<uint8_t> answer;
  int32_t offset = 0;
  if (result == 0) result = unit->GetSLMPData(offset, size, answer);
  std::printf("SLMP batch read: %d, %zu answer bytes:", result, answer.size());
  for (uint8_t byte : answer) std::printf(" %02X", byte);
  std::printf("\n");

  unit->Detach();
  comm->Close();
  return result == 0 ? 0 : 1;
}
