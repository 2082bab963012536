/*
 * Joins the program's name and the build's version and commit into one line.
 */
#include "app/BuildInfo.h"

#include "BuildCommit.inc"

std::string VersionLine() {
    return std::string("kamishibai ") + KAMISHIBAI_VERSION + " (commit " + kKamishibaiCommit + ")";
}
