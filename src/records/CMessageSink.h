#pragma once

#include <string>

// Where the core sends the message boxes a user must see. The Qt main window
// shows them with the program's title and an OK button; tests record them.
class CMessageSink {
public:
    enum class Icon { None, Stop, Warning, Question, Information };

    virtual ~CMessageSink() = default;

    // The icon's name ("Stop", "Warning", ...), as recorded messages show it.
    static const char* IconName(Icon icon) {
        switch (icon) {
        case Icon::Stop:
            return "Stop";
        case Icon::Warning:
            return "Warning";
        case Icon::Question:
            return "Question";
        case Icon::Information:
            return "Information";
        case Icon::None:
            break;
        }
        return "None";
    }

    // A message box with one OK button.
    virtual void ShowMessage(const std::string& text, Icon icon) = 0;

    // The standard message for a file that could not be read or written:
    // `path` names the file, `reason` says what went wrong.
    virtual void ShowFileError(const std::string& path, const std::string& reason) = 0;
};
