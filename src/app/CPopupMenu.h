#pragma once

// The context menus the views show, by the menu resource each one was first
// made as. Nothing stores these numbers; they only keep the menus apart.
enum class PopupMenu {
    Edit = 130,       // Cut, Copy, Paste: the message bar's text
    Message = 162,    // the e-mail list's selected messages
    Mailbox = 163,    // the Mailboxes tree's selected mailbox
    FilterList = 164, // the filter list's rules
};
