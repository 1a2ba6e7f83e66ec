/*
 * Turns the shared watcher state and the settings into calls on the host: one tray picture at a
 * time, and a sound, client, window or report when new mail arrives. The tray picture is computed
 * afresh from the state at each UpdateTrayIcon, so code that changes the state has to call it
 * afterwards. Choosing the new-mail picture also sets m_bNewMailShown, which AcknowledgeNewMail
 * needs before it clears the count. Report texts gather in m_strReports until the user dismisses
 * them. SplitCommandLine and QuoteWord are a pair: what one writes, the other must read back.
 */
#include "CNotifier.h"

#include <string_view>

#include "CSettings.h"
#include "CWatcherHost.h"
#include "CWatcherState.h"

namespace {
const char* const kReportRule = "_____________________\r\n";

CTrayState Still(TrayImage image) {
    CTrayState tray;
    tray.eImage = image;
    return tray;
}
} // namespace

CNotifier::CNotifier(CWatcherState& state, const CSettings& settings, CWatcherHost& host)
    : m_state(state), m_settings(settings), m_host(host) {}

CTrayState CNotifier::TrayStateNow() {
    // The first rule that applies wins.
    if (m_state.m_bSuspended)
        return Still(TrayImage::Suspended);
    if (m_state.m_bDialing)
        return Still(TrayImage::Dialling);
    if (m_state.m_bChecking)
        return Still(TrayImage::Checking);
    if (m_state.m_nErrorTotal != 0 || m_state.m_bGeneralError)
        return Still(TrayImage::Error);
    if (m_state.m_nNewMail != 0) {
        // Set only after the rules above have been passed, so a pass that shows a check or an
        // error does not mark the new mail as shown.
        m_state.m_bNewMailShown = true;
        if (m_settings.FlashIcon == 0)
            return Still(TrayImage::NewMailFlash);
        CTrayState tray;
        tray.eImage = TrayImage::NewMail;
        tray.bFlash = true;
        tray.eFlashImage = TrayImage::NewMailFlash;
        return tray;
    }
    if (m_state.m_nWaitingTotal != 0) {
        CTrayState tray = Still(TrayImage::Waiting);
        tray.bEnsureVisible = true;
        return tray;
    }
    return Still(TrayImage::Idle);
}

void CNotifier::UpdateTrayIcon() {
    m_host.ShowTrayState(TrayStateNow());
}

void CNotifier::NotifyNewMail() {
    // Each step depends only on its own setting; none stops another.
    if (m_settings.PlaySound != 0)
        m_host.PlayNotificationSound(m_state.m_strCheckSound.empty() ? m_settings.SoundFile
                                                                     : m_state.m_strCheckSound);
    if (m_settings.StartEmail != 0)
        StartEmailClient();
    if (m_settings.ShowDisplay != 0)
        m_host.ShowMainWindow();
    if (m_settings.Message != 0)
        AppendReport(m_state.m_strCheckReport);
}

void CNotifier::StartEmailClient() {
    if (m_settings.EmailClient.empty())
        return;
    // A setting of blanks alone gives no words, and a quoted empty word gives an empty program
    // name; neither is started.
    std::vector<std::string> words = SplitCommandLine(m_settings.EmailClient);
    if (!words.empty() && !words.front().empty()) {
        std::string program = words.front();
        words.erase(words.begin());
        m_host.StartProgram(program, words);
    }
    // Minimising does not depend on the client having started.
    if (m_settings.ClientHideDisplay != 0 && m_host.IsMainWindowVisible())
        m_host.MinimizeMainWindow();
}

bool CNotifier::StartEmailClientEnabled() const {
    return !m_settings.EmailClient.empty();
}

void CNotifier::AppendReport(const std::string& text) {
    // Texts pile up until ReportDismissed: two checks before that show both reports in one window,
    // each followed by its rule.
    m_strReports += text;
    m_strReports += kReportRule;
    m_host.ShowCheckReport(m_strReports, m_settings.NotifyTopmost == 1);
}

void CNotifier::ShowPendingReport(int flag) {
    if (m_strReports.empty())
        return;
    // Any other flag changes nothing, and with 1 a window already shown is left as it is.
    if (flag == 0)
        m_host.HideCheckReport();
    else if (flag == 1 && !m_host.IsCheckReportShown())
        m_host.ShowCheckReport(m_strReports, m_settings.NotifyTopmost == 1);
}

void CNotifier::ReportDismissed() {
    m_host.HideCheckReport();
    m_strReports.clear();
}

void CNotifier::ReportMainDisplay() {
    m_host.ShowMainWindow();
    ReportDismissed();
}

void CNotifier::AcknowledgeNewMail() {
    if (!m_state.m_bNewMailShown || !m_host.IsMainWindowVisible())
        return;
    // Both fields are reset before the update because TrayStateNow reads the count: if it were
    // still non-zero, the new-mail rule could apply again and set the mark anew.
    m_state.m_bNewMailShown = false;
    m_state.m_nNewMail = 0;
    UpdateTrayIcon();
}

std::string CNotifier::QuoteWord(const std::string& word) {
    // An empty word needs its quotes too, since the splitter would otherwise find no word at all.
    if (!word.empty() && word.find_first_of(" \t\r\n'\"\\") == std::string::npos)
        return word;
    // A quote inside is closed, given as \' and opened again.
    std::string quoted = "'";
    // For example, it's becomes 'it'\''s', which the splitter joins again from the pieces it, '
    // and s.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> CNotifier::SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // an empty quoted word still counts
    enum class Quote { None, Single, Double } quote = Quote::None;

    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == Quote::Single) {
            if (c == '\'')
                quote = Quote::None;
            else
                word += c;
            continue;
        }
        if (quote == Quote::Double) {
            if (c == '"') {
                quote = Quote::None;
            } else if (c == '\\' && i + 1 < line.size() &&
                       std::string_view("\"\\$`\n").find(line[i + 1]) != std::string_view::npos) {
                // Inside double quotes a backslash is dropped only before one of these five
                // characters: "a\"b" gives a"b, while "a\b" keeps its backslash.
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // The string may have been moved from, so it is cleared to a known state before the
            // next word.
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the character is examined, so that '' counts as a word. Quotes do not end a
        // word either: a"b c"d gives the single word ab cd.
        inWord = true;
        if (c == '\'') {
            quote = Quote::Single;
        } else if (c == '"') {
            quote = Quote::Double;
        } else if (c == '\\') {
            // A backslash keeps the next character literally; a trailing one stays itself.
            if (i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else {
            word += c;
        }
    }
    // An unclosed quote runs to the end of the line.
    if (inWord)
        words.push_back(std::move(word));
    return words;
}
