#pragma once

#include <QIcon>

// The pictures of the mail views, drawn for this program at run time on a
// 16-pixel grid (and twice that for high-density screens): the e-mail list's
// six state images, the workspace trees' nine images and the two tab images.
// The indexes are the ones the list's and the tree's rules speak in.
class CMailImages {
public:
    // 0 paperclip, 1 closed envelope, 2 opened envelope, 3 red cross,
    // 4 envelope with a question mark, 5 blank.
    enum State { Paperclip, NewMessage, SeenMessage, Deleted, Queried, Blank, StateCount };
    // 0 house, 1 closed mailbox, 2 mailbox with raised flag, 3 closed
    // envelope, 4 opened envelope, 5 red cross, 6 filter, 7 eye, 8 error.
    enum Tree {
        House,
        Mailbox,
        MailboxFlag,
        TreeEnvelope,
        TreeOpened,
        TreeCross,
        Filter,
        Eye,
        TreeError,
        TreeCount
    };
    // 0 a mailbox (the "Mailboxes" tab), 1 a filter (the "Filters" tab).
    enum Tab { MailboxTab, FilterTab, TabCount };

    static QIcon StateImage(int index);
    static QIcon TreeImage(int index);
    static QIcon TabImage(int index);
};
