#pragma once

#include <cstdio>
#include <string>

#include "services/CNoOpHost.h"

// A host for the benchmarks: it shows nothing and keeps nothing, so it costs
// no time or memory of its own, but prints every message and file error to
// stderr and counts them, so that a run that went wrong says so.
class CPrintingHost : public CNoOpHost {
public:
    void ShowMessage(const std::string& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        ++m_nMessages;
    }
    void ShowFileError(const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "file error: %s: %s\n", path.c_str(), reason.c_str());
        ++m_nMessages;
    }

    int m_nMessages = 0;
};
