#pragma once

#include <QIcon>

// The pictures of the mail views, drawn for this program at run time on a
// 16-pixel grid (and twice that for high-density screens): the e-mail list's
// six state images, the workspace trees' nine images and the two tab images.
// The numbers are the positions in the image lists the list's and the tree's
// rules were first written against; the e-mail list sorts its picture
// columns by them.
class CMailImages {
public:
    // The e-mail list's pictures.
    enum class State {
        Paperclip,   // the message has an attachment
        NewMessage,  // closed envelope
        SeenMessage, // opened envelope
        Deleted,     // red cross: marked for deletion
        Queried,     // envelope with a question mark: the spam checks queried it
        Blank,
    };
    // The workspace trees' pictures.
    enum class Tree {
        House,        // the root "Mailboxes"
        Mailbox,      // a closed mailbox: no messages
        MailboxFlag,  // a mailbox with its flag raised: messages waiting
        TreeEnvelope, // closed envelope
        TreeOpened,   // opened envelope
        TreeCross,    // red cross
        Filter,       // the root of the filter lists
        Eye,          // one filter list
        TreeError,    // the mailbox or the program has an error
    };
    // The workspace's tabs.
    enum class Tab {
        MailboxTab, // "Mailboxes"
        FilterTab,  // "Filters"
    };

    static QIcon StateImage(State image);
    static QIcon TreeImage(Tree image);
    static QIcon TabImage(Tab image);
};
