#pragma once

#include <string>
#include <vector>

// A stand-in for NetworkManager's nmcli: a shell script in a fresh folder put
// first on PATH for the life of the object. It logs every call, one line per
// call with each argument in brackets ("[connection][up][id][Home DSL]"), and
// answers from files the test writes:
//   `-t -f ... connection show`            prints Entries
//   `-t -f ... connection show --active`   prints Active
//   `connection up id NAME`                prints UpError to stderr, appends
//                                          UpLeaves to Active, exits UpStatus
//   `connection down id NAME`              exits 0
// With Hang set, every call sleeps 30 s in a child process instead.
class CFakeNmcli {
public:
    CFakeNmcli();
    ~CFakeNmcli();
    CFakeNmcli(const CFakeNmcli&) = delete;
    CFakeNmcli& operator=(const CFakeNmcli&) = delete;

    void SetEntries(const std::string& text) { Write("entries", text); }
    void SetActive(const std::string& text) { Write("active", text); }
    void SetUpResult(int status, const std::string& error);
    void SetUpLeaves(const std::string& activeLines) { Write("up-leaves", activeLines); }
    void SetHang() { Write("hang", ""); }
    // Takes nmcli off PATH: the folder stays first on PATH, without the script.
    void Remove();

    std::vector<std::string> Calls() const;
    int CountOf(const std::string& prefix) const;
    const std::string& Folder() const { return m_strDir; }

private:
    void Write(const std::string& name, const std::string& text) const;

    std::string m_strDir;
    std::string m_strOldPath;
};
