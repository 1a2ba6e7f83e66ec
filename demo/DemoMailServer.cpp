// The demo's mail server: a private Dovecot on 127.0.0.1 with one user,
// "demo", whose mailbox holds the demo messages. Prints the port and the
// password, one per line, then serves until standard input closes; Dovecot
// stops with it.
//   tarnwick-demo-server            serve
//   tarnwick-demo-server --expect   print "verdict TAB From TAB Subject" per message
#include <iostream>
#include <random>
#include <string>

#include "CDemoMailbox.h"
#include "CDovecotServer.h"

namespace {

// A fresh password for every run; it only ever travels over standard streams.
std::string NewPassword() {
    std::random_device device;
    const char* const letters = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += letters[device() % 32];
    return password;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<CDemoMailbox::CMessage> messages = CDemoMailbox::Make();
    if (argc > 1 && std::string(argv[1]) == "--expect") {
        for (const CDemoMailbox::CMessage& message : messages)
            std::cout << CDemoMailbox::VerdictName(message.m_verdict) << '\t' << message.m_strFrom
                      << '\t' << message.m_strSubject << '\n';
        return 0;
    }
    CDovecotServer server;
    std::string error;
    if (!server.Start(error)) {
        std::cerr << "cannot start Dovecot: " << error << "\n";
        return 1;
    }
    const std::string password = NewPassword();
    bool delivered = server.AddUser("demo", password);
    for (const CDemoMailbox::CMessage& message : messages)
        delivered = delivered && server.Deliver("demo", message.m_strText);
    if (!delivered) {
        std::cerr << "cannot set up the demo mailbox\n";
        return 1;
    }
    std::cout << server.Port() << '\n' << password << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
