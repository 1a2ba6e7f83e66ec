#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the settings dialogs, drawn in code at every size asked
// for: the play and stop buttons of the sound file, the move up and move
// down buttons of Setup Mailbox, and the New Mailbox Wizard's banner.
class CDialogArt {
public:
    static QIcon PlayIcon();
    static QIcon StopIcon();
    static QIcon UpIcon();
    static QIcon DownIcon();
    // The tall picture at the left of every wizard page.
    // With `failed` the shield is red with a cross: the mailbox could not
    // be reached with the values given.
    static QPixmap WizardBanner(int width = 150, int height = 320, bool failed = false);
};
