#include "platform/app/ContentWatcher.h"

#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <set>

namespace kami {
namespace fs = std::filesystem;
namespace {

bool HasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const std::string ext = fs::path(path).extension().string();
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

} // namespace

ContentWatcher::ContentWatcher(Engine& e) : engine(e) {
#ifdef __linux__
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        LogWarning(std::string("content changes are not followed: ") + std::strerror(errno));
        return;
    }
    WatchTree(Assets::ContentRoot());
    LogInfo("following changes to the content in " + Assets::ContentRoot().string());
#endif
}

ContentWatcher::~ContentWatcher() {
#ifdef __linux__
    if (fd >= 0) ::close(fd);
#endif
}

void ContentWatcher::WatchTree(const fs::path& dir) {
#ifdef __linux__
    // Editors write a new file and move it over the old one, or write the old one in place.
    const int wd = inotify_add_watch(fd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    if (wd < 0) {
        LogWarning("cannot follow changes in " + dir.string() + ": " + std::strerror(errno));
        return;
    }
    watches[wd] = dir;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) WatchTree(it->path());
#else
    (void)dir;
#endif
}

void ContentWatcher::BeginFrame() {
#ifdef __linux__
    if (fd < 0) return;
    std::vector<std::string> changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break; // nothing more this frame (EAGAIN)
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            auto dir = watches.find(ev->wd);
            if (dir == watches.end() || ev->len == 0) continue;
            const fs::path file = dir->second / ev->name;
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(file);
                continue;
            }
            // A file just created is written next; its IN_CLOSE_WRITE brings it.
            if (ev->mask & IN_CREATE) continue;
            std::error_code ec;
            const std::string relative = fs::relative(file, Assets::ContentRoot(), ec).generic_string();
            if (ec || relative.empty()) continue;
            bool seen = false;
            for (const auto& c : changed)
                seen = seen || c == relative;
            if (!seen) changed.push_back(relative);
        }
    }
    for (const auto& relative : changed)
        Changed(relative);
#endif
}

void ContentWatcher::Changed(const std::string& relative) {
    const auto name = fs::path(relative).filename().string();
    // Editors' own files (swap files, backups, hidden temporaries) are not content.
    if (name.empty() || name[0] == '.' || name.back() == '~' || HasExtension(relative, {".swp", ".tmp"}))
        return;
    if (HasExtension(relative, {".svg", ".png", ".ogg", ".wav"})) {
        const Assets::Refreshed r = Assets::Refresh(relative);
        if (!r.error.empty()) {
            errors[relative] = r.error;
        } else {
            errors.erase(relative);
            if (r.inPlace + r.dropped > 0) {
                ++reloads;
                LogInfo("reloaded " + relative);
            }
        }
        // A picture or sound that something in the screen holds only through a prefab or
        // controller comes anew with the screen.
        if (r.dropped > 0 && r.error.empty()) ReloadScreen(relative);
        ShowErrors();
        return;
    }
    if (!HasExtension(relative, {".yaml", ".yml"})) return;
    const bool screen = relative.starts_with("screens/");
    if (!screen && !relative.starts_with("prefabs/") && !relative.starts_with("anim/")) return;
    // A prefab or controller is read anew by the screen that uses it.
    const Assets::Refreshed r = Assets::Refresh(relative);
    if (!r.error.empty()) {
        errors[relative] = r.error;
        ShowErrors();
        return;
    }
    if (screen && fs::path(relative).stem().string() != engine.CurrentScreen()) {
        errors.erase(relative); // another screen: read when it is shown
        ShowErrors();
        return;
    }
    ReloadScreen(relative);
}

void ContentWatcher::ReloadScreen(const std::string& cause) {
    const std::string name = engine.CurrentScreen();
    if (name.empty()) return;
    // Built once to see that it builds: a screen with an error stays as it is, the error on top.
    std::vector<ContentError> found;
    auto roots = ContentLoader::LoadScreen(name, found);
    std::set<std::string> rootNames;
    for (const auto& r : roots)
        rootNames.insert(r->name);
    roots.clear();
    if (!found.empty()) {
        std::string text;
        for (const auto& e : found)
            text += (text.empty() ? "" : "\n") + e.ToString();
        errors[cause] = text;
        ShowErrors();
        return;
    }
    errors.erase(cause);
    // An error of another file that the screen uses is mended when the screen builds.
    for (auto it = errors.begin(); it != errors.end();)
        it = HasExtension(it->first, {".yaml", ".yml"}) ? errors.erase(it) : std::next(it);
    // What the screen made to outlive it (its music) it makes again: the old one goes first, or
    // every reload would add one more.
    for (const auto& root : engine.Roots())
        if (root->SurvivesScreenChanges() && root.get() != overlay.Get() && rootNames.count(root->name))
            engine.Destroy(root.get());
    engine.LoadScreen(name);
    ++reloads;
    LogInfo("reloaded the screen " + name + " for " + cause);
    ShowErrors();
}

void ContentWatcher::ShowErrors() {
    Node* shown = overlay.Get();
    if (errors.empty()) {
        if (shown) shown->SetActive(false);
        return;
    }
    std::string text = "Content error";
    for (const auto& [file, error] : errors) {
        LogWarning(file + ": " + error);
        text += "\n\n" + error;
    }
    if (!shown) {
        // A canvas of its own that survives screen changes: dark band at the top, the text on it.
        shown = engine.CreateRoot(overlayName);
        engine.DontDestroyOnLoad(shown);
        shown->AddComponent<Canvas>();
        Node* band = shown->AddChild(std::make_unique<Node>("Band"));
        band->rect.anchorMin = {0, 0.55f};
        band->rect.anchorMax = {1, 1};
        band->rect.sizeDelta = {0, 0};
        auto* back = band->AddComponent<Image>();
        back->color = {0.35f, 0.02f, 0.02f, 0.92f};
        back->raycastTarget = false;
        Node* label = band->AddChild(std::make_unique<Node>("Text"));
        label->rect.anchorMin = {0, 0};
        label->rect.anchorMax = {1, 1};
        label->rect.sizeDelta = {-60, -60};
        auto* t = label->AddComponent<Text>();
        t->fontSize = 34;
        t->color = {1, 1, 1, 1};
        t->raycastTarget = false;
        overlay = shown;
    } else {
        // Last among the roots, so it draws over the game.
        engine.AttachRoot(engine.DetachRoot(shown));
    }
    shown->SetActive(true);
    if (Node* label = shown->Find("Band/Text"))
        if (auto* t = label->GetComponent<Text>()) t->text = text;
}

} // namespace kami
