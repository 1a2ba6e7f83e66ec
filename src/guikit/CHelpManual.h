#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The user manual: an HTML page shipped in the program's resources, copied
// to the user's cache folder when it is missing or differs, and opened in
// the desktop's browser at the section of the window asking for help.
class CHelpManual {
public:
    // Sections, one per dialog page.
    static constexpr const char* kContents = "contents";
    static constexpr const char* kOptionsGeneral = "options-general";
    static constexpr const char* kOptionsMessages = "options-messages";
    static constexpr const char* kOptionsConnection = "options-connection";
    static constexpr const char* kOptionsSchedule = "options-schedule";
    static constexpr const char* kOptionsLog = "options-log";
    static constexpr const char* kWizard = "wizard"; // wizard-1 .. wizard-6 for its pages
    static constexpr const char* kSetupMailbox = "setup-mailbox";
    static constexpr const char* kAmendMailbox = "amend-mailbox";
    static constexpr const char* kEmailList = "email-list";
    static constexpr const char* kFilters = "filters";
    static constexpr const char* kSpamSettings = "spam-settings";

    // The manual's file URL with the section as its fragment; empty when the
    // copy cannot be written.
    static QUrl Url(const QString& section);
    // Opens the manual; false (and a message box) when its copy cannot be
    // written. A desktop with no program to show it gets a warning naming
    // the file a moment later.
    static bool Open(const QString& section, QWidget* parent = nullptr);
    // Makes F1 on `widget` and its children open the section that
    // `section()` names at the time of the key press.
    static void BindF1(QWidget* widget, const std::function<QString()>& section);
};
