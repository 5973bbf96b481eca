// A thread of the agent's with a stack of the size it asks for, joined when it goes.
// std::thread takes the system's default stack (8 MiB of address space on Linux), which 64
// clients of a 32-bit agent make 512 MiB. One implementation per platform.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace Morvane::agent {

class SizedThread {
 public:
  SizedThread() noexcept;
  // Runs `work` on a new thread whose stack holds `stackBytes`; std::system_error when no thread
  // can be made. An exception that leaves `work` ends the process, as with std::thread.
  SizedThread(std::size_t stackBytes, std::function<void()> work);
  // Joins the thread.
  ~SizedThread();
  SizedThread(SizedThread&& other) noexcept;
  // Joins this thread before it takes the other's.
  SizedThread& operator=(SizedThread&& other) noexcept;
  SizedThread(const SizedThread&) = delete;
  SizedThread& operator=(const SizedThread&) = delete;

  // Waits for the thread to end; nothing when there is none (or it was joined).
  void join();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace Morvane::agent
