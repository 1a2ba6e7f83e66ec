#pragma once

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

class CProfileStore;

// The main window's layout in the profile, section "Layout": the docking
// and toolbar state (QMainWindow::saveState), the window geometry, the
// toolbar's buttons and the user's shortcuts, under a version value of its
// own. A layout of another version, or one that cannot be read, is ignored.
struct CLayout {
    QByteArray state;
    QByteArray geometry;
    QList<int> toolbar;                        // command ids, 0 a separator
    QHash<int, QList<QKeySequence>> shortcuts; // only those the user changed
    bool bHasToolbar = false;
};

class CLayoutStore {
public:
    static constexpr const char* kSection = "Layout";
    static constexpr int kVersion = 1;

    // False when there is no layout of this version.
    static bool Load(const CProfileStore& profile, CLayout& layout);
    static void Save(CProfileStore& profile, const CLayout& layout);

    // RegVersion: when it is not 1420, 1420 is written and true returned: the
    // toolbar and the shortcuts go back to their defaults.
    static bool StampReset(CProfileStore& profile);

    static QString ToolbarText(const QList<int>& ids);
    // Unknown or malformed entries are skipped; `known` says which ids exist.
    static QList<int> ToolbarFromText(const QString& text, const QList<int>& known);
    static QString ShortcutsText(const QHash<int, QList<QKeySequence>>& shortcuts);
    static QHash<int, QList<QKeySequence>> ShortcutsFromText(const QString& text,
                                                             const QList<int>& known);
};
