// Runs a program where the name server never answers (see SilentDns.h): for playing the game by
// hand or from a script against the worst network there is, without touching the machine.
#include "tests/net/SilentDns.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    if (auto why = kamitest::EnterSilentDnsNamespace()) {
        std::fprintf(stderr, "%s: no unanswered name server here: %s\n", argv[0], why->c_str());
        return 77;
    }
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
