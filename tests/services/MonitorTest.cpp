/*
 * Checks how CConnectionMonitor turns successive nmcli listings into events, and how CDialRules
 * turns those events into m_bConnected. A test sets the active list, polls, and compares the
 * events the observer received with the flag afterwards. What a poll reports depends on the
 * connections known from earlier polls, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialWorld.h"
#include "services/CConnectionMonitor.h"
#include "services/CDialRules.h"
#include "services/CNmcliDialer.h"
#include "services/CNotifier.h"
#include "services/CSettings.h"
#include "services/CStatusText.h"
#include "services/CWatcherState.h"

namespace {

using Event = CDialRules::MonitorEvent;

struct MonitorWorld : CDialWorld {
    std::vector<std::string> events;

    MonitorWorld() {
        // Each event becomes its number and the connection's name. In the steps below 1 is first
        // seen but not connected, 2 connected, 3 gone, and 4 the end of a poll, which has no name
        // and so reads "4 " with a trailing space.
        monitor.SetObserver([this](Event event, const std::string& name) {
            events.push_back(std::to_string(static_cast<int>(event)) + " " + name);
        });
    }
    std::vector<std::string> PollWith(const std::string& active) {
        nmcli.SetActive(active);
        // Cleared before the poll, so the result holds the events of this poll alone.
        events.clear();
        monitor.Poll();
        return events;
    }
};

TEST(Monitor, ReportsArrivalsChangesAndDeparturesOfConnections) {
    MonitorWorld w;
    w.monitor.StartMonitor();
    struct Step {
        const char* active;
        std::vector<std::string> events;
        bool connected;
    };
    // A connection that stays as it was gives no event of its own, and loopback gives none at all.
    // When Home DSL goes while Work:VPN stays, the gone event clears the flag, so the remaining
    // connection is reported as connected again to set it back before the poll ends.
    const Step steps[] = {
        {"", {"4 "}, false},
        {"lo:loopback:activated\nHome DSL:pppoe:activating\n", {"1 Home DSL", "4 "}, false},
        {"Home DSL:pppoe:activating\n", {"4 "}, false},
        {"Home DSL:pppoe:activated\n", {"2 Home DSL", "4 "}, true},
        {"Home DSL:pppoe:activated\n", {"4 "}, true},
        {"Home DSL:pppoe:activated\nWork\\:VPN:vpn:activated\n", {"2 Work:VPN", "4 "}, true},
        // One of two connections going does not leave the program thinking none is up.
        {"Work\\:VPN:vpn:activated\n", {"3 Home DSL", "2 Work:VPN", "4 "}, true},
        {"", {"3 Work:VPN", "4 "}, false},
        {"Mobile:gsm:activated\n", {"2 Mobile", "4 "}, true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(w.PollWith(step.active), step.events) << step.active;
        EXPECT_EQ(w.state.m_bConnected, step.connected) << step.active;
    }
    EXPECT_EQ(w.monitor.Known(), (std::vector<CActiveConnection>{{"Mobile", true}}));
}

TEST(Monitor, PollsOnlyWhileStartedAndForgetsWhenStopped) {
    MonitorWorld w;
    w.monitor.StopMonitor(); // harmless when not started
    // Before the start a poll does not even run nmcli, as the empty call log shows.
    EXPECT_TRUE(w.PollWith("Home:pppoe:activated\n").empty());
    EXPECT_EQ(w.nmcli.Calls().size(), 0u);
    EXPECT_FALSE(w.state.m_bConnected);

    w.monitor.StartMonitor();
    EXPECT_EQ(w.PollWith("Home:pppoe:activated\n"), (std::vector<std::string>{"2 Home", "4 "}));
    w.monitor.StopMonitor();
    EXPECT_TRUE(w.monitor.Known().empty());
    // The connection has left the list, but a stopped monitor sends no gone event, so nothing
    // clears the flag.
    EXPECT_TRUE(w.PollWith("").empty());
    // m_bConnected keeps the last report while the monitor is stopped.
    EXPECT_TRUE(w.state.m_bConnected);

    w.monitor.StartMonitor();
    // Stopping emptied the known connections, so one that was reported before counts as new after
    // a restart.
    EXPECT_EQ(w.PollWith("Home:pppoe:activated\n"), (std::vector<std::string>{"2 Home", "4 "}));
}

TEST(Monitor, OnlyConnectedAndGoneChangeTheConnectedFlag) {
    struct Case {
        bool before;
        Event event;
        bool after;
    };
    const Case cases[] = {
        {false, Event::Connected, true},
        {true, Event::Gone, false},
        {false, Event::FirstSeenNotConnected, false},
        {true, Event::FirstSeenNotConnected, true},
        {true, Event::Polled, true},
        {false, Event::Polled, false},
    };
    for (const Case& c : cases) {
        MonitorWorld w;
        w.state.m_bConnected = c.before;
        // Feeds the event straight to the rules without a poll, so each row shows the effect of
        // one event on a given starting value.
        w.rules.OnMonitorEvent(c.event);
        EXPECT_EQ(w.state.m_bConnected, c.after) << static_cast<int>(c.event);
    }
}

} // namespace
