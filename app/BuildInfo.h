#pragma once

#include <string>

// What `--version` prints: the program's name, its version and the commit it was built from.
[[nodiscard]] std::string VersionLine();
