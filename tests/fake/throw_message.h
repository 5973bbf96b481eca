// EXPECT_THROW_MSG(statement, Exception, message): the statement throws an Exception whose
// what() is exactly `message`. One assertion in place of a hand-written try and catch, with a
// failure that says what was thrown instead.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace Morvane::test {

template <class Exception, class Statement>
::testing::AssertionResult throwsWithMessage(Statement&& statement, const char* text,
                                             const std::string& expected) {
  try {
    statement();
  } catch (const Exception& error) {
    if (expected == error.what()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << " threw the expected type with the message\n  "
                                         << error.what() << "\nand not\n  " << expected;
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << text << " threw another exception: " << error.what();
  } catch (...) {
    return ::testing::AssertionFailure() << text << " threw something that is no std::exception";
  }
  return ::testing::AssertionFailure() << text << " threw nothing";
}

}  // namespace Morvane::test

// A macro, as GoogleTest's own assertions are, so that the failure names the statement.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define EXPECT_THROW_MSG(statement, exception, message) \
  EXPECT_TRUE(                                          \
      ::Morvane::test::throwsWithMessage<exception>([&] { statement; }, #statement, message))
