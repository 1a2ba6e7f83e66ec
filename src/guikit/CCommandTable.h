#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "CCommandTarget.h"

class QAction;

// Static description of one command: its menu text, the prompt the status
// bar shows while it is highlighted, the tooltip of its button and the image.
struct CCommandInfo {
    int nId = 0;
    QString strText;
    QString strPrompt;
    QString strTooltip;
    QString strIcon; // base name of the PNGs in :/icons, "" for none
};

// The main window's commands as one QAction each, shared by the menu bar, the
// toolbar and the keyboard. Each action's data is its command id, the key of
// saved toolbar layouts; the command router connects the actions to their
// handlers. Shortcuts start at their defaults and can be replaced by the user's.
class CCommandTable : public QObject {
    Q_OBJECT
public:
    explicit CCommandTable(QObject* parent = nullptr);

    static const QList<CCommandInfo>& Commands();
    static const CCommandInfo* Info(int id);
    // The default accelerators of the main window.
    static QList<QKeySequence> DefaultShortcuts(int id);
    // The key the main window keeps for itself: F10 opens the menu bar. A
    // command given it too would never be reached by it.
    static QKeySequence MenuBarKey() { return QKeySequence(Qt::Key_F10); }
    // The toolbar's default buttons in order; 0 stands for a separator.
    static QList<int> DefaultToolbar();
    static QIcon Icon(const QString& baseName);
    // What's This? help of a command: its name in bold and its prompt.
    static QString WhatsThisText(const CCommandInfo& info);

    QAction* Action(int id) const { return m_actions.value(id, nullptr); }
    QList<int> Ids() const { return m_arrIds; }

    // Applies the user's shortcuts (id -> sequences); ids not named get their defaults.
    void ApplyShortcuts(const QHash<int, QList<QKeySequence>>& shortcuts);
    void ResetShortcuts() { ApplyShortcuts({}); }
    // The shortcuts that differ from the defaults.
    QHash<int, QList<QKeySequence>> ChangedShortcuts() const;

private:
    QHash<int, QAction*> m_actions;
    QList<int> m_arrIds;
};
