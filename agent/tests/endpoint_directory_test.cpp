// This user's agent directory on Linux: the per-user runtime directory first when it is the
// user's own and closed to others, else /tmp/morvane-UID; a directory another user could reach
// or own refused with its name and what to do, by the client as an AgentError.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <morvane/agent.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "remote_fixture.h"
#include "transport/endpoint.h"

namespace Morvane {
namespace {

namespace fs = std::filesystem;

// A runtime directory of the test's own, set as XDG_RUNTIME_DIR for the test's length.
class RuntimeDirectory : public ::testing::Test {
 protected:
  RuntimeDirectory() : root(fs::temp_directory_path() / testing::uniqueEndpoint("runtime")) {
    if (const char* value = std::getenv("XDG_RUNTIME_DIR")) previous = value;
    fs::create_directory(root);
    ::chmod(root.c_str(), 0700);
    testing::setEnvironment("XDG_RUNTIME_DIR", root.c_str());
  }
  ~RuntimeDirectory() override {
    if (previous) {
      testing::setEnvironment("XDG_RUNTIME_DIR", previous->c_str());
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static std::string refusal() {
    try {
      static_cast<void>(transport::userEndpoint("agent"));
    } catch (const transport::TransportError& error) {
      return error.what();
    }
    return "";
  }

  fs::path root;
  std::optional<std::string> previous;
};

TEST_F(RuntimeDirectory, IsUsedFirstWhenItIsTheUsersOwnAndClosed) {
  EXPECT_EQ(transport::userEndpoint("agent").socket, (root / "morvane" / "agent.sock").string());
  struct stat made {};
  ASSERT_EQ(::stat((root / "morvane").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  const std::string fallback = "/tmp/morvane-" + std::to_string(::geteuid()) + "/agent.sock";
  ::chmod(root.c_str(), 0750);  // open to the group: not the user's alone
  EXPECT_EQ(transport::userEndpoint("agent").socket, fallback);
  ::chmod(root.c_str(), 0700);
  testing::setEnvironment("XDG_RUNTIME_DIR", "relative/runtime");
  EXPECT_EQ(transport::userEndpoint("agent").socket, fallback);
}

TEST_F(RuntimeDirectory, ADirectoryOthersMayReachIsRefusedWithWhatToDo) {
  const fs::path directory = root / "morvane";
  fs::create_directory(directory);
  ::chmod(directory.c_str(), 0755);
  EXPECT_EQ(refusal(), "refusing the agent directory " + directory.string() +
                           ": other users may enter it; close it with chmod 700, or remove it "
                           "(or give the agent and its clients an XDG_RUNTIME_DIR of this user's "
                           "own, closed to others)");
  // The client says the same, as an AgentError of its kind.
  AgentOptions options;
  options.endpoint = "agent";
  setAgentOptions(options);
  try {
    connectAgent();
    ADD_FAILURE() << "connected through " << directory;
  } catch (const AgentError& error) {
    EXPECT_EQ(error.kind(), AgentError::Kind::unreachable);
    EXPECT_NE(std::string(error.what()).find("refusing the agent directory " + directory.string()),
              std::string::npos)
        << error.what();
  }
  fs::remove(directory);
  if (::geteuid() != 0) return;  // only the administrator can make a directory of another user
  fs::create_directory(directory);
  ::chmod(directory.c_str(), 0700);
  ASSERT_EQ(::chown(directory.c_str(), 12345, 12345), 0);
  EXPECT_NE(refusal().find(directory.string() + ": it belongs to user 12345; have that user or the "
                                                "administrator remove it"),
            std::string::npos)
      << refusal();
}

}  // namespace
}  // namespace Morvane
