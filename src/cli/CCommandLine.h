#pragma once

#include <map>
#include <string>
#include <vector>

// The options and operands of one command, parsed against the options the
// command accepts.
//
// Accepted forms: "--name value", "--name=value" for options that take a
// value, "--name" for switches, and "--" to end the options (everything after
// it is an operand, even when it starts with "--"). An option that is not
// declared, a value missing or given to a switch, or an option given twice is
// refused: Parse returns false with a one-line reason.
class CCommandLine {
public:
    struct COption {
        std::string m_strName; // without the leading "--"
        bool m_bTakesValue = false;
    };

    bool Parse(const std::vector<std::string>& args, const std::vector<COption>& options,
               std::string& error);

    bool Has(const std::string& name) const { return m_mapValues.count(name) != 0; }
    // The option's value, or `fallback` when the option was not given.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    const std::vector<std::string>& Operands() const { return m_arrOperands; }

private:
    static const COption* Find(const std::vector<COption>& options, const std::string& name);

    std::map<std::string, std::string> m_mapValues;
    std::vector<std::string> m_arrOperands;
};
