// Pictures of the filter views for scripts/screenshot.sh (not a test): each
// rule list, the Filter Setup dialog for each list, the spam settings form
// read-only and in edit mode, and Test a Message with its result. Run on a
// real display (Xvfb) inside a temporary home; writes PNGs to the folder
// given as the first argument.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CReviewPictures.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CFilterSetupDialog.h"
#include "dialogs/CTestMessageDlg.h"
#include "filter/CFilterEngine.h"
#include "forms/CRuleValidation.h"
#include "forms/CSpamSettingsForm.h"
#include "guikit/CMessageBox.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"

namespace {

// The engine makes the rule in the given list and hands back a pointer, so the fields are set in
// place and nothing is added afterwards. Callers that need a header argument must pass 0 for the
// address part to reach it.
void Rule(CFilterEngine& engine, CRuleList& list, std::int32_t condition, const char* value,
          std::int32_t action, std::int32_t hits, std::int32_t part = 0, std::int32_t header = 0,
          const char* headerName = "") {
    CFilterElement* rule = engine.NewRule(list);
    rule->m_nCondition = condition;
    rule->m_strValue = value;
    rule->m_nAction = action;
    rule->m_nHits = hits;
    rule->m_nAddressPart = part;
    rule->m_nHeader = header;
    rule->m_strHeader = headerName;
}

// Gives the subject list four rules and the other three lists two each. main selects row 0 of
// every list and opens the dialog on the rule at index 1, so no list may shrink below that.
void Fill(CFilterEngine& engine) {
    Rule(engine, engine.m_arrSubject, FC_CONTAINS, "viagra", FA_DELETE, 17);
    Rule(engine, engine.m_arrSubject, FC_STARTS_WITH, "ADV:", FA_DELETE, 4);
    Rule(engine, engine.m_arrSubject, FC_IS_UPPERCASE, "", FA_QUERY, 2);
    Rule(engine, engine.m_arrSubject, FC_CONTAINS_WORD, "invoice", FA_ACCEPT, 9);
    Rule(engine, engine.m_arrSender, FC_ENDS_WITH, ".biz", FA_QUERY, 3, AP_DOMAIN_NAME);
    Rule(engine, engine.m_arrSender, FC_EQUALS, "offers@shop.example", FA_DELETE, 12);
    // The two header rules show both ways to pick a header: by the number 25 with no name, and by
    // -1 with the name spelled out.
    Rule(engine, engine.m_arrHeader, FC_CONTAINS, "Bulk Mailer", FA_DELETE, 5, 0, 25);
    Rule(engine, engine.m_arrHeader, FC_IS_PRESENT, "", FA_QUERY, 1, 0, -1, "X-Spam-Flag");
    Rule(engine, engine.m_arrFriend, FC_EQUALS, "mum@family.example", FA_ACCEPT, 30);
    Rule(engine, engine.m_arrFriend, FC_CONTAINS, "work.example", FA_ACCEPT, 8, AP_DOMAIN_NAME);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList boxes;
    SetUpTestApplication(boxes);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    CMemoryProfileStore profile;
    CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock clock;
    CMainFrame frame(profile, dialer, clock, TestFrameOptions());
    if (!frame.Create())
        return 1;
    CMailWatcher& watcher = frame.Watcher();
    Fill(watcher.Engine());
    // The folder and the file name are joined with no separator, so DataFolder() has to end in
    // one. If the file cannot be opened, the pictures are still taken, without these three
    // entries.
    QFile blacklist(QString::fromStdString(watcher.DataFolder() + "BList.lst"));
    if (blacklist.open(QIODevice::WriteOnly))
        blacklist.write("spam@junk.example\r\n@bulk-mail.example\r\noffers@cheap.example\r\n");
    blacklist.close();
    frame.resize(1100, 620);
    frame.show();
    SettleWindows();

    bool ok = true;
    for (const char* name : {"Subject", "Sender", "Header", "Friends"}) {
        frame.ShowFilterList(name);
        frame.FilterView()->SelectRow(0);
        // The call stands to the left of "&& ok", here and below, so one failed picture neither
        // stops the later ones nor is forgotten in the exit code.
        ok = SavePicture(&frame, out + "/filters-" + QString(name).toLower() + ".png") && ok;
    }
    // The dialog for each list, on its second rule (the first for friends).
    for (auto [kind, name] :
         {std::pair{FilterList::Subject, "Subject"}, std::pair{FilterList::Sender, "Sender"},
          std::pair{FilterList::Header, "Header"}, std::pair{FilterList::Friends, "Friends"}}) {
        // The list is looked up by the base name of the kind and used without a null check, as is
        // its rule at index 1, for all four lists.
        CRuleList& list = *watcher.Engine().ListByName(CRuleValidation::BaseName(kind));
        CFilterSetupDialog dialog(watcher.Engine(), kind, name, *list.At(1), &frame);
        dialog.show();
        ok = SavePicture(&dialog, out + "/setup-" + QString(name).toLower() + ".png") && ok;
        if (kind == FilterList::Subject) {
            // The condition is found by its visible text. A changed wording would make findText
            // return -1, and the box would then show no condition at all.
            dialog.Condition()->setCurrentIndex(dialog.Condition()->findText("Is blank"));
            ok = SavePicture(&dialog, out + "/setup-subject-is-blank.png") && ok;
        }
        dialog.reject();
    }

    {
        // New, then OK on the untouched rule: refused, the dialog stays.
        const CFilterElement fresh;
        CFilterSetupDialog dialog(watcher.Engine(), FilterList::Subject, "Subject", fresh, &frame);
        dialog.show();
        ok = SavePicture(&dialog, out + "/setup-new-rule.png") && ok;
        // The refusal is built from the validation's own text instead of by pressing OK. show()
        // does not wait for an answer, so the code can go on to take the picture.
        const auto refusal = CMessageBox::Make(&dialog, CRuleValidation::kBlankValueRefusal,
                                               CMessageSink::Icon::Warning);
        refusal->show();
        ok = SavePicture(refusal.get(), out + "/setup-blank-refused.png") && ok;
        refusal->hide();
        dialog.reject();
    }

    frame.ShowFilterList("Other");
    CFilteringFormView* form = frame.SpamForm();
    ok = SavePicture(&frame, out + "/form-readonly.png") && ok;
    // The same button is clicked once to start editing and once more after the picture. It is
    // found by its object name, which has to stay "editButton".
    form->findChild<QPushButton*>("editButton")->click();
    form->Editor()->setFocus();
    ok = SavePicture(&frame, out + "/form-edit.png") && ok;
    form->findChild<QPushButton*>("editButton")->click();
    {
        // The question before a size test deletes every message.
        const auto question = CMessageBox::MakeQuestion(
            &frame, QString(CSpamSettingsForm::kEveryMessageWarning) + "\n\nKeep this setting?",
            CMessageBox::Buttons::YesNo, true);
        question->show();
        ok = SavePicture(question.get(), out + "/form-every-message-question.png") && ok;
    }

    frame.ShowFilterList("Subject");
    CTestMessageDlg test(watcher.Engine(), &frame);
    test.SetMessage("From: \"Shop\" <offers@shop.example>\r\nTo: you@home.example\r\n"
                    "Subject: Last chance\r\nX-Mailer: Bulk Mailer 2.0\r\n",
                    4200, "A pasted header.");
    // The test runs before the dialog is shown, so the picture has the result in it.
    test.RunTest();
    test.show();
    ok = SavePicture(&test, out + "/test-message.png") && ok;
    test.reject();
    if (!boxes.isEmpty())
        std::printf("message boxes: %s\n", qPrintable(boxes.join(" | ")));
    return ok ? 0 : 1;
}
