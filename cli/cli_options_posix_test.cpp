#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "cli/cli_options.h"

namespace {

// With POSIXLY_CORRECT set, getopt stops at the first positional unless told
// otherwise; vornalt-cli takes options anywhere whatever the environment.
TEST(ParseCommandLine, TakesOptionsAfterPositionalsUnderPosixlyCorrect) {
  setenv("POSIXLY_CORRECT", "1", 1);
  const std::vector<const char*> argv{"vornalt-cli", "a", "-r", "b", "p", "--jobs", "2"};
  CliOptions options;
  const ParseResult result = ParseCommandLine(argv, options);
  unsetenv("POSIXLY_CORRECT");
  ASSERT_EQ(result.status, ParseStatus::Run) << result.message;
  EXPECT_TRUE(options.recursive);
  EXPECT_EQ(options.jobs, 2u);
  EXPECT_EQ(options.replace, "b");
  EXPECT_EQ(options.path, "p");
}

}  // namespace
