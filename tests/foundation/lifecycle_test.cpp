// Creation, release and attachment of all ten wrappers, through the real COM runtime.
#include <morvane/morvane.h>

#include <thread>

#include "fake/classes.h"
#include "fake/server_test.h"
#include "fake/throw_message.h"

namespace Morvane {
namespace {

using namespace interfaces;
using fake::ServerTest;

using fake::ClassOf;

template <class K>
class EveryWrapper : public ServerTest {};
TYPED_TEST_SUITE(EveryWrapper, fake::AllClasses);

TYPED_TEST(EveryWrapper, FactoryAdoptsTheOneReferenceOfTheCreation) {
  auto& server = this->template install<typename TypeParam::Interface>();
  std::unique_ptr<typename TypeParam::Wrapper> wrapper;
  ASSERT_EQ(TypeParam::create(wrapper), 0);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(server.references(), 1);
  EXPECT_EQ(server.releases(), 0U);
}

TYPED_TEST(EveryWrapper, ReleasesExactlyOnceWhateverTheOrderOfDisposeAndDestruction) {
  auto& server = this->template install<typename TypeParam::Interface>();
  const std::vector<int> disposeCounts = {0, 1, 2, 3};
  for (int disposes : disposeCounts) {
    const uint32_t before = server.releases();
    {
      std::unique_ptr<typename TypeParam::Wrapper> wrapper;
      ASSERT_EQ(TypeParam::create(wrapper), 0);
      for (int i = 0; i < disposes; ++i) wrapper->Dispose();
      if (disposes > 0) {
        EXPECT_EQ(server.releases() - before, 1U) << "after " << disposes << " Dispose calls";
      }
    }
    EXPECT_EQ(server.releases() - before, 1U) << "with " << disposes << " Dispose calls";
    EXPECT_EQ(server.references(), 0);
  }
  EXPECT_EQ(server.slotsCalled(), std::vector<std::size_t>(disposeCounts.size(), 2));
}

TYPED_TEST(EveryWrapper, FailedCreationLeavesTheOutParameterEmptyAndReturnsTheCodeUnchanged) {
  auto& installed = this->template installClass<typename TypeParam::Interface>();
  for (int32_t code : {static_cast<int32_t>(0x80004005U), static_cast<int32_t>(0x80040111U)}) {
    std::unique_ptr<typename TypeParam::Wrapper> wrapper;
    ASSERT_EQ(TypeParam::create(wrapper), 0);
    installed.creationResult = code;
    EXPECT_EQ(TypeParam::create(wrapper), code);
    EXPECT_EQ(wrapper, nullptr);
    installed.creationResult.reset();
  }
  // Each earlier wrapper was cleared out of the out-parameter and released; the failed
  // creations handed out nothing to release.
  EXPECT_EQ(installed.server.references(), 0);
  EXPECT_EQ(installed.server.releases(), 2U);
}

TYPED_TEST(EveryWrapper, OutParameterIsSetExactlyWhenTheResultIsZeroAndNothingLeaks) {
  // A class object that answers a success code other than 0 together with an object. The
  // stand-in runtime passes the code on; the Windows runtime answers 0 for it.
  auto& installed = this->template installClass<typename TypeParam::Interface>();
  installed.factoryAnswer = [&](const interfaces::Guid& iid, void** object) {
    installed.server.queryInterface(iid, object);
    return platform::kFalse;
  };
  std::unique_ptr<typename TypeParam::Wrapper> wrapper;
  const int32_t result = TypeParam::create(wrapper);
  EXPECT_TRUE(result == platform::kFalse || result == 0) << result;
  EXPECT_EQ(wrapper != nullptr, result == 0);
  EXPECT_EQ(installed.server.references(), result == 0 ? 1 : 0);
  wrapper.reset();
  EXPECT_EQ(installed.server.references(), 0);
}

TYPED_TEST(EveryWrapper, UnregisteredClassGivesTheRuntimesCode) {
  std::unique_ptr<typename TypeParam::Wrapper> wrapper;
  EXPECT_EQ(TypeParam::create(wrapper), platform::kClassNotRegistered);
  EXPECT_EQ(wrapper, nullptr);
}

TYPED_TEST(EveryWrapper, ThreadWithoutComGivesNotInitialized) {
  auto& server = this->template install<typename TypeParam::Interface>();
  int32_t result = 0;
  bool empty = false;
  std::thread([&] {
    std::unique_ptr<typename TypeParam::Wrapper> wrapper;
    result = TypeParam::create(wrapper);
    empty = wrapper == nullptr;
  }).join();
  EXPECT_EQ(result, platform::kNotInitialized);
  EXPECT_TRUE(empty);
  EXPECT_EQ(server.references(), 0);
}

// The six wrappers that attach, each with the communication class of its text kind.
template <class Wrapper, class CommunicationType, auto Pointer>
struct Attachable : ClassOf<Wrapper> {
  using Communication = CommunicationType;
  using CommInterface = typename ClassOf<Communication>::Interface;
  static int32_t createCommunication(std::unique_ptr<Communication>& out) {
    return ClassOf<Communication>::create(out);
  }
  static void* pointerOf(const Communication& communication) { return (communication.*Pointer)(); }
};

template <class Wrapper>
using Ansi = Attachable<Wrapper, MRVCommunication, &MRVCommunication::pESComm>;
template <class Wrapper>
using Unicode = Attachable<Wrapper, MRVCommunicationW, &MRVCommunicationW::pESCommW>;

using AttachableKinds =
    ::testing::Types<Ansi<MRVCpuSystem>, Unicode<MRVCpuSystemW>, Ansi<MRVDeviceBlock>,
                     Unicode<MRVDeviceBlockW>, Unicode<MRVDeviceRandomW>, Unicode<MRVSpecialUnitW>>;

template <class K>
class EveryAttachable : public ServerTest {
 protected:
  void SetUp() override {
    server = &this->template install<typename K::Interface>();
    communicationServer = &this->template install<typename K::CommInterface>();
    ASSERT_EQ(K::create(wrapper), 0);
    ASSERT_EQ(K::createCommunication(communication), 0);
  }

