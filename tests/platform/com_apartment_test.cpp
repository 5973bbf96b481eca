// The thread set-up guard of applications: a thread that holds one can use the library, nested
// guards count, and once the last one ends the thread is no longer set up.
#include <morvane/com_apartment.h>
#include <morvane/communication_w.h>

#include <thread>

#include "fake/server_test.h"

namespace Morvane {
namespace {

using interfaces::ESCommunicationW;

int32_t createCommunication() {
  std::unique_ptr<MRVCommunicationW> comm;
  return MRVCommunicationW::CreateCommunicationW(comm);
}

// All on a thread of its own, which nothing else has set up.
TEST(ComApartment, SetsUpTheThreadForTheLibraryUntilTheLastGuardEnds) {
  int32_t outer = -1;
  int32_t registered = -1;
  int32_t nested = -1;
  int32_t withGuards = -1;
  int32_t afterNested = -1;
  std::size_t releases = 0;
  uint32_t references = 1;
  int32_t afterAll = 0;
  std::thread([&] {
    {
      const ComApartment apartment;
      outer = apartment.result();
      fake::InstalledFake<ESCommunicationW> installed;
      registered = installed.registration.result();
      {
        const ComApartment again;
        nested = again.result();
        withGuards = createCommunication();
      }
      afterNested = createCommunication();
      releases = installed.server.callsTo(interfaces::unknown::Release);
      references = installed.server.references();
    }
    afterAll = createCommunication();
  }).join();
  EXPECT_EQ(outer, platform::kOk);
  EXPECT_EQ(registered, platform::kOk);
  EXPECT_EQ(nested, platform::kFalse);
  EXPECT_EQ(withGuards, 0);
  EXPECT_EQ(afterNested, 0);
  EXPECT_EQ(releases, 2U);
  EXPECT_EQ(references, 0U);
  EXPECT_EQ(afterAll, platform::kNotInitialized);
}

}  // namespace
}  // namespace Morvane
