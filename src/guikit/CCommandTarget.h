#pragma once

#include <QHash>

#include <functional>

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

// How a window handles one of the main window's commands: Takes says whether
// it takes the command now and writes the command's state; Run carries it out
// (only ever called when it was taken and enabled).
struct CCommandHandler {
    std::function<bool(CCommandState&)> Takes;
    std::function<void()> Run;
};

// A window inside a docking bar or a view that handles some of the main
// window's commands itself, by the handlers it binds to them. The frame offers
// every command to the focused bar's target first, then to the active view's,
// then handles it itself.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;

    // The handler bound to the command, or null when this target has none.
    const CCommandHandler* Handler(int id) const {
        auto found = m_handlers.constFind(id);
        return found != m_handlers.constEnd() ? &*found : nullptr;
    }
    // True when this target takes the command now (its state written to state).
    bool Takes(int id, CCommandState& state) const {
        const CCommandHandler* handler = Handler(id);
        return handler && handler->Takes(state);
    }
    // Runs the command when this target takes it and it is enabled.
    void RunIfEnabled(int id) const {
        CCommandState state;
        if (Takes(id, state) && state.bEnabled)
            Handler(id)->Run();
    }

protected:
    // Binds run to the command; enabled says whether it can be chosen now.
    void Bind(int id, std::function<void()> run, std::function<bool()> enabled = {}) {
        m_handlers.insert(id, {[enabled](CCommandState& state) {
                                   state.bEnabled = !enabled || enabled();
                                   return true;
                               },
                               std::move(run)});
    }
    // Binds a handler that may leave the command to others (Takes false).
    void Bind(int id, CCommandHandler handler) { m_handlers.insert(id, std::move(handler)); }

private:
    QHash<int, CCommandHandler> m_handlers;
};
