// A thread with a stack of a given size, through POSIX threads.
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <system_error>
#include <utility>

#include "host/sized_thread.h"

namespace Morvane::agent {

struct SizedThread::Native {
  std::function<void()> work;
  pthread_t thread{};
};

namespace {

void* runThread(void* native) noexcept {
  static_cast<std::function<void()>*>(native)->operator()();
  return nullptr;
}

// Thread attributes, destroyed when they go.
class Attributes {
 public:
  Attributes() {
    if (const int failed = ::pthread_attr_init(&attributes_); failed != 0) {
      throw std::system_error(failed, std::generic_category());
    }
  }
  ~Attributes() { ::pthread_attr_destroy(&attributes_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  pthread_attr_t* get() { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
};

}  // namespace

SizedThread::SizedThread(std::size_t stackBytes, std::function<void()> work)
    : native_(std::make_unique<Native>()) {
  native_->work = std::move(work);
  Attributes attributes;
  const std::size_t stack = std::max(stackBytes, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  if (const int failed = ::pthread_attr_setstacksize(attributes.get(), stack); failed != 0) {
    throw std::system_error(failed, std::generic_category());
  }
  if (const int failed =
          ::pthread_create(&native_->thread, attributes.get(), runThread, &native_->work);
      failed != 0) {
    native_.reset();
    throw std::system_error(failed, std::generic_category());
  }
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
  ::pthread_join(native_->thread, nullptr);
  native_.reset();
}

}  // namespace Morvane::agent
