// The filter list with the Filter Setup dialog, the spam settings form with
// the blacklist editor, and Test a Message, in the real main window on the
// real core, offscreen.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolBar>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CTestFiles.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CFilterSetupDialog.h"
#include "dialogs/CTestMessageDlg.h"
#include "filter/CFilterEngine.h"
#include "filter/CRuleFile.h"
#include "forms/CFilterColumns.h"
#include "forms/CRuleValidation.h"
#include "forms/CSpamSettingsForm.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CMessageInfo.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilterListModel.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

// Puts a rule straight into the engine, past the dialog and past saving. A case can so start with
// rules in memory and no rule file on disk; the view shows them when the list is shown next.
CFilterElement* AddRule(CRuleList& list, CFilterEngine& engine, const std::string& value,
                        std::int32_t action = FA_DELETE) {
    CFilterElement* rule = engine.NewRule(list);
    rule->m_strValue = value;
    rule->m_nAction = action;
    return rule;
}

// Leaves out columns that the view hides, so the result is what the user sees and not all that the
// model has.
QStringList HeaderTitles(const CFilterView& view) {
    QStringList titles;
    for (int i = 0; i < view.model()->columnCount(); ++i)
        if (!view.isColumnHidden(i))
            titles << view.model()->headerData(i, Qt::Horizontal).toString();
    return titles;
}

// Reads the display text by model column. The Subject and Header cases use column 0 to recognise a
// row: its title is "Icon", but its text is the rule's value.
QString Cell(const CFilterView& view, int row, int column) {
    return view.model()->index(row, column).data().toString();
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Finds a control by its object name at any depth below the parent, so renaming an object in a
// form breaks the cases here. The warning names the missing child before a caller uses the null
// pointer.
template <typename T> T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    if (!child)
        qWarning("no child %s", name);
    return child;
}

} // namespace

class FilterViewsTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;
    CMemoryProfileStore m_profile;
    std::unique_ptr<CMainFrame> m_frame;

    CFilterEngine& Engine() { return m_frame->Watcher().Engine(); }
    std::string DataFile(const char* name) { return m_frame->Watcher().DataFolder() + name; }
    CFilterView& ListView(const QString& name) {
        m_frame->ShowFilterList(name);
        return *m_frame->FilterView();
    }
    CFilteringFormView& Form() {
        m_frame->ShowFilterList("Other");
        return *m_frame->SpamForm();
    }
    bool Enabled(int id) { return m_frame->Router().QueryCommand(id).bEnabled; }

