// Builds against the public headers only, as an application would; `readTenWords` is the
// README's example, kept compiling here.
#include <morvane/morvane.h>

// The generated version header is reachable through the target.
static_assert(MORVANE_VERSION ==
              MORVANE_VERSION_MAJOR * 10000 + MORVANE_VERSION_MINOR * 100 + MORVANE_VERSION_PATCH);

using namespace Morvane;

static void readTenWords() {
  std::unique_ptr<MRVCommunicationW> comm;
  std::unique_ptr<MRVDeviceBlockW> block;
  if (MRVCommunicationW::CreateCommunicationW(comm) != 0) return;
  MRVDeviceBlockW::CreateDeviceBlockW(block);
  if (!block) return;

  ECMOPEN parameters;
  parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
  if (comm->Open(parameters) == 0 && block->Attach(*comm) == 0) {
    std::vector<uint64_t> values;
    [[maybe_unused]] int32_t result = block->ReadDirect(10, u"D100", values, false);
    block->Detach();
    comm->Close();
  }
}

int main(int argc, char**) {
  // Not run: there is no server to talk to where this is built.
  if (argc > 1) readTenWords();
  ECMOPEN parameters;
  return parameters.lStationNumber == 0xFF ? 0 : 1;
}
