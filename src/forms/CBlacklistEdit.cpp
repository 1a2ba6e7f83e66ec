/*
 * Decodes the blacklist file for an editor and puts the edited text back through the engine.
 */
#include "CBlacklistEdit.h"

#include "filter/CBlacklistText.h"
#include "filter/CFilterEngine.h"
#include "records/CSafeFile.h"

CBlacklistEdit::CLoad CBlacklistEdit::Load(const std::string& dataFolder) {
    CLoad load;
    const std::string path = dataFolder + CFilterEngine::kBlacklistFile;
    // Keeps the default state, Missing, with both texts empty: having no file is not an error.
    if (CSafeFile::IsMissing(path))
        return load;
    std::string bytes;
    if (!CSafeFile::Read(path, bytes, load.strError)) {
        load.eState = State::Unreadable;
        return load;
    }
    load.eState = State::Loaded;
    load.strText = CBlacklistText::Decode(bytes);
    return load;
}

bool CBlacklistEdit::Apply(CFilterEngine& engine, const std::string& dataFolder,
                           std::string_view editorText, CMessageSink& sink) {
    engine.SetBlacklist(CBlacklistText::NormaliseLineEnds(editorText));
    const bool saved = engine.SaveBlacklist(dataFolder, sink);
    // Runs after a failed save too, replacing the unsaved text set above.
    engine.LoadBlacklist(dataFolder);
    return saved;
}
