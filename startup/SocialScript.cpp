/*
 * Hands each menu action on to the OS layer: the store page is opened by the package id read from
 * the settings, the links by their settings keys.
 */
#include "startup/SocialScript.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/os/OsServices.h"
#include "platform/settings/Settings.h"

void SocialScript::RateApp() {
    kami::Os::Get().OpenStorePage(kami::Settings::GetString("app.packageId"));
}

void SocialScript::GoTo() {
    kami::Os::Get().OpenLink("links.social");
}

void SocialScript::VisitPayPal() {
    kami::Os::Get().OpenLink("links.paypal");
}

bool SocialScript::IsAppInstalled(const std::string& bundleID) {
    return kami::Os::Get().IsPackageInstalled(bundleID);
}

// IsAppInstalled is not among the methods registered by name.
KAMI_REGISTER_TYPES {
    kami::Register<SocialScript>("SocialScript")
        .KAMI_METHOD(RateApp)
        .KAMI_METHOD(GoTo)
        .KAMI_METHOD(VisitPayPal);
}
