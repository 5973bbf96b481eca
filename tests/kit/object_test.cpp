// The server-object base of the kit: slots answered by number, IUnknown, and the loud end of a
// call that the server does not answer.
#include <gtest/gtest.h>

#include <morvane/interfaces/server.h>

#include <cstdint>

#include "foundation/slot.h"
#include "kit/object.h"

namespace Morvane {
namespace {

using foundation::call;
using interfaces::ESCommunication;

// Answers Open alone, and counts the times its count came back to 0.
class OpenOnly : public kit::Object<ESCommunication, OpenOnly> {
 public:
  int32_t answer(kit::At<ESCommunication::Open.index>, const uint8_t* record) {
    opened = record;
    return 7;
  }
  void lastReleased() { ++lastReleases; }

  const uint8_t* opened = nullptr;
  int lastReleases = 0;
};

TEST(ServerObject, AnswersItsSlotAndTheRuntimesQuestions) {
  OpenOnly server;
  uint8_t record[128] = {};
  EXPECT_EQ(call(server.pointer(), ESCommunication::Open, record), 7);
  EXPECT_EQ(server.opened, record);

  struct Question {
    interfaces::Guid iid;
    int32_t result;
  };
  const Question questions[] = {
      {interfaces::kIidUnknown, platform::kOk},
      {ESCommunication::interfaceId, platform::kOk},
      {interfaces::ESCommunicationW::interfaceId, platform::kNoInterface},
      {interfaces::kIidClassFactory, platform::kNoInterface},
  };
  uint32_t held = 0;
  for (const Question& question : questions) {
    void* object = &server;  // overwritten either way
    EXPECT_EQ(call(server.pointer(), interfaces::unknown::QueryInterface, &question.iid, &object),
              question.result);
    EXPECT_EQ(object, question.result == platform::kOk ? server.pointer() : nullptr);
    held += question.result == platform::kOk ? 1 : 0;
  }
  EXPECT_EQ(call(server.pointer(), interfaces::unknown::QueryInterface, nullptr, nullptr),
            platform::kPointer);
  EXPECT_EQ(server.references(), held);

  EXPECT_EQ(call(server.pointer(), interfaces::unknown::AddRef), held + 1);
  for (uint32_t left = held + 1; left-- > 0;) {
    EXPECT_EQ(call(server.pointer(), interfaces::unknown::Release), left);
    EXPECT_EQ(server.lastReleases, left == 0 ? 1 : 0);
  }
}

TEST(ServerObjectDeathTest, ACallTheServerDoesNotAnswerAbortsNamingIt) {
  OpenOnly server;
  // Listed by the interface, not answered by this server.
  EXPECT_DEATH(call(server.pointer(), ESCommunication::Close),
               "ESCommunication::Close \\(slot 19\\) was called");
  // Not listed by the interface at all: only the number is known.
  constexpr interfaces::Slot<int32_t()> unlisted{7, "unlisted"};
  EXPECT_DEATH(call(server.pointer(), unlisted), "ESCommunication: slot 7 was called");
  EXPECT_DEATH(call(server.pointer(), interfaces::unknown::Release),
               "ESCommunication: Release was called on an object with no references");
}

}  // namespace
}  // namespace Morvane
