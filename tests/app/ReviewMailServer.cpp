// For scripts/screenshot.sh: a private Dovecot with two users, "alice" with
// a few messages and "bob" with many (so that a check runs long enough to be
// seen), password "secret". Prints the port on one line, then the port of a
// slow way to the same server (every byte held 1 s each way, so a greeting
// takes a second to come), then serves until standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "CDelayProxy.h"
#include "CDovecotServer.h"
#include "CTestMailGenerator.h"

int main(int argc, char** argv) {
    const int many = argc > 1 ? std::stoi(argv[1]) : 3000;
    CDovecotServer server;
    std::string error;
    if (!server.Start(error)) {
        std::cerr << "cannot start Dovecot: " << error << "\n";
        return 1;
    }
    CTestMailGenerator generator;
    if (!server.AddUser("alice", "secret") || !server.AddUser("bob", "secret") ||
        !server.DeliverAll("alice", CTestMailGenerator::Texts(generator.Make(5))) ||
        !server.DeliverAll("bob", CTestMailGenerator::Texts(generator.Make(many)))) {
        std::cerr << "cannot set up the mailboxes\n";
        return 1;
    }
    CDelayProxy slow;
    if (!slow.Start(server.Host(), server.Port(), 1000, error)) {
        std::cerr << "cannot start the slow relay: " << error << "\n";
        return 1;
    }
    std::cout << server.Port() << "\n" << slow.Port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
