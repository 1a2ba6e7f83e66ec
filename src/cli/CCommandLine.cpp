/*
 * Splits the arguments of one command into a map of options and a list of operands, in one pass
 * from left to right. Parse must run first; Has, Value and Operands then read what it stored.
 * After a refusal the entries gathered so far remain, so the results count only when Parse
 * returned true.
 */
#include "CCommandLine.h"

const CCommandLine::COption* CCommandLine::Find(const std::vector<COption>& options,
                                                const std::string& name) {
    for (const COption& option : options)
        if (option.m_strName == name)
            return &option;
    return nullptr;
}

bool CCommandLine::Parse(const std::vector<std::string>& args, const std::vector<COption>& options,
                         std::string& error) {
    m_mapValues.clear();
    m_arrOperands.clear();
    bool bOptionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or a word such as "-5" is an operand, since only a double hyphen starts an
        // option.
        if (bOptionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            m_arrOperands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // For "--list=subject" the equals sign is at 6, so 4 characters from position 2 give
        // "list".
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const COption* option = Find(options, name);
        if (!option) {
            error = "unknown option --" + name;
            return false;
        }
        if (m_mapValues.count(name)) {
            error = "option --" + name + " given twice";
            return false;
        }
        if (!option->m_bTakesValue) {
            if (equals != std::string::npos) {
                error = "option --" + name + " takes no value";
                return false;
            }
            // The empty entry is what makes Has return true for a switch.
            m_mapValues[name] = "";
            continue;
        }
        if (equals != std::string::npos) {
            m_mapValues[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even when it starts with "--", and the
            // increment keeps the loop from reading it again.
            m_mapValues[name] = args[++i];
        } else {
            error = "option --" + name + " needs a value";
            return false;
        }
    }
    return true;
}

std::string CCommandLine::Value(const std::string& name, const std::string& fallback) const {
    auto it = m_mapValues.find(name);
    return it == m_mapValues.end() ? fallback : it->second;
}
