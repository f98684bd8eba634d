#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace script {

// One line of a script, read (ScriptParser) and not yet run. Fields a command does not use
// keep their defaults.
struct ScriptCommand {
    enum class Kind {
        Rate,            // rate BITS
        Write,           // write PORT REGISTER VALUE
        Keys,            // keys PORT
        ExpectKeys,      // expect keys PORT WORD
        Demo,            // demo PORT NAME|NUMBER [lowest N] [width N] (for D | cycles N) [&]
        Stop,            // stop PORT
        Wait,            // wait [PORT]
        ExpectDigit,     // expect display PORT digit POSITION VALUE|unknown
        ExpectRegister,  // expect display PORT register REGISTER VALUE|unknown
        Sleep,           // sleep DURATION
        Log,             // log FILE
        Press,           // press PORT KEY
        Release,         // release PORT KEY
        Unplug,          // unplug
        Plug,            // plug
        Fault,           // fault NAME on|off
    };

    Kind kind = Kind::Sleep;
    int line = 0;              // from 1
    std::string name;          // the command's first word, as the output names it
    int port = 0;              // 1 or 2; 0: every port (wait)
    std::uint8_t address = 0;  // write, expect display register: the register's address
    std::int32_t number = 0;   // rate: bits per second; write: the byte; expect: the value
    bool unknown = false;      // expect display: the value expected is "unknown"
    int position = 0;          // expect display digit; press and release: the key
    int demo = 0;              // its place in the demonstration list, from 0
    int lowest = -1;           // -1: the card's default
    int width = -1;
    std::chrono::milliseconds duration{0};  // demo for, sleep
    std::uint32_t cycles = 0;               // demo cycles; 0: for a time or until stopped
    bool background = false;                // demo ... &
    std::string text;                       // log: the file; fault: the name
    bool on = false;                        // fault
};

}  // namespace script
