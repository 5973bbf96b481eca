// A thread with a stack of a given size, through the C runtime's thread start (which sets the
// runtime up for the thread): the size is the stack's reservation, committed as it grows.
#include <windows.h>
// After windows.h.
#include <process.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "host/sized_thread.h"
#include "transport/owned_handle.h"

namespace Morvane::agent {

struct SizedThread::Native {
  std::function<void()> work;
  transport::OwnedHandle thread;
};

namespace {

unsigned __stdcall runThread(void* native) noexcept {
  static_cast<std::function<void()>*>(native)->operator()();
  return 0;
}

}  // namespace

SizedThread::SizedThread(std::size_t stackBytes, std::function<void()> work)
    : native_(std::make_unique<Native>()) {
  native_->work = std::move(work);
  const uintptr_t thread =
      ::_beginthreadex(nullptr, static_cast<unsigned>(stackBytes), runThread, &native_->work,
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    const int failed = errno;
    native_.reset();
    throw std::system_error(failed, std::generic_category());
  }
  native_->thread.reset(reinterpret_cast<HANDLE>(thread));
}

SizedThread::SizedThread() noexcept = default;
SizedThread::SizedThread(SizedThread&& other) noexcept = default;

SizedThread::~SizedThread() { join(); }

SizedThread& SizedThread::operator=(SizedThread&& other) noexcept {
  join();
  native_ = std::move(other.native_);
  return *this;
}

void SizedThread::join() {
  if (!native_) return;
  ::WaitForSingleObject(native_->thread.get(), INFINITE);
  native_.reset();
}

}  // namespace Morvane::agent
