#pragma once

#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"

#include <filesystem>
#include <unistd.h>

// A data folder of the test's own, made under the temporary directory and removed with the
// object; the preferences and the read lines are read again from it.
struct StoreDir {
    std::filesystem::path path;
    StoreDir() {
        char tmpl[] = "/tmp/kamishibai-test-XXXXXX";
        path = ::mkdtemp(tmpl);
        kami::PersistentData::SetDirectory(path);
        kami::Preferences::Reload();
        kami::ReadLines::Reload();
    }
    ~StoreDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    StoreDir(const StoreDir&) = delete;
    StoreDir& operator=(const StoreDir&) = delete;
};