private slots:
    // Qt Test runs this before every case. The recorded message boxes outlive a case, so they are
    // cleared, and the folders are emptied before the window is made, so that it starts without
    // rule files, blacklist or settings.
    void init() {
        CMessageBox::Recorded()->clear();
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME"));
        QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
        // Replaced while no window exists: cleanup() has destroyed the last one, and the new one
        // is made on the next line.
        m_profile = CMemoryProfileStore();
        m_frame = MakeFrame(m_profile, m_dialer, m_clock);
        QVERIFY(m_frame->Create());
        m_frame->show();
    }
    // Destroys the window at the end of the case, before init() removes the folders and replaces
    // the profile it was made with.
    void cleanup() { m_frame.reset(); }

    void columnsFollowTheListKind() {
        AddRule(Engine().m_arrSender, Engine(), "a");
        AddRule(Engine().m_arrSender, Engine(), "b");
        CFilterView& view = ListView("Subject");
        QCOMPARE(m_frame->ActiveView(), static_cast<QWidget*>(&view));
        QVERIFY(m_frame->FilterBar()->isVisible());
        QCOMPARE(HeaderTitles(view),
                 (QStringList{"Icon", "Condition", "Matches", "Case", "Action", "Hits"}));
        QCOMPARE(view.columnWidth(3), 60);
        QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
        ListView("Sender");
        QCOMPARE(resets.count(), 1);
        QCOMPARE(HeaderTitles(view), (QStringList{"Icon", "Address/Domain", "Condition", "Matches",
                                                  "Case", "Action", "Hits"}));
        // 100 pixels, or wider where its title needs more.
        QCOMPARE(view.columnWidth(1), std::max(100, view.header()->sectionSizeHint(1)));
        QCOMPARE(Cell(view, 1, 3), QString("b"));
        QCOMPARE(Cell(view, 1, 5), QString("Delete"));
        // The same node again refills the rows only; the user's widths stay.
        view.setColumnWidth(1, 222);
        ListView("Sender");
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(view.columnWidth(1), 222);
        ListView("Subject");
        QCOMPARE(resets.count(), 2);
        QCOMPARE(view.model()->columnCount(), 6);
        ListView("Friends");
        QCOMPARE(HeaderTitles(view), (QStringList{"What", "Condition", "Matches", "Case", "Hits"}));
        QCOMPARE(view.ListName(), QString("Friends"));
        // The action picture sits in column 0.
        CFilterView& sender = ListView("Sender");
        const QPixmap cross = sender.model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(cross.size(), QSize(16, 16));
        QVERIFY(sender.model()->index(0, 1).data(Qt::DecorationRole).isNull());
    }

    void aRuleTextThatLooksLikeMarkupIsShownAsTyped() {
        const std::string value = "<b>offer</b> <img src=x width=4000> <spam@junk.org>";
        AddRule(Engine().m_arrSubject, Engine(), value);
        CFilterView& view = ListView("Subject");
        QCOMPARE(Cell(view, 0, 0), QString::fromStdString(value));
        const QString tip = view.model()->index(0, 0).data(Qt::ToolTipRole).toString();
        QCOMPARE(ShownTip(tip), QString::fromStdString(value));
    }

    void everyColumnTitleFitsItsColumn() {
        const std::pair<const char*, FilterList> lists[] = {{"Subject", FilterList::Subject},
                                                            {"Sender", FilterList::Sender},
                                                            {"Header", FilterList::Header},
                                                            {"Friends", FilterList::Friends}};
        for (const auto& [list, kind] : lists) {
            CFilterView& view = ListView(list);
            QHeaderView* header = view.header();
            const auto columns = CFilterColumns::Columns(kind);
            for (int i = 0; i < header->count(); ++i) {
                if (view.isColumnHidden(i))
                    continue;
                const QString title = view.model()->headerData(i, Qt::Horizontal).toString();
                // The title, its margins and the sort mark fit.
                QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                         qPrintable(QString(list) + ": " + title));
                QVERIFY2(header->sectionSize(i) >= columns[size_t(i)].nWidth, qPrintable(title));
            }
        }
    }

    void theViewMenuShowsTheFirstList() {
        AddRule(Engine().m_arrSubject, Engine(), "cheap");
        m_frame->Router().OnCommand(Cmd::ShowFilters);
        QCOMPARE(m_frame->FilterView()->ListName(), QString("Subject"));
        QCOMPARE(m_frame->FilterView()->model()->rowCount(), 1);
        // Later it shows the list chosen last.
        ListView("Header");
        m_frame->Router().OnCommand(Cmd::ShowEmails);
        m_frame->Router().OnCommand(Cmd::ShowFilters);
        QCOMPARE(m_frame->FilterView()->ListName(), QString("Header"));
    }

    void addShowsTheDefaultsAndCancelLeavesTheList() {
        CFilterView& view = ListView("Subject");
        QStringList conditions;
        QString condition, action, ifText;
        view.SetDialogRunner([&](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            conditions = Items(setup.Condition());
            condition = setup.Condition()->currentText();
            action = setup.Action()->currentText();
            ifText = setup.IfText()->text();
            return int(QDialog::Rejected);
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(condition, QString("Contains"));
        QCOMPARE(action, QString("Delete"));
        QCOMPARE(ifText, QString("If Subject"));
        QVERIFY(!conditions.contains("Is present"));
        QVERIFY(!conditions.contains("Is missing"));
        QCOMPARE(conditions.size(), 13);
        QCOMPARE(Engine().m_arrSubject.Count(), size_t(0));
        QCOMPARE(view.model()->rowCount(), 0);
        QVERIFY(!CTestFiles::Exists(DataFile("Subject.flt")));
    }

    void typingStartsInTheTextToMatch() {
        // The first keys go to the text (the header name for a header rule),
        // typed over what the rule held, and leave the condition alone.
        AddRule(Engine().m_arrSubject, Engine(), "old text", FA_DELETE);
        AddRule(Engine().m_arrSender, Engine(), "old.example", FA_DELETE);
        CFilterElement* header = AddRule(Engine().m_arrHeader, Engine(), "yes", FA_DELETE);
        header->m_nHeader = -1;
        header->m_strHeader = "X-Old";
        struct CCase {
            const char* list;
            const char* typed;
            QString value;  // the text box afterwards
            QString header; // the header box afterwards, "" where there is none
        };
        const std::vector<CCase> cases = {
            {"Subject", "casino", "casino", ""},
            {"Sender", "casino.example", "casino.example", ""},
            {"Header", "X-Casino", "yes", "X-Casino"},
        };
        for (const CCase& c : cases) {
            CFilterView& view = ListView(c.list);
            view.SelectRow(0);
            bool active = false;
            QString condition, value, headerText;
            view.SetDialogRunner([&](QDialog& dialog) {
                auto& setup = static_cast<CFilterSetupDialog&>(dialog);
                const QString before = setup.Condition()->currentText();
                dialog.show();
                active = QTest::qWaitForWindowActive(&dialog);
                QTest::keyClicks(QApplication::focusWidget(), c.typed);
                condition = setup.Condition()->currentText() == before ? "unchanged" : "changed";
                value = setup.Value()->text();
                headerText =
                    setup.HeaderName()->isVisible() ? setup.HeaderName()->currentText() : "";
                return int(QDialog::Rejected);
            });
            m_frame->Router().OnCommand(Cmd::ModifyFilter);
            QVERIFY2(active, c.list);
            QCOMPARE(condition, QString("unchanged"));
            QCOMPARE(value, c.value);
            QCOMPARE(headerText, c.header);
        }
    }

    void addWithOkSavesAndSelectsTheNewRow() {
        AddRule(Engine().m_arrSubject, Engine(), "first");
        CFilterView& view = ListView("Subject");
        view.SetDialogRunner([](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            setup.Value()->setText("viagra");
            setup.Action()->setCurrentIndex(1);
            setup.accept();
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(Engine().m_arrSubject.Count(), size_t(2));
        QCOMPARE(view.SelectedRow(), 1);
        QCOMPARE(Cell(view, 1, 0), QString("viagra"));
        QCOMPARE(Cell(view, 1, 4), QString("Query"));
        QCOMPARE(CTestFiles::Read(DataFile("Subject.flt")),
                 CRuleFile::Bytes(Engine().m_arrSubject));
        QCOMPARE(CTestFiles::Read(DataFile("Friend.flt")), CRuleFile::Bytes(Engine().m_arrFriend));
    }

    // A check that runs while the dialog of a new rule is open (the timers
    // keep running) meets only the confirmed rules: the untouched new rule,
    // Contains "" with Delete, would delete every message on the server.
    void aNewRuleTakesPartOnlyAfterOk() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(server.Deliver("alice", "From: bob@example.org\r\nTo: alice@example.org\r\n"
                                        "Reply-To: bob@example.org\r\nSubject: lunch\r\n\r\n" +
                                            std::string(500, 'x') + "\r\n"));
        AddAccount(*m_frame, "alice", server.Port(), "alice", "secret");
        CPopAccounts* account = m_frame->Watcher().AccountAt(0);
        CFilterView& view = ListView("Subject");
        int onServer = -1;
        std::size_t inList = 99;
        view.SetDialogRunner([&](QDialog&) {
            m_frame->Watcher().CheckAll();
            onServer = server.MessageCount("alice");
            inList = Engine().m_arrSubject.Count();
            return int(QDialog::Rejected);
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(onServer, 1);
        QCOMPARE(inList, size_t(0));
        QCOMPARE(account->MessageCount(), 1);
        QCOMPARE(Engine().m_arrSubject.Count(), size_t(0));
        // The check saved the filter files: they hold no unconfirmed rule.
        QCOMPARE(CTestFiles::Read(DataFile("Subject.flt")),
                 CRuleFile::Bytes(Engine().m_arrSubject));
        QVERIFY(CTestFiles::Read(DataFile("TarnwickLog.txt")).find("Delet") == std::string::npos);
        QCOMPARE(view.model()->rowCount(), 0);
    }

    // New, then Return on the untouched dialog: Contains "" is refused with
    // a message, the dialog stays open with the cursor in the text; typed
    // text makes the rule.
    void anEmptyComparisonTextIsRefused() {
        CFilterView& view = ListView("Sender");
        QStringList shown;
        bool stayed = false;
        bool cursorInText = false;
        view.SetDialogRunner([&](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            dialog.show();
            dialog.activateWindow();
            if (!QTest::qWaitForWindowActive(&dialog))
                return int(QDialog::Rejected);
            setup.Condition()->setFocus();
            QTest::keyClick(setup.Condition(), Qt::Key_Return);
            shown = *CMessageBox::Recorded();
            stayed = dialog.isVisible() && dialog.result() != QDialog::Accepted;
            cursorInText = QApplication::focusWidget() == setup.Value();
            QTest::keyClicks(setup.Value(), "lottery.example");
            QTest::keyClick(setup.Value(), Qt::Key_Return);
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(shown, QStringList{QString("[Warning] ") + CRuleValidation::kBlankValueRefusal});
        QVERIFY(stayed);
        QVERIFY(cursorInText);
        QCOMPARE(Engine().m_arrSender.Count(), size_t(1));
        QCOMPARE(Engine().m_arrSender.At(0)->m_strValue, std::string("lottery.example"));
        QCOMPARE(CTestFiles::Read(DataFile("Sender.flt")), CRuleFile::Bytes(Engine().m_arrSender));
    }

    void removeSelectsTheRowThatTakesItsPlace() {
        for (const char* value : {"a", "b", "c"})
            AddRule(Engine().m_arrSubject, Engine(), value);
        CFilterView& view = ListView("Subject");
        view.SelectRow(2);
        m_frame->Router().OnCommand(Cmd::DeleteFilter);
        QCOMPARE(view.SelectedRow(), 1);
        QCOMPARE(view.model()->rowCount(), 2);
        QCOMPARE(CTestFiles::Read(DataFile("Subject.flt")),
                 CRuleFile::Bytes(Engine().m_arrSubject));
        view.SelectRow(0);
        m_frame->Router().OnCommand(Cmd::DeleteFilter);
        QCOMPARE(view.SelectedRow(), 0);
        QCOMPARE(Cell(view, 0, 0), QString("b"));
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(view.SelectedRow(), -1);
        QVERIFY(Engine().m_arrSubject.Empty());
        QVERIFY(!Enabled(Cmd::DeleteFilter));
        QVERIFY(!Enabled(Cmd::ModifyFilter));
        QVERIFY(Enabled(Cmd::NewFilter));
    }

    // An empty list says how to fill it.
    void emptyListsSayHowToAddARule() {
        CFilterView& friends = ListView("Friends");
        QCOMPARE(friends.EmptyText(), QString(CFilterView::kNoFriends));
        CFilterView& subject = ListView("Subject");
        QCOMPARE(subject.EmptyText(), QString(CFilterView::kNoRules));
        AddRule(Engine().m_arrSubject, Engine(), "a");
        CFilterView& filled = ListView("Subject");
        filled.FillFilterRows();
        QCOMPARE(filled.EmptyText(), QString());
    }

    void moveEnablingAndNoSave() {
        for (const char* value : {"a", "b", "c"})
            AddRule(Engine().m_arrHeader, Engine(), value);
        CFilterView& view = ListView("Header");
        QVERIFY(!Enabled(Cmd::MoveFilterUp));
        QVERIFY(!Enabled(Cmd::MoveFilterDown));
        view.SelectRow(0);
        QVERIFY(!Enabled(Cmd::MoveFilterUp));
        QVERIFY(Enabled(Cmd::MoveFilterDown));
        QVERIFY(m_frame->Commands().Action(Cmd::MoveFilterDown)->isEnabled());
        m_frame->Router().OnCommand(Cmd::MoveFilterDown);
        QCOMPARE(view.SelectedRow(), 1);
        QCOMPARE(Engine().m_arrHeader.At(1)->m_strValue, std::string("a"));
        QCOMPARE(Cell(view, 0, 0), QString("b"));
        m_frame->Router().OnCommand(Cmd::MoveFilterDown);
        QCOMPARE(view.SelectedRow(), 2);
        QVERIFY(!Enabled(Cmd::MoveFilterDown));
        QVERIFY(Enabled(Cmd::MoveFilterUp));
        QTest::keyClick(&view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Cell(view, 2, 0), QString("c"));
        QCOMPARE(view.SelectedRow(), 1);
        QVERIFY(!CTestFiles::Exists(DataFile("Header.flt")));
        // The list's context menu follows the same rules.
        QMenu* menu = m_frame->ContextMenu(PopupMenu::FilterList);
        QVERIFY(menu);
        view.SelectRow(0);
        emit menu->aboutToShow();
        QStringList enabled;
        for (QAction* action : menu->actions())
            if (action->isEnabled())
                enabled << action->text();
        QCOMPARE(enabled, (QStringList{"&New...", "&Modify...", "&Delete", "Move Do&wn",
                                       "&Test a Message..."}));
        // Copy and Select All are not the list's.
        QVERIFY(!Enabled(Cmd::Copy));
        QVERIFY(!Enabled(Cmd::SelectAll));
    }

    void headerNamesAreStoredAsChosenOrTrimmed() {
        CFilterView& view = ListView("Header");
        QString chosen = "X-Mailer";
        QStringList names;
        view.SetDialogRunner([&](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            names = Items(setup.HeaderName());
            if (chosen.trimmed() == chosen)
                setup.HeaderName()->setCurrentIndex(setup.HeaderName()->findText(chosen));
            else
                setup.HeaderName()->setEditText(chosen);
            setup.Value()->setText("v");
            setup.accept();
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(names.size(), 29);
        QCOMPARE(Engine().m_arrHeader.At(0)->m_nHeader, 25);
        QCOMPARE(Cell(view, 0, 1), QString("X-Mailer"));
        chosen = " X-Custom ";
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(Engine().m_arrHeader.At(1)->m_nHeader, -1);
        QCOMPARE(Engine().m_arrHeader.At(1)->m_strHeader, std::string("X-Custom"));
        QCOMPARE(Cell(view, 1, 1), QString("X-Custom"));
        // A header name of blanks is refused; the dialog stays open.
        chosen = "   ";
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(Engine().m_arrHeader.Count(), size_t(2));
        QCOMPARE(*CMessageBox::Recorded(),
                 QStringList{"[Warning] The Header line cannot be blank"});
        QCOMPARE(CTestFiles::Read(DataFile("Header.flt")), CRuleFile::Bytes(Engine().m_arrHeader));
    }

    void isBlankEmptiesTheHiddenText() {
        AddRule(Engine().m_arrSubject, Engine(), "abc");
        CFilterView& view = ListView("Subject");
        view.SelectRow(0);
        bool hidden = false;
        view.SetDialogRunner([&](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            setup.Condition()->setCurrentIndex(setup.Condition()->findText("Is blank"));
            hidden = setup.Value()->isHidden() && setup.CaseMatters()->isHidden();
            setup.accept();
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::ModifyFilter);
        QVERIFY(hidden);
        QCOMPARE(Engine().m_arrSubject.At(0)->m_strValue, std::string());
        QCOMPARE(Engine().m_arrSubject.At(0)->m_nCondition, FC_IS_BLANK);
        QCOMPARE(Cell(view, 0, 1), QString("Is blank"));
    }

    void untouchedValuesKeepTheirBytes() {
        // Not UTF-8, a control character and 100 KB: all come back as they were.
        const std::string value = "caf\xE9\x01" + std::string(100 * 1024, 'x');
        AddRule(Engine().m_arrSubject, Engine(), value);
        CFilterView& view = ListView("Subject");
        QVERIFY(Cell(view, 0, 0).size() < 400);
        QVERIFY(Cell(view, 0, 0).contains(QChar(0x2401)));
        view.SelectRow(0);
        view.SetDialogRunner([](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            setup.CaseMatters()->setChecked(true);
            setup.accept();
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::ModifyFilter);
        QCOMPARE(Engine().m_arrSubject.At(0)->m_strValue, value);
        QCOMPARE(Engine().m_arrSubject.At(0)->m_bCaseMatters, 1);
    }

    void friendsDialogAndTheBlankFriend() {
        CFilterView& view = ListView("Friends");
        QStringList conditions;
        bool actionHidden = false, pictureShown = false, partShown = false;
        view.SetDialogRunner([&](QDialog& dialog) {
            auto& setup = static_cast<CFilterSetupDialog&>(dialog);
            conditions = Items(setup.Condition());
            actionHidden = setup.Action()->isHidden();
            pictureShown = !setup.Picture()->isHidden();
            partShown = !setup.AddressPart()->isHidden() && setup.HeaderName()->isHidden();
            setup.accept();
            setup.AddressPart()->setCurrentIndex(1);
            setup.accept();
            setup.Value()->setText("friends.org");
            setup.accept();
            return dialog.result();
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QCOMPARE(conditions, (QStringList{"Equals", "Contains"}));
        QVERIFY(actionHidden);
        QVERIFY(pictureShown);
        QVERIFY(partShown);
        QCOMPARE(*CMessageBox::Recorded(),
                 (QStringList{"[Warning] The Email Address line cannot be blank",
                              "[Warning] The Domain Name line cannot be blank"}));
        QCOMPARE(Engine().m_arrFriend.Count(), size_t(1));
        QCOMPARE(Engine().m_arrFriend.At(0)->m_nAddressPart, AP_DOMAIN_NAME);
        QCOMPARE(Cell(view, 0, 1), QString("Domain Name"));
    }

    void senderDialogOffersNoHeaderOnlyConditions() {
        CFilterView& view = ListView("Sender");
        QStringList conditions;
        view.SetDialogRunner([&](QDialog& dialog) {
            conditions = Items(static_cast<CFilterSetupDialog&>(dialog).Condition());
            return int(QDialog::Rejected);
        });
        m_frame->Router().OnCommand(Cmd::NewFilter);
        QVERIFY(!conditions.contains("Is present"));
        QVERIFY(!conditions.contains("Is missing"));
        QVERIFY(conditions.contains("Starts with a number"));
    }

    void smallMessageActionRoundTrip() {
        // Set before the form is shown, because the form reads the settings at that moment: 1
        // checks the Query button, 2 the Delete button.
        m_frame->Watcher().Settings().SmallMsgAction = 1;
        CFilteringFormView& form = Form();
        QVERIFY(m_frame->FilterBar()->isHidden());
        auto* query = Child<QRadioButton>(&form, "smallQuery");
        auto* remove = Child<QRadioButton>(&form, "smallDelete");
        QVERIFY(query->isChecked());
        remove->click();
        auto* invalid = Child<QComboBox>(&form, "invalidAction");
        invalid->setCurrentIndex(0);
        // Qt sends activated() for a choice by the user and not for setCurrentIndex(), so the case
        // sends it to act as one.
        emit invalid->activated(0);
        // Leaving the form is the step that carries its state into the settings.
        ListView("Subject");
        QCOMPARE(m_frame->Watcher().Settings().SmallMsgAction, 2);
        QCOMPARE(m_frame->Watcher().Settings().InvalidAction, 0);
        // The settings were saved with the form.
        CSettings saved;
        // Reading the profile into a new object shows that the values were written there and not
        // just changed in memory.
        saved.LoadSettings(m_profile);
        QCOMPARE(saved.SmallMsgAction, 2);
        QCOMPARE(saved.InvalidAction, 0);
        // Shown again, the form starts from the settings.
        Form();
        // The same controls are still there after the return, so the pointers from above remain
        // usable.
        QVERIFY(remove->isChecked());
        QCOMPARE(invalid->currentText(), QString("Accept"));
    }

    // "Larger than 0 bytes" with "Delete the item" deletes every message on
    // the server: typed or clicked, the form asks (No is the answer when
    // none is queued) and goes back to the former test unless told Yes.
    void aSizeTestThatDeletesEveryMessageIsAskedAbout() {
        CSettings& settings = m_frame->Watcher().Settings();
        settings.LargeMsgCheck = 1;
        settings.LargeMsgAction = 2;
        settings.MaxSize = 25000;
        CFilteringFormView& form = Form();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        auto* box = Child<QLineEdit>(&form, "maxSize");
        const QString question = QString("[Question] ") + CSpamSettingsForm::kEveryMessageWarning +
                                 "\n\nKeep this setting?";
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "0");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(*CMessageBox::Recorded(), QStringList{question});
        QCOMPARE(box->text(), QString("25000"));
        ListView("Subject");
        QCOMPARE(settings.MaxSize, 25000u);

        // Query at 0 bytes deletes nothing; choosing Delete then asks.
        CMessageBox::Recorded()->clear();
        settings.LargeMsgAction = 1;
        settings.MaxSize = 0;
        Form();
        auto* remove = Child<QRadioButton>(&form, "largeDelete");
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(*CMessageBox::Recorded(), QStringList{question});
        QVERIFY(Child<QRadioButton>(&form, "largeQuery")->isChecked());
        CMessageBox::Answer(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(CMessageBox::Recorded()->size(), 2);
        QVERIFY(remove->isChecked());
        ListView("Subject");
        QCOMPARE(settings.LargeMsgAction, 2);
        QCOMPARE(settings.MaxSize, 0u);
        // Once it stands, other changes ask nothing; switching the test off
        // and on again asks again.
        Form();
        QTest::mouseClick(Child<QCheckBox>(&form, "smallCheck"), Qt::LeftButton);
        QCOMPARE(CMessageBox::Recorded()->size(), 2);
        auto* check = Child<QCheckBox>(&form, "largeCheck");
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(CMessageBox::Recorded()->size(), 3);
        QVERIFY(!check->isChecked());
        ListView("Subject");
        QCOMPARE(settings.LargeMsgCheck, 0);
    }

    void blacklistControlsFollowTheChecks() {
        CSettings& settings = m_frame->Watcher().Settings();
        // These three values together allow the domain query: blacklist on, action 2 for Delete,
        // and domain check on. The steps below take away one at a time.
        settings.BlacklistCheck = 1;
        settings.BlacklistAction = 2;
        settings.BlacklistDomainCheck = 1;
        CFilteringFormView& form = Form();
        auto* check = Child<QCheckBox>(&form, "blacklistCheck");
        auto* domainQuery = Child<QCheckBox>(&form, "domainQuery");
        auto* domainCheck = Child<QCheckBox>(&form, "domainCheck");
        QVERIFY(domainQuery->isEnabled());
        // With Query as the action the domain query is greyed; back on Delete it is available
        // again.
        Child<QRadioButton>(&form, "blacklistQuery")->click();
        QVERIFY(!domainQuery->isEnabled());
        Child<QRadioButton>(&form, "blacklistDelete")->click();
        QVERIFY(domainQuery->isEnabled());
        // Without the domain check there is nothing for the domain query to refine, so it goes
        // grey too.
        domainCheck->click();
        QVERIFY(!domainQuery->isEnabled());
        domainCheck->click();
        // Turning off the whole blacklist works in two ways: the editor and its companions are
        // hidden, while the action buttons and the domain query stay in sight but are greyed.
        check->click();
        for (const char* name : {"blacklistEditor", "editButton", "itemCount", "domainCheck"})
            QVERIFY2(Child<QWidget>(&form, name)->isHidden(), name);
        QVERIFY(!Child<QRadioButton>(&form, "blacklistDelete")->isEnabled());
        QVERIFY(!Child<QRadioButton>(&form, "blacklistQuery")->isEnabled());
        QVERIFY(!domainQuery->isEnabled());
        check->click();
        QVERIFY(!form.Editor()->isHidden());
        QVERIFY(domainQuery->isEnabled());
        // The size boxes follow their checks.
        auto* small = Child<QCheckBox>(&form, "smallCheck");
        // Reads the starting state instead of assuming it, so the case holds for either default of
        // the small-message check.
        const bool wasOn = small->isChecked();
        small->click();
        QCOMPARE(Child<QLineEdit>(&form, "minSize")->isEnabled(), !wasOn);
        QCOMPARE(Child<QRadioButton>(&form, "smallQuery")->isEnabled(), !wasOn);
    }

    void providerVerdictsAreQueriedUntilTheUserChoosesDelete() {
        // A profile from before these tests reads with their defaults.
        m_frame->Watcher().LoadSettings();
        CFilteringFormView& form = Form();
        auto* check = Child<QCheckBox>(&form, "authFailCheck");
        auto* spamCheck = Child<QCheckBox>(&form, "providerSpamCheck");
        QVERIFY(check->isChecked());
        QVERIFY(spamCheck->isChecked());
        QVERIFY(Child<QRadioButton>(&form, "authFailQuery")->isChecked());
        QVERIFY(Child<QRadioButton>(&form, "providerSpamQuery")->isChecked());
        // Each check box enables its own two choices.
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!Child<QRadioButton>(&form, "authFailDelete")->isEnabled());
        QVERIFY(Child<QRadioButton>(&form, "providerSpamDelete")->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(Child<QRadioButton>(&form, "authFailDelete")->isEnabled());
        QTest::mouseClick(Child<QRadioButton>(&form, "authFailDelete"), Qt::LeftButton);
        QTest::mouseClick(spamCheck, Qt::LeftButton);
        ListView("Subject");
        CSettings saved;
        saved.LoadSettings(m_profile);
        QCOMPARE(saved.AuthFailCheck, 1);
        QCOMPARE(saved.AuthFailAction, 2);
        QCOMPARE(saved.ProviderSpamCheck, 0);
        QCOMPARE(saved.ProviderSpamAction, 1);
        // Shown again, the form starts from the settings.
        Form();
        QVERIFY(Child<QRadioButton>(&form, "authFailDelete")->isChecked());
        QVERIFY(!spamCheck->isChecked());
        QVERIFY(!Child<QRadioButton>(&form, "providerSpamQuery")->isEnabled());
    }

    void editorIsGreyAndReadOnlyUntilEdit() {
        CFilteringFormView& form = Form();
        QPlainTextEdit* editor = form.Editor();
        const QColor grey(198, 195, 198);
        QVERIFY(editor->isReadOnly());
        QCOMPARE(editor->palette().color(QPalette::Base), grey);
        auto* edit = Child<QPushButton>(&form, "editButton");
        // The button is a toggle: one click opens the editor for typing and turns it white, the
        // next makes it read-only and grey again.
        edit->click();
        QVERIFY(!editor->isReadOnly());
        QCOMPARE(editor->palette().color(QPalette::Base), QColor(255, 255, 255));
        edit->click();
        QVERIFY(editor->isReadOnly());
        QCOMPARE(editor->palette().color(QPalette::Base), grey);
        // Edit mode lasts while the form is shown again.
        edit->click();
        ListView("Subject");
        Form();
        // The mode belongs to the form, which lives on while another view is shown, so coming back
        // does not lock the editor.
        QVERIFY(!editor->isReadOnly());
    }

    void sizeBoxRefusesWhatIsNoWholeNumber() {
        m_frame->Watcher().Settings().MinSize = 100;
        CFilteringFormView& form = Form();
        auto* box = Child<QLineEdit>(&form, "minSize");
        auto* large = Child<QLineEdit>(&form, "maxSize");
        // One bad and two good edits at once: 12.5 is no whole number, while 30000 and the Delete
        // button are fine. The bad box must not hold back the others.
        box->setText("12.5");
        large->setText("30000");
        Child<QRadioButton>(&form, "smallDelete")->click();
        ListView("Sender");
        // The refused box keeps the old setting, goes back to showing 100 and gives one message
        // that names the box and the value that stays.
        QCOMPARE(m_frame->Watcher().Settings().MinSize, 100u);
        QCOMPARE(box->text(), QString("100"));
        QCOMPARE(m_frame->Watcher().Settings().MaxSize, 30000u);
        QCOMPARE(m_frame->Watcher().Settings().SmallMsgAction, 2);
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(CMessageBox::Recorded()->first().contains("If the email is smaller than"));
        QVERIFY(CMessageBox::Recorded()->first().contains("stays at 100"));
    }

    void itemCountAndEditCommands() {
        QFile file(QString::fromStdString(DataFile("BList.lst")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a@b.org\r\nc@d.org\r\n");
        file.close();
        CFilteringFormView& form = Form();
        QCOMPARE(form.ItemCountText(), QString("2 items"));
        QCOMPARE(Child<QLabel>(&form, "itemCount")->text(), QString("2 items"));
        QPlainTextEdit* editor = form.Editor();
        QMenu* menu = form.EditMenu();
        auto state = [menu](int id) {
            for (QAction* action : menu->actions())
                if (action->data().toInt() == id)
                    return action->isEnabled();
            return false;
        };
        QVERIFY(!state(Cmd::Cut));
        QVERIFY(!state(Cmd::Copy));
        QVERIFY(state(Cmd::SelectAll));
        m_frame->Router().OnCommand(Cmd::SelectAll);
        QVERIFY(editor->textCursor().hasSelection());
        QVERIFY(Enabled(Cmd::Copy));
        QVERIFY(!Enabled(Cmd::Cut)); // read-only
        form.EditMenu();
        QVERIFY(state(Cmd::Copy));
        QVERIFY(!state(Cmd::Paste));
        Child<QPushButton>(&form, "editButton")->click();
        QVERIFY(Enabled(Cmd::Cut));
        m_frame->Router().OnCommand(Cmd::Cut);
        QCOMPARE(editor->toPlainText(), QString());
        QVERIFY(Enabled(Cmd::Undo));
        QVERIFY(Enabled(Cmd::Paste));
        m_frame->Router().OnCommand(Cmd::Undo);
        QCOMPARE(editor->toPlainText(), QString("a@b.org\nc@d.org\n"));
        QVERIFY(Enabled(Cmd::Redo));
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText("e@f.org\n");
        QTRY_COMPARE(Child<QLabel>(&form, "itemCount")->text(), QString("3 items"));
        ListView("Subject");
        QCOMPARE(CTestFiles::Read(DataFile("BList.lst")),
                 std::string("a@b.org\r\nc@d.org\r\ne@f.org\r\n"));
        QCOMPARE(Engine().Blacklist(), std::string("a@b.org\r\nc@d.org\r\ne@f.org\r\n"));
    }

    void tabLeavesTheBlacklistEditor() {
        // An address never holds a tab: Tab and Shift+Tab move on, in edit
        // mode too, so the keyboard can leave the editor.
        QFile file(QString::fromStdString(DataFile("BList.lst")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a@b.org\r\n");
        file.close();
        CFilteringFormView& form = Form();
        QPlainTextEdit* editor = form.Editor();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        for (const bool editing : {false, true}) {
            if (editing)
                QTest::mouseClick(Child<QPushButton>(&form, "editButton"), Qt::LeftButton);
            QCOMPARE(editor->isReadOnly(), !editing);
            for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
                editor->setFocus(Qt::OtherFocusReason);
                QVERIFY(editor->hasFocus());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifier);
                QVERIFY2(!editor->hasFocus(), editing ? "edit mode" : "read-only");
                QCOMPARE(editor->toPlainText(), QString("a@b.org\n"));
            }
        }
    }

    void unreadableBlacklistIsNeverReplaced() {
        // A directory under the file's name makes reading fail for every user, even for one to
        // whom file permissions do not apply.
        QVERIFY(QDir().mkpath(QString::fromStdString(DataFile("BList.lst"))));
        CFilteringFormView& form = Form();
        QVERIFY(form.Editor()->isReadOnly());
        QVERIFY(!Child<QPushButton>(&form, "editButton")->isEnabled());
        QVERIFY(!Child<QLabel>(&form, "blacklistProblem")->isHidden());
        // The editor is empty because the list could not be read. Saving it on leaving would
        // replace the user's data, so the form has to skip the file, and it does so without a
        // message box.
        ListView("Subject");
        QVERIFY(QFileInfo(QString::fromStdString(DataFile("BList.lst"))).isDir());
        QVERIFY(CMessageBox::Recorded()->isEmpty());

        // A UTF-16 file with a byte-order mark shows as text.
        QDir(QString::fromStdString(DataFile("BList.lst"))).removeRecursively();
        QFile file(QString::fromStdString(DataFile("BList.lst")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the text contains zero bytes, at which a plain conversion
        // would stop: 2 bytes for the mark and 7 characters of 2 bytes make 16.
        file.write(QByteArray("\xFF\xFE"
                              "x\0@\0y\0.\0z\0\r\0\n\0",
                              16));
        file.close();
        // Returning to the form reads the file again, so the earlier failure does not stick and
        // the Edit button is back.
        Form();
        QCOMPARE(form.Editor()->toPlainText(), QString("x@y.z\n"));
        QVERIFY(!Child<QPushButton>(&form, "editButton")->isHidden());
    }

    void typedAddressesTakeEffectAtTheNextCheck() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(
            server.DeliverAll("alice", {"From: Spam <spam@junk.org>\r\nTo: alice@example.org\r\n"
                                        "Subject: offer\r\n\r\n" +
                                            std::string(500, 'x') + "\r\n",
                                        "From: bob@example.org\r\nTo: alice@example.org\r\n"
                                        "Reply-To: bob@example.org\r\nSubject: hi\r\n\r\n" +
                                            std::string(500, 'y') + "\r\n"}));
        CMailWatcher& watcher = m_frame->Watcher();
        CPopAccounts* account = watcher.NewAccount();
        account->SetAccountName("alice");
        account->SetServer("127.0.0.1");
        account->m_nPort = server.Port();
        account->SetUserName("alice");
        account->SetPassword("secret");
        watcher.Settings().BlacklistCheck = 1;
        watcher.Settings().BlacklistAction = FA_DELETE;
        m_frame->Host().MailboxesChanged();

        CFilteringFormView& form = Form();
        Child<QPushButton>(&form, "editButton")->click();
        form.Editor()->setPlainText("spam@junk.org");
        // Choosing another node of the Filters tree takes over the edits.
        emit m_frame->Workspace()->FilterCategorySelected("Subject");
        QCOMPARE(m_frame->ActiveView(), static_cast<QWidget*>(m_frame->FilterView()));
        QCOMPARE(m_frame->FilterView()->ListName(), QString("Subject"));
        QCOMPARE(CTestFiles::Read(DataFile("BList.lst")), std::string("spam@junk.org\r\n"));
        m_frame->Router().OnCommand(Cmd::CheckAll);
        QCOMPARE(server.MessageCount("alice"), 1);
        QCOMPARE(account->MessageCount(), 1);
        // The filter list on screen shows the hit counts of the check.
        watcher.Settings().BlacklistCheck = 0;
        CFilterElement* rule = AddRule(Engine().m_arrSender, Engine(), "bob", FA_QUERY);
        CFilterView& view = ListView("Sender");
        view.SelectRow(0);
        QVERIFY(server.Deliver("alice", "From: bob@example.org\r\nTo: alice@example.org\r\n"
                                        "Subject: again\r\n\r\n" +
                                            std::string(500, 'z') + "\r\n"));
        m_frame->Router().OnCommand(Cmd::CheckAll);
        QCOMPARE(rule->m_nHits, 1);
        QCOMPARE(Cell(view, 0, 6), QString("1"));
        QCOMPARE(view.SelectedRow(), 0);
        QCOMPARE(CTestFiles::Read(DataFile("BList.lst")), std::string("spam@junk.org\r\n"));
    }

    void aCheckTakesOverTheFormsEdits() {
        CFilteringFormView& form = Form();
        Child<QPushButton>(&form, "editButton")->click();
        form.Editor()->setPlainText("late@junk.org\n");
        Child<QCheckBox>(&form, "attachmentCheck")->click();
        const std::int32_t attachments = m_frame->Watcher().Settings().AttachmentCheck;
        // No mailbox: the check still takes over the form and saves the files.
        m_frame->Watcher().CheckAll();
        QCOMPARE(Engine().Blacklist(), std::string("late@junk.org\r\n"));
        QCOMPARE(CTestFiles::Read(DataFile("BList.lst")), std::string("late@junk.org\r\n"));
        QCOMPARE(m_frame->Watcher().Settings().AttachmentCheck, attachments == 0 ? 1 : 0);
        QCOMPARE(m_frame->ActiveView(), static_cast<QWidget*>(&form));
    }

    void testAMessageTakesTheSelectedMessage() {
        Engine().SetBlacklist("spam@junk.org\r\n");
        CPopAccounts* account = m_frame->Watcher().NewAccount();
        account->SetAccountName("Home");
        CMessageInfo* record = account->AddMessage(m_frame->Watcher().Host());
        record->SetFrom("Spam <spam@junk.org>");
        record->SetSubject("Offer");
        record->m_nSize = 4321;
        m_frame->Host().MailboxesChanged();
        m_frame->EmailView()->ShowMailboxMessages(0);
        m_frame->EmailView()->SelectMessages({0});
        CTestMessageDlg dialog(Engine(), m_frame.get());
        m_frame->PrepareTestMessage(dialog);
        QCOMPARE(dialog.SizeBox()->text(), QString("4321"));
        QVERIFY(dialog.HeaderBox()->toPlainText().startsWith("From: Spam <spam@junk.org>\n"));
        QCOMPARE(dialog.VerdictLabel()->text(), QString("Delete"));
        QCOMPARE(dialog.DecidedByLabel()->text(), QString("Blacklist: the sender's address"));
        // Without a selection the dialog waits for a pasted header.
        m_frame->EmailView()->SelectMessages({});
        CTestMessageDlg empty(Engine(), m_frame.get());
        m_frame->PrepareTestMessage(empty);
        QVERIFY(empty.HeaderBox()->toPlainText().isEmpty());
        QVERIFY(empty.VerdictLabel()->text().isEmpty());
    }

    void testAMessageIsADryRun() {
        CFilterElement* rule = AddRule(Engine().m_arrSubject, Engine(), "offer", FA_QUERY);
        ListView("Subject");
        QVERIFY(Enabled(Cmd::TestMessage));
        CTestMessageDlg dialog(Engine(), m_frame.get());
        dialog.HeaderBox()->setPlainText(
            "From: a@b.org\nTo: me@home.org\nReply-To: a@b.org\nSubject: Special offer");
        dialog.SizeBox()->setText("5000");
        QVERIFY(dialog.RunTest());
        QCOMPARE(dialog.VerdictLabel()->text(), QString("Query"));
        QCOMPARE(dialog.ReasonLabel()->text(), QString("Subject Contains \"offer\""));
        QCOMPARE(dialog.DecidedByLabel()->text(), QString("Subject rule 1: Contains \"offer\""));
        QCOMPARE(rule->m_nHits, 0);
        // A pasted header with its server's verdict.
        dialog.HeaderBox()->setPlainText("Authentication-Results: mx.home.example; dmarc=fail\n"
                                         "From: a@b.org\nTo: me@home.org\nSubject: Invoice");
        QVERIFY(dialog.RunTest());
        QCOMPARE(dialog.VerdictLabel()->text(), QString("Query"));
        QCOMPARE(dialog.ReasonLabel()->text(),
                 QString("Sender authentication failed (dmarc=fail)"));
        QCOMPARE(dialog.DecidedByLabel()->text(),
                 QString("Provider's verdict: Authentication failed"));
        dialog.SizeBox()->setText("big");
        QVERIFY(!dialog.RunTest());
        QVERIFY(!CTestFiles::Exists(DataFile("Subject.flt")));
    }
};

TARNWICK_GUI_TEST_MAIN(FilterViewsTest)
#include "FilterViewsTest.moc"
