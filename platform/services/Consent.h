#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kami {

enum class ConsentStatus { Unknown, NonPersonalized, Personalized };

// What the consent platform tells its caller. Every handler runs on the main thread, after the
// call that caused it returned; unset handlers are skipped.
struct ConsentListener {
    std::function<void(ConsentStatus)> consentInfoUpdated;
    std::function<void(const std::string& reason)> consentInfoUpdateFailed;
    std::function<void()> formLoaded;
    std::function<void(const std::string& reason)> formError;
    std::function<void()> formOpened;
    std::function<void(ConsentStatus)> formClosed;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    virtual void Load() = 0;
    [[nodiscard]] virtual bool IsLoaded() const = 0;
    virtual void ShowAsActivity() = 0;
    virtual void ShowAsDialog() = 0;
};

class ConsentPlatform {
public:
    virtual ~ConsentPlatform() = default;
    virtual void RequestConsentInfoUpdate(const std::string& appKey, ConsentListener listener) = 0;
    [[nodiscard]] virtual ConsentStatus CurrentConsent() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ConsentForm> BuildForm(ConsentListener listener) = 0;

    [[nodiscard]] static ConsentPlatform& Get();
    static void Install(std::unique_ptr<ConsentPlatform> platform);
};

class DesktopConsentForm;

// Desktop: the answer is kept in a file of the persistent data directory, and the form is a panel
// of the game. A form loads once the consent information was updated for an app key (without one,
// loading reports an error). Showing the form hands it to the presenter (the panel); the panel
// calls DesktopConsentForm::Answer with the player's choice, which closes the form.
class DesktopConsent final : public ConsentPlatform {
public:
    using Presenter = std::function<void(const std::shared_ptr<DesktopConsentForm>& form)>;

    DesktopConsent();
    void RequestConsentInfoUpdate(const std::string& appKey, ConsentListener listener) override;
    [[nodiscard]] ConsentStatus CurrentConsent() const override { return shared->consent; }
    [[nodiscard]] std::shared_ptr<ConsentForm> BuildForm(ConsentListener listener) override;

    void SetPresenter(Presenter presenter) { shared->presenter = std::move(presenter); }

    struct Shared {
        ConsentStatus consent = ConsentStatus::Unknown;
        // Set by an update for an app key: a form loads only for the app it was asked for.
        bool informed = false;
        Presenter presenter;
        void Store(ConsentStatus status);
    };

private:
    std::shared_ptr<Shared> shared;
};

class DesktopConsentForm final : public ConsentForm, public std::enable_shared_from_this<DesktopConsentForm> {
public:
    DesktopConsentForm(std::shared_ptr<DesktopConsent::Shared> shared, ConsentListener listener);
    void Load() override;
    [[nodiscard]] bool IsLoaded() const override { return loaded; }
    void ShowAsActivity() override { Show(); }
    void ShowAsDialog() override { Show(); }

    [[nodiscard]] bool IsShowing() const { return showing; }
    // The player's choice from the panel: stores it and closes the form.
    void Answer(ConsentStatus status);

private:
    void Show();

    std::shared_ptr<DesktopConsent::Shared> shared;
    ConsentListener listener;
    bool loaded = false;
    bool showing = false;
};

} // namespace kami
