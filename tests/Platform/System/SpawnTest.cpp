#include "Platform/System/Spawn.h"

#include "Support/Platform/ChildProcesses.h"
#include "Support/Platform/ChildInheritance.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace QZ::Platform {
namespace {

TEST(Spawn, TheChildsEnvironmentIsOursWithTheGivenEntriesInPlaceAndNoDialogVariables) {
  const char* const inherited[] = {"PATH=/bin",   "PATHS=1",    "ZENITY_CANCEL=5", "DIALOG_ERROR=1",
                                   "ZENITY=keep", "DIALOGUE=x", "LANG=C",          nullptr};
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing given", {}, {"PATH=/bin", "PATHS=1", "ZENITY=keep", "DIALOGUE=x", "LANG=C"}},
      // Only the whole name is replaced, by an empty value too.
      {"replaced", {"PATH=", "LANG=C.UTF-8"}, {"PATHS=1", "ZENITY=keep", "DIALOGUE=x", "PATH=", "LANG=C.UTF-8"}},
      {"added", {"GDK_SCALE=2"}, {"PATH=/bin", "PATHS=1", "ZENITY=keep", "DIALOGUE=x", "LANG=C", "GDK_SCALE=2"}},
      // What the caller gives is meant, dialog variables included.
      {"given dialog variable",
       {"ZENITY_CANCEL=1"},
       {"PATH=/bin", "PATHS=1", "ZENITY=keep", "DIALOGUE=x", "LANG=C", "ZENITY_CANCEL=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChildEnvironment(inherited, c.entries), c.expected);
  }
  EXPECT_EQ(ChildEnvironment(nullptr, {"A=1"}), (std::vector<std::string>{"A=1"}));
}

TEST(Spawn, AProgramThatIsNotThereSaysSo) {
  struct Case {
    const char* program;
    SpawnLookup lookup;
  };
  for (const Case& c : {Case{"/no/such/program", SpawnLookup::kExactPath},
                        Case{"no-such-program-here", SpawnLookup::kSearchPath}}) {
    SCOPED_TRACE(c.program);
    const SpawnResult result = SpawnChild(c.program, {}, {}, c.lookup);
    EXPECT_EQ(result.pid, 0);
    EXPECT_EQ(result.error, ENOENT);
  }
}

// The process in the middle of the test below: this program again, started with SIGHUP and SIGINT ignored (as
// under nohup, or as a script's background job), run by that test with QZ_SPAWN_PEER_REPORT naming the file
// its child reports to.
TEST(SpawnPeer, SetsUpWhatAChildMustNotGetAndStartsOne) {
  const char* report = std::getenv("QZ_SPAWN_PEER_REPORT");
  if (!report)
    GTEST_SKIP() << "run by Spawn.AChildKeepsTheSignalsIgnoredAtOurStartAndNothingWeSetOurselves";
  const test::ScopedInheritableState state; // SIGPIPE ignored, SIGUSR1 blocked, among others
  ASSERT_TRUE(state.IsSet());
  const SpawnResult child =
      SpawnChild("/bin/sh", {"-c", std::string("exec >\"$0\"; ") + test::kChildReportCommand, report}, {},
                 SpawnLookup::kExactPath);
  ASSERT_NE(child.pid, 0) << child.error;
  const int code = test::WaitForProcess(child.pid, 30000);
  if (code == test::kProcessStillRunning)
    test::StopProcess(child.pid, 1000);
  EXPECT_EQ(code, 0);
}

TEST(Spawn, AChildKeepsTheSignalsIgnoredAtOurStartAndNothingWeSetOurselves) {
  const QZ::test::TempFolder temp;
  const std::string report = temp.File("report");
  // The shell's trap is kept through its exec, so the peer starts with both signals ignored.
  const test::ProcessId peer = test::StartProcess(
      "/bin/sh",
      {"-c", "trap '' HUP INT; exec \"$0\" --gtest_filter=SpawnPeer.SetsUpWhatAChildMustNotGetAndStartsOne",
       QZ_PLATFORM_SYSTEM_TESTS},
      {"QZ_SPAWN_PEER_REPORT=" + report});
  ASSERT_NE(peer, 0);
  const int code = test::WaitForProcess(peer, 60000);
  if (code == test::kProcessStillRunning)
    test::StopProcess(peer, 1000);
  ASSERT_EQ(code, 0) << "the peer's own checks";

  const test::ChildReport seen = test::ReadChildReport(QZ::test::ReadAll(report));
  ASSERT_TRUE(seen.ignoredSignals && seen.blockedSignals);
  // What this test was started ignoring reached the peer at its start as well.
  const std::uint64_t expected = test::SignalBit(SIGHUP) | test::SignalBit(SIGINT) | test::kIgnoredAtTestStart;
  EXPECT_EQ(*seen.ignoredSignals & ~test::kCLibraryInternalSignals, expected)
      << "SIGHUP is " << test::SignalBit(SIGHUP) << ", SIGINT " << test::SignalBit(SIGINT) << ", SIGPIPE "
      << test::SignalBit(SIGPIPE);
  EXPECT_EQ(*seen.blockedSignals, 0u);
}

} // namespace
} // namespace QZ::Platform
