#pragma once

#include <string>
#include <string_view>

class CFilterEngine;
class CMessageSink;

// The blacklist file as the settings form edits it: read for the editor,
// and the editor's text saved as the file and read back into the engine.
class CBlacklistEdit {
public:
    enum class State { Loaded, Missing, Unreadable };
    struct CLoad {
        State eState = State::Missing;
        std::string strText; // the blacklist text, lines ending CR LF
        std::string strError;
    };

    // BList.lst of the data folder (ending with '/'), decoded as the engine
    // reads it. A missing file loads as an empty text; a file that exists but
    // cannot be read (a folder, no read permission) is Unreadable.
    static CLoad Load(const std::string& dataFolder);
    // Saves the editor's text (any line ends) as BList.lst through the
    // engine's crash-safe save, then reads the file back into the engine's
    // blacklist text. False when the save failed (reported to the sink); the
    // old file then stays whole and is what the engine reads.
    static bool Apply(CFilterEngine& engine, const std::string& dataFolder,
                      std::string_view editorText, CMessageSink& sink);
};
