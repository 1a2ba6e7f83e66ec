#pragma once

#include <string>

// Reads a password as one line from standard input, never from an argument
// (arguments are visible to every user in the process list). On a terminal it
// prompts on standard error and switches echo off while the user types.
class CPasswordInput {
public:
    // The line without its line end (LF or CR LF). False when standard input
    // ends before any byte of a line.
    static bool ReadLine(std::string& password);
};
