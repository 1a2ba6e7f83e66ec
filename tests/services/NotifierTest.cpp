/*
 * Checks what the user gets when new mail arrives: a sound, a started mail client, the main window
 * and a report that gathers text until it is dismissed. The tests set plain fields of the settings
 * and the watcher state, call the notifier, and then read the ordered call log and the flags of a
 * recording host, so no window opens and no program runs. The splitting and quoting of command
 * lines are static helpers and are tested without that setup, partly against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CRecordingHost.h"
#include "services/CNotifier.h"
#include "services/CSettings.h"
#include "services/CWatcherState.h"

namespace {

// The notifier adds this line after each report, with a CRLF like the lines of the reports
// themselves, so the expected texts below are built as report + kRule.
const std::string kRule = "_____________________\r\n";

// The notifier is built from the three members above it, so they must stay declared before it. It
// reads them afresh: tests change settings and state after construction and the next call follows
// them.
struct NotifierWorld {
    CWatcherState state;
    CSettings settings;
    CRecordingHost host;
    CNotifier notifier{state, settings, host};

    // The host calls that notification makes, in order (tray updates left out).
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. A call that merely mentions ShowTrayState later in its text is kept.
        for (const std::string& call : host.Calls())
            if (call.rfind("ShowTrayState", 0) != 0)
                actions.push_back(call);
        return actions;
    }
};

TEST(Notifier, NotifyNewMailTakesTheChosenStepsInOrder) {
    struct Case {
        const char* name;
        int playSound;
        const char* soundFile;
        int startEmail;
        const char* emailClient;
        int showDisplay, clientHide, message, topmost;
        bool mainVisible;
        std::vector<std::string> actions;
    };
    // The steps run in a fixed order: sound, mail client, main window, report. An empty sound file
    // stands for the bundled sound. Minimising belongs to the client step and needs a visible main
    // window. An empty client skips that whole step, while a client of three blanks enters it: it
    // splits into no words, so nothing is started, yet the window is still minimised.
    const Case cases[] = {
        {"nothing chosen", 0, "/s.wav", 0, "mutt", 0, 0, 0, 1, false, {}},
        {"bundled sound", 1, "", 0, "", 0, 0, 0, 1, false, {"PlayNotificationSound "}},
        {"own sound",
         1,
         "/snd/new mail.wav",
         0,
         "",
         0,
         0,
         0,
         1,
         false,
         {"PlayNotificationSound /snd/new mail.wav"}},
        {"everything",
         1,
         "",
         1,
         "mutt -f '/var/mail/my box'",
         1,
         0,
         1,
         1,
         false,
         {"PlayNotificationSound ", "StartProgram mutt [-f] [/var/mail/my box]", "ShowMainWindow",
          "ShowCheckReport topmost"}},
        {"client hides the main window",
         0,
         "",
         1,
         "thunderbird",
         0,
         1,
         0,
         1,
         true,
         {"StartProgram thunderbird", "MinimizeMainWindow"}},
        {"hidden main window stays hidden",
         0,
         "",
         1,
         "thunderbird",
         0,
         1,
         0,
         1,
         false,
         {"StartProgram thunderbird"}},
        {"empty client does nothing", 0, "", 1, "", 0, 1, 0, 1, true, {}},
        {"client that splits to nothing still minimises",
         0,
         "",
         1,
         "   ",
         0,
         1,
         0,
         1,
         true,
         {"MinimizeMainWindow"}},
        {"report not topmost", 0, "", 0, "", 0, 0, 1, 0, false, {"ShowCheckReport"}},
    };
    for (const Case& c : cases) {
        // A new world for each row, because reports add up in the notifier and calls add up in the
        // host.
        NotifierWorld w;
        w.settings.PlaySound = c.playSound;
        w.settings.SoundFile = c.soundFile;
        w.settings.StartEmail = c.startEmail;
        w.settings.EmailClient = c.emailClient;
        w.settings.ShowDisplay = c.showDisplay;
        w.settings.ClientHideDisplay = c.clientHide;
        w.settings.Message = c.message;
        w.settings.NotifyTopmost = c.topmost;
        w.host.m_bMainVisible = c.mainVisible;
        w.state.m_strCheckReport = "Message Report - x\r\n\r\n";
        w.notifier.NotifyNewMail();
        EXPECT_EQ(w.Actions(), c.actions) << c.name;
    }
}

TEST(Notifier, StartEmailClientIsEnabledOnlyWithAClient) {
    NotifierWorld w;
    // Fresh settings hold no client, so the command starts out disabled.
    EXPECT_FALSE(w.notifier.StartEmailClientEnabled());
    w.settings.EmailClient = "mutt";
    EXPECT_TRUE(w.notifier.StartEmailClientEnabled());
}

TEST(Notifier, CommandLinesSplitByShellWordRules) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes may open inside a word and join with their neighbours, and an empty pair still makes
    // an empty word. Within double quotes a backslash escapes the quote and the dollar sign but
    // stays in front of d, so "a \"b\" \$c \d" gives a "b" $c \d. Nothing is expanded: semicolons,
    // pipes and $(id) are plain text. An unclosed quote runs to the end of the line, and a
    // trailing backslash is kept.
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"thunderbird", {"thunderbird"}},
        {"  mutt   -f  box  ", {"mutt", "-f", "box"}},
        {"'/opt/My Mail/mail' -x", {"/opt/My Mail/mail", "-x"}},
        {"\"/opt/My Mail/mail\" \"a \\\"b\\\" \\$c \\d\"", {"/opt/My Mail/mail", "a \"b\" $c \\d"}},
        {"run My\\ Mail \\'x", {"run", "My Mail", "'x"}},
        {"a '' \"\" b", {"a", "", "", "b"}},
        {"pre'quoted part'post", {"prequoted partpost"}},
        {"no shell; rm -rf ~ $(id) `id` | x",
         {"no", "shell;", "rm", "-rf", "~", "$(id)", "`id`", "|", "x"}},
        {"unclosed 'quote here", {"unclosed", "quote here"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNotifier::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(Notifier, AQuotedWordIsReadBackAsThatOneWord) {
    struct Case {
        const char* word;
        const char* quoted;
    };
    // Quotes are added only where splitting would otherwise change the word. A single quote cannot
    // stand inside single quotes, so Ann's closes the quote, adds \' and opens it again:
    // 'Ann'\''s'. The empty word needs '' because it would otherwise vanish. The last row stays
    // bare since the splitter gives shell operators no meaning.
    const Case cases[] = {
        {"/usr/bin/thunderbird", "/usr/bin/thunderbird"},
        {"/opt/My Mail/mail client", "'/opt/My Mail/mail client'"},
        {"/home/me/Ann's apps/mail", "'/home/me/Ann'\\''s apps/mail'"},
        {"/tmp/a\"b\\c\td", "'/tmp/a\"b\\c\td'"},
        {"", "''"},
        {"$(id);`id`|x", "$(id);`id`|x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNotifier::QuoteWord(c.word), c.quoted) << c.word;
        EXPECT_EQ(CNotifier::SplitCommandLine(CNotifier::QuoteWord(c.word)),
                  std::vector<std::string>{c.word})
            << c.word;
    }
}

TEST(Notifier, TwoReportsBeforeOkStayTogetherEachWithItsRule) {
    NotifierWorld w;
    w.settings.Message = 1;
    const std::string first =
        "Message Report - November 14, 2023 22:13:20\r\n\r\nHome 2 new message(s)\r\n";
    const std::string second =
        "Message Report - November 14, 2023 22:33:20\r\n\r\nWork 1 new message(s)\r\n";
    w.state.m_strCheckReport = first;
    w.notifier.NotifyNewMail();
    // The state holds just the latest report; the notifier keeps the joined text, which is why
    // replacing m_strCheckReport below does not lose the first one.
    EXPECT_EQ(w.host.m_strReportText, first + kRule);
    w.state.m_strCheckReport = second;
    w.notifier.NotifyNewMail();
    EXPECT_EQ(w.host.m_strReportText, first + kRule + second + kRule);
    EXPECT_EQ(w.notifier.Reports(), first + kRule + second + kRule);
    // Shown (and so centred) again for the second report.
    EXPECT_EQ(w.host.CountOf("ShowCheckReport"), 2);
    EXPECT_TRUE(w.host.m_bReportTopmost);
}

TEST(Notifier, AfterOkTheNextReportStartsAFreshText) {
    // Both ways of closing the report hide it and empty the gathered text; only the main display
    // button also brings up the main window.
    for (bool viaMainDisplay : {false, true}) {
        NotifierWorld w;
        w.notifier.AppendReport("first\r\n");
        if (viaMainDisplay)
            w.notifier.ReportMainDisplay();
        else
            w.notifier.ReportDismissed();
        EXPECT_FALSE(w.host.m_bReportVisible);
        EXPECT_EQ(w.host.m_bMainVisible, viaMainDisplay);
        EXPECT_EQ(w.notifier.Reports(), "");
        w.notifier.AppendReport("second\r\n");
        EXPECT_EQ(w.host.m_strReportText, "second\r\n" + kRule);
    }
}

TEST(Notifier, AReportLeftOpenIsHiddenDuringACheckAndShownAfter) {
    NotifierWorld w;
    w.settings.NotifyTopmost = 0;
    w.notifier.AppendReport("first\r\n");
    ASSERT_TRUE(w.host.m_bReportVisible);

    // The argument 0 hides the report and 1 shows it again. Hiding keeps the gathered text, unlike
    // a dismissal, and showing it again adds no second rule.
    w.notifier.ShowPendingReport(0); // a check starts
    EXPECT_FALSE(w.host.m_bReportVisible);
    w.notifier.ShowPendingReport(1); // it ends without new mail
    EXPECT_TRUE(w.host.m_bReportVisible);
    EXPECT_EQ(w.host.m_strReportText, "first\r\n" + kRule);
    EXPECT_FALSE(w.host.m_bReportTopmost);

    // Already visible: not shown a second time.
    w.host.ClearCalls();
    w.notifier.ShowPendingReport(1);
    EXPECT_EQ(w.host.CountOf("ShowCheckReport"), 0);
}

TEST(Notifier, PendingReportDoesNothingWithoutReports) {
    NotifierWorld w;
    w.notifier.ShowPendingReport(0);
    // The end of a check without new mail must not open an empty report window.
    w.notifier.ShowPendingReport(1);
    EXPECT_TRUE(w.host.Calls().empty());
}

} // namespace
