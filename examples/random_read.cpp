// Random read: scattered bit, word, double-word and quad-word devices in one request.
#include <morvane/com_apartment.h>
#include <morvane/morvane.h>

#include <cstdio>

using namespace Morvane;

int main() {
  ComApartment com;
  if (com.result() < 0) return 1;

  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVDeviceRandomW> random;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return 1;
  if (MRVDeviceRandomW::CreateDeviceRandomW(random) != 0) return 1;

  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  if (comm->Open(parameters) != 0) return 1;
  int32_t result = random->Attach(*comm);

  if (result == 0) {
    const std::vector<OptString> bits = {u"M0", u"M1", u"SM400"};
    const std::vector<OptString> words = {u"D0", u"D100", u"W0"};
    const std::vector<OptString> doubleWords = {u"D0"};
    const std::vector<OptString> quadWords = {u"D0"};
    std::vector<uint16_t> bitValues;
    std::vector<uint16_t> wordValues;
    std::vector<uint32_t> doubleWordValues;
    std::vector<uint64_t> quadWordValues;
    result = random->ReadDirect(bits, words, doubleWords, quadWords, ErrCheckFlag::NON_ERR,
                                bitValues, wordValues, doubleWordValues, quadWordValues);
    std::printf("random read: %d\n", result);
    if (result == 0) {
      std::printf("M0 M1 SM400 = %u %u %u\n", bitValues[0], bitValues[1], bitValues[2]);
      std::printf("D0 D100 W0 = %u %u 0x%04X\n", wordValues[0], wordValues[1], wordValues[2]);
      std::printf("D0 as double word = 0x%08X\n", static_cast<unsigned>(doubleWordValues[0]));
      std::printf("D0 as quad word = 0x%016llX\n",
                  static_cast<unsigned long long>(quadWordValues[0]));
    }
  }
  random->Detach();
  comm->Close();
  return result == 0 ? 0 : 1;
}