  fake::FakeServer<typename K::Interface>* server = nullptr;
  fake::FakeServer<typename K::CommInterface>* communicationServer = nullptr;
  std::unique_ptr<typename K::Wrapper> wrapper;
  std::unique_ptr<typename K::Communication> communication;
};
TYPED_TEST_SUITE(EveryAttachable, AttachableKinds);

TYPED_TEST(EveryAttachable, AttachHandsOverTheCommunicationPointerUnchanged) {
  using I = typename TypeParam::Interface;
  this->server->on(I::Attach, [](void*) { return 7; });
  EXPECT_EQ(this->wrapper->Attach(*this->communication), 7);

  const auto attach = this->server->callsOf(I::Attach);
  ASSERT_EQ(attach.size(), 1U);
  EXPECT_EQ(attach[0].arguments,
            std::vector<uint32_t>{fake::asWord(TypeParam::pointerOf(*this->communication))});
  EXPECT_EQ(TypeParam::pointerOf(*this->communication), this->communicationServer->pointer());
  // No reference is taken on the communication object for the attachment.
  EXPECT_EQ(this->communicationServer->references(), 1);
}

TYPED_TEST(EveryAttachable, AttachToAReleasedCommunicationPassesNull) {
  using I = typename TypeParam::Interface;
  this->server->returns(I::Attach, static_cast<int32_t>(0x80070057U));
  this->communication->Dispose();
  EXPECT_EQ(TypeParam::pointerOf(*this->communication), nullptr);
  EXPECT_EQ(this->wrapper->Attach(*this->communication), static_cast<int32_t>(0x80070057U));
  EXPECT_EQ(this->server->callsOf(I::Attach).at(0).arguments, std::vector<uint32_t>{0});
}

TYPED_TEST(EveryAttachable, DetachAndIsAccessPassTheServersValuesThrough) {
  using I = typename TypeParam::Interface;
  for (int32_t value : {0, 1, 2, -1, 0x7FFFFFFF}) {
    this->server->returns(I::IsAccess, value);
    this->server->returns(I::Detach, value);
    EXPECT_EQ(this->wrapper->IsAccess(), value);
    EXPECT_EQ(this->wrapper->Detach(), value);
  }
  EXPECT_EQ(this->server->callsTo(I::IsAccess), 5U);
  EXPECT_EQ(this->server->callsOf(I::Detach).at(0).arguments, std::vector<uint32_t>{});
}

TYPED_TEST(EveryAttachable, OperationsOnAReleasedWrapperRaiseAndNeverReachTheServer) {
  this->wrapper->Dispose();
  EXPECT_THROW(this->wrapper->Attach(*this->communication), ObjectReleasedError);
  EXPECT_THROW(this->wrapper->Detach(), ObjectReleasedError);
  EXPECT_THROW(this->wrapper->IsAccess(), ObjectReleasedError);
  EXPECT_EQ(this->server->slotsCalled(), std::vector<std::size_t>{2});
}

TEST(ReleasedError, MessageNamesTheOperation) {
  platform::initializeThread(platform::Apartment::singleThreaded);
  {
    fake::InstalledFake<ESCpuSystem> installed;
    std::unique_ptr<MRVCpuSystem> cpu;
    ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(cpu), 0);
    cpu->Dispose();
    EXPECT_THROW_MSG(cpu->IsAccess(), ObjectReleasedError,
                     "MRVCpuSystem::IsAccess: the object has been disposed");
  }
  platform::uninitializeThread();
}

TEST(CommunicationPointer, IsTheServersInterfacePointerAndNullOnceReleased) {
  platform::initializeThread(platform::Apartment::singleThreaded);
  {
    fake::InstalledFake<ESCommunication> ansi;
    fake::InstalledFake<ESCommunicationW> unicode;
    std::unique_ptr<MRVCommunication> comm;
    std::unique_ptr<MRVCommunicationW> commW;
    ASSERT_EQ(MRVCommunication::CreateCommunication(comm), 0);
    ASSERT_EQ(MRVCommunicationW::CreateCommunicationW(commW), 0);
    EXPECT_EQ(comm->pESComm(), ansi.server.pointer());
    EXPECT_EQ(commW->pESCommW(), unicode.server.pointer());
    comm->Dispose();
    commW->Dispose();
    EXPECT_EQ(comm->pESComm(), nullptr);
    EXPECT_EQ(commW->pESCommW(), nullptr);
  }
  platform::uninitializeThread();
}

}  // namespace
}  // namespace Morvane
