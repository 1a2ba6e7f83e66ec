// The token command: its words split without a shell, its token, and each way
// a run can fail, with the program's exit status and first error line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CTestNames.h"
#include "services/CTokenCommand.h"

namespace {

// For a refused line words must end up empty, even when some words were complete, such as prog
// before an unclosed quote.
struct SSplitCase {
    const char* label;
    std::string line;
    bool ok;
    std::vector<std::string> words;
};

class TokenCommandSplitTest : public ::testing::TestWithParam<SSplitCase> {};

TEST_P(TokenCommandSplitTest, SplitsWithoutExpanding) {
    const SSplitCase& c = GetParam();
    std::vector<std::string> words;
    std::string error;
    EXPECT_EQ(CTokenCommand::Split(c.line, words, error), c.ok) << error;
    EXPECT_EQ(words, c.words);
    // An accepted line must leave no error text, and a refused one must give a reason.
    EXPECT_EQ(error.empty(), c.ok);
}

// The lines are C++ literals, so a doubled backslash reaches Split as one character. In
// backslash_and_joined the escaped blank keeps "pro g" as one word, a'b'"c" joins to abc, and an
// empty pair of quotes gives an empty word. Such a word is accepted as an argument but not as the
// program, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenCommandSplitTest,
    ::testing::Values(
        SSplitCase{"plain_words",
                   "oauth-helper --account  me@example.com",
                   true,
                   {"oauth-helper", "--account", "me@example.com"}},
        SSplitCase{
            "nothing_is_expanded",
            "prog $HOME `id` $(id) ~ *.txt ; rm -rf x | y",
            true,
            {"prog", "$HOME", "`id`", "$(id)", "~", "*.txt", ";", "rm", "-rf", "x", "|", "y"}},
        SSplitCase{
            "single_quotes", "prog 'two words' 'it\"s'", true, {"prog", "two words", "it\"s"}},
        SSplitCase{"double_quotes", "prog \"a \\\"b\\\" \\\\ c\"", true, {"prog", "a \"b\" \\ c"}},
        SSplitCase{"backslash_and_joined", "pro\\ g a'b'\"c\" ''", true, {"pro g", "abc", ""}},
        SSplitCase{"unclosed_quote", "prog 'open", false, {}},
        SSplitCase{"empty", "   ", false, {}}, SSplitCase{"empty_program", "'' arg", false, {}}),
    CTestNames::ByLabel());

struct SRunCase {
    const char* label;
    std::string line;
    bool ok;
    std::string token;
    std::string error;
};

class TokenCommandRunTest : public ::testing::TestWithParam<SRunCase> {};

TEST_P(TokenCommandRunTest, GivesTheTokenOrSaysWhy) {
    const SRunCase& c = GetParam();
    // The old value stands for a token from an earlier run. Each failing case expects it to be
    // emptied, so that it cannot be taken for a new one.
    std::string token = "old", error;
    EXPECT_EQ(CTokenCommand(2000).Run(c.line, token, error), c.ok);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(error, c.error);
}

// These cases run real programs, so printf, echo, sh, false, true and head must be found on the
// machine. Split leaves $$ alone; sh expands it in the signal case. The two limit cases write
// 70000 bytes, above the 65536 allowed, one on each output stream, because either stream alone
// must end the run.
INSTANTIATE_TEST_SUITE_P(
    Runs, TokenCommandRunTest,
    ::testing::Values(
        SRunCase{"first_line_is_the_token", "printf 'ya29.tok\\r\\nsecond line\\n'", true,
                 "ya29.tok", ""},
        SRunCase{"blanks_around_are_cut", "printf '  tok  \\n'", true, "tok", ""},
        SRunCase{"arguments_reach_the_program", "echo 'a b'", true, "a b", ""},
        SRunCase{"exit_status_and_first_error_line",
                 "sh -c 'echo \"no account me\" >&2; echo more >&2; exit 3'", false, "",
                 "The token command failed with exit status 3: no account me"},
        SRunCase{"exit_status_without_error_line", "false", false, "",
                 "The token command failed with exit status 1"},
        SRunCase{"signal", "sh -c 'kill -9 $$'", false, "",
                 "The token command was ended by signal 9"},
        SRunCase{"no_output", "true", false, "", "The token command printed no access token"},
        SRunCase{"not_found", "/nonexistent/helper --x", false, "",
                 "The token command could not be started (/nonexistent/helper: No such file or "
                 "directory)"},
        SRunCase{"too_much_output", "head -c 70000 /dev/zero", false, "",
                 "The token command wrote more than 64 KB"},
        SRunCase{"too_much_error_output", "sh -c 'head -c 70000 /dev/zero >&2'", false, "",
                 "The token command wrote more than 64 KB"},
        SRunCase{"bad_line", "helper 'open", false, "",
                 "The token command cannot be used: a quote is not closed"}),
    CTestNames::ByLabel());

TEST(TokenCommandTest, ATimeoutEndsTheProgramAndItsHelpers) {
    // The helper in the background holds the pipes open: the run must still
    // end at the limit, because the whole process group is killed.
    const auto start = std::chrono::steady_clock::now();
    std::string token, error;
    EXPECT_FALSE(
        CTokenCommand(300).Run("sh -c 'echo waiting >&2; sleep 60 & sleep 60'", token, error));
    const auto took = std::chrono::steady_clock::now() - start;
    // As with a failing exit status, the first error line is appended, so what the program said
    // before the limit is not lost.
    EXPECT_EQ(error, "The token command did not finish within 300 ms: waiting");
    // The sleeps last 60 s, so a run that waited for them would miss this bound, while a slow
    // machine still has ample room above 300 ms.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(CTokenCommand::kTimeLimitMs, 10000);
    EXPECT_EQ(CTokenCommand::kOutputLimit, 65536u);
}

TEST(TokenCommandTest, TheWaitHookCanStopIt) {
    int calls = 0;
    CTokenCommand command;
    // The hook answers true on calls 1 and 2 and false on call 3. The count checked at the end
    // shows that it is not asked again after saying stop.
    command.SetWaitHook([&] { return ++calls < 3; });
    std::string token, error;
    EXPECT_FALSE(command.Run("sleep 60", token, error));
    EXPECT_EQ(error, "The token command was stopped because the check was cancelled");
    EXPECT_EQ(calls, 3);
}

} // namespace
