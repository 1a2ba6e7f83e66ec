/*
 * Turns a CLayout into text values of one profile section and back. Save writes the version and
 * the parts of the layout; Load compares the version first and fills the layout when it matches.
 * The toolbar and shortcut helpers come in pairs, one writing the text the other reads, and the
 * reading one drops ids that the command table does not list. StampReset compares a different
 * version value, kept under kSettingsSection, and changes no layout value.
 */
#include "CLayoutStore.h"

#include <QStringList>

#include "guikit/CCommandTable.h"
#include "guikit/CText.h"
#include "services/CProfileStore.h"
#include "services/CProfileValues.h"

namespace {
const char* kVersionName = "Version";
const char* kStateName = "WindowState";
const char* kGeometryName = "Geometry";
const char* kToolbarName = "Toolbar";
const char* kShortcutsName = "Shortcuts";
// Written for a toolbar that has been emptied, so that an empty value can mean that no toolbar was
// stored.
const char* kNone = "-";

QList<int> KnownIds() {
    QList<int> ids;
    for (const CCommandInfo& info : CCommandTable::Commands())
        ids << info.nId;
    return ids;
}
} // namespace

bool CLayoutStore::Load(const CProfileStore& profile, CLayout& layout) {
    // A missing version reads as 0, which differs from kVersion (1), so a profile without a layout
    // leaves here with the caller's layout untouched.
    if (profile.GetInt(kSection, kVersionName, 0) != kVersion)
        return false;
    layout.state = QByteArray::fromBase64(
        QByteArray::fromStdString(profile.GetString(kSection, kStateName, "")));
    layout.geometry = QByteArray::fromBase64(
        QByteArray::fromStdString(profile.GetString(kSection, kGeometryName, "")));
    const std::string toolbar = profile.GetString(kSection, kToolbarName, "");
    layout.bHasToolbar = !toolbar.empty();
    const QList<int> known = KnownIds();
    // Three cases: an empty value leaves the list as it was, "-" gives an empty list, and a text
    // such as "5,0,7" is parsed against the known ids.
    if (layout.bHasToolbar)
        layout.toolbar =
            toolbar == kNone ? QList<int>() : ToolbarFromText(Text::FromBytes(toolbar), known);
    layout.shortcuts =
        ShortcutsFromText(Text::FromBytes(profile.GetString(kSection, kShortcutsName, "")), known);
    return true;
}

void CLayoutStore::Save(CProfileStore& profile, const CLayout& layout) {
    profile.WriteInt(kSection, kVersionName, kVersion);
    profile.WriteString(kSection, kStateName, layout.state.toBase64().toStdString());
    profile.WriteString(kSection, kGeometryName, layout.geometry.toBase64().toStdString());
    const QString toolbar = layout.toolbar.isEmpty() ? QString(kNone) : ToolbarText(layout.toolbar);
    profile.WriteString(kSection, kToolbarName, Text::ToBytes(toolbar));
    profile.WriteString(kSection, kShortcutsName, Text::ToBytes(ShortcutsText(layout.shortcuts)));
}

bool CLayoutStore::StampReset(CProfileStore& profile) {
    const char* section = CProfileValues::kSettingsSection;
    if (profile.GetInt(section, CProfileValues::kRegVersion, 0) ==
        CProfileValues::kRegVersionCurrent)
        return false;
    profile.WriteInt(section, CProfileValues::kRegVersion, CProfileValues::kRegVersionCurrent);
    return true;
}

QString CLayoutStore::ToolbarText(const QList<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

QList<int> CLayoutStore::ToolbarFromText(const QString& text, const QList<int>& known) {
    QList<int> ids;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // Separators may repeat, a command is taken once. With 5 and 7 known, "5,0,5,x,7,0" gives
        // 5, 0, 7, 0.
        if (ok && (id == 0 || (known.contains(id) && !ids.contains(id))))
            ids << id;
    }
    return ids;
}

QString CLayoutStore::ShortcutsText(const QHash<int, QList<QKeySequence>>& shortcuts) {
    // One line per command, "id=" and its keys separated by tabs, in id order,
    // with portable key names (a key name may hold ';' or '|', never a tab).
    QList<int> ids = shortcuts.keys();
    // A QHash hands out its keys in no fixed order; sorting makes equal shortcuts give equal text.
    std::sort(ids.begin(), ids.end());
    QStringList entries;
    for (int id : ids) {
        QStringList keys;
        for (const QKeySequence& key : shortcuts.value(id))
            keys << key.toString(QKeySequence::PortableText);
        entries << QString("%1=%2").arg(id).arg(keys.join('\t'));
    }
    return entries.join('\n');
}

QHash<int, QList<QKeySequence>> CLayoutStore::ShortcutsFromText(const QString& text,
                                                                const QList<int>& known) {
    QHash<int, QList<QKeySequence>> shortcuts;
    for (const QString& entry : text.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf('=');
        // Covers a line without '=' (-1) and one with nothing before it (0).
        if (equals <= 0)
            continue;
        bool ok = false;
        const int id = entry.left(equals).toInt(&ok);
        if (!ok || !known.contains(id))
            continue;
        QList<QKeySequence> keys;
        for (const QString& key : entry.mid(equals + 1).split('\t', Qt::SkipEmptyParts)) {
            const QKeySequence sequence(key, QKeySequence::PortableText);
            if (!sequence.isEmpty())
                keys << sequence;
        }
        // Inserted even when no key was read: "12=" gives id 12 with an empty list, which is
        // different from having no entry for 12.
        shortcuts.insert(id, keys);
    }
    return shortcuts;
}
