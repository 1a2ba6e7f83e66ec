#pragma once

// What a command looks like right now: the enabling and check-mark rules
// answer with one of these before a menu, a toolbar button or a tray menu
// item is shown.
struct CCommandState {
    bool bEnabled = true;
    bool bCheckable = false;
    bool bChecked = false;
    // Disabled until the running mail check has finished (the status text
    // says so).
    bool bWaitsForCheck = false;
};

// A window inside a docking bar or a view that handles some of the main
// window's commands itself. The frame offers every command to the focused
// bar's target first, then to the active view's, then handles it itself.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    // True when the command was handled here.
    virtual bool HandleCommand(int id) = 0;
    // True when this target decides the command's state (written to state).
    virtual bool QueryCommand(int id, CCommandState& state) const = 0;
};
