#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The per-user profile: integer and string values by section and value name.
//
// A read returns the default when the value is missing, of the other kind, or
// the store cannot be read. A write returns false when it did not take; callers
// that follow the settings rules ignore that.
//
// A store backed by a file keeps what is written in memory until Flush writes
// it out. When the file cannot take it (a folder the user cannot write to, a
// full disk), the values stay in effect for the rest of the run and every
// later Flush tries them again.
class CProfileStore {
public:
    // Hears that the profile could not be written: the file and the cause.
    using WriteFailureListener =
        std::function<void(const std::string& file, const std::string& cause)>;

    virtual ~CProfileStore() = default;

    virtual std::int32_t GetInt(const std::string& section, const std::string& name,
                                std::int32_t defaultValue) const = 0;
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& defaultValue) const = 0;
    virtual bool WriteInt(const std::string& section, const std::string& name,
                          std::int32_t value) = 0;
    virtual bool WriteString(const std::string& section, const std::string& name,
                             const std::string& value) = 0;

    // Writes everything out. False when what was written could not be kept in
    // the file. The listener hears of a failure once: again only after a
    // Flush that worked, so that a save on every check does not repeat it.
    bool Flush();
    void SetWriteFailureListener(WriteFailureListener listener);
    // Whether the last Flush failed.
    bool WriteFailed() const { return m_bFailing; }

protected:
    // Writes out what is waiting (QSettings::sync); false with the file and
    // the cause when it could not. The in-memory store has nothing to write.
    virtual bool WriteOut(std::string& file, std::string& cause);

private:
    WriteFailureListener m_listener;
    bool m_bFailing = false;
};
