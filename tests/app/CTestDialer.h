/*
 * Gives the tests a dialer that reports itself unavailable, returns empty entry and connection
 * lists, ignores a hang-up and refuses a dial with a fixed error text.
 */
#pragma once

#include "services/CDialer.h"

// A machine without NetworkManager: no dial-up library.
class CTestDialer : public CDialer {
public:
    bool Available() const override { return false; }
    std::vector<std::string> Entries() override { return {}; }
    bool Dial(const std::string&, std::string& error) override {
        error = "no dial-up here";
        return false;
    }
    void HangUp(const std::string&) override {}
    std::vector<std::string> ActiveConnections() override { return {}; }
};
