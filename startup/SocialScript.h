#pragma once

#include "platform/engine/Component.h"

#include <string>

// The menus' links to the outside: rating in the app store, the maker's page, the donation page.
// Every address is a setting; the OS layer opens them.
class SocialScript final : public kami::Component {
public:
    void RateApp();
    void GoTo();
    void VisitPayPal();
    [[nodiscard]] static bool IsAppInstalled(const std::string& bundleID);
};
