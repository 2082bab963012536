/*
 * Shows the saved-game list for the game service and hands back one choice per request. OnEnable
 * registers a presenter with the service; a request then goes through Present, which stores the
 * callback in pending and fills the rows from names. Choose, CreateNew and Cancel all end in
 * Answer, which closes the box and calls the callback. A non-empty pending means that a request is
 * open, and the button handlers do nothing without one.
 */
#include "services/SavedGamePicker.h"

#include "core/NewGameManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/services/StoredSavedGames.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace {

template <class T> T* At(const std::vector<kami::Ref<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].Get() : nullptr;
}

} // namespace

void SavedGamePicker::Awake() {
    if (box) box->SetActive(false);
}

void SavedGamePicker::OnEnable() {
    if (kami::Node* open = openButton.Get()) open->SetActive(NewGameManager::developmentRun);
    // The service in use now answers its picker requests here.
    if (auto* games = dynamic_cast<kami::StoredSavedGames*>(&kami::SavedGames::Get())) {
        // The presenter can outlive this object, so it goes through self. With the picker gone or
        // hidden it answers Closed at once, and the requester is not left waiting.
        games->SetPickerPresenter(
            [alive = self](const kami::PickerRequest& r, std::function<void(kami::PickerChoice)> answer) {
                if (SavedGamePicker* me = *alive; me && me->GetNode()->ActiveInHierarchy())
                    me->Present(r, std::move(answer));
                else
                    answer({kami::PickerStatus::Closed, {}});
            });
    }
}

void SavedGamePicker::OnDisable() {
    // Hidden with its screen: the request in flight ends as a cancel.
    if (pending) Answer({kami::PickerStatus::Closed, {}});
}

// self is cleared before the open request is answered, so a callback that asks for the picker
// again gets Closed and does not reach an object being destroyed.
void SavedGamePicker::OnDestroy() {
    *self = nullptr;
    if (pending) Answer({kami::PickerStatus::Closed, {}});
}

void SavedGamePicker::Present(const kami::PickerRequest& r, std::function<void(kami::PickerChoice)> answer) {
    // A second request while one is open: the first ends as a cancel.
    if (pending) Answer({kami::PickerStatus::Closed, {}});
    request = r;
    pending = std::move(answer);
    names.clear();
    for (const auto& game : request.games)
        if (static_cast<int>(names.size()) < std::max(0, request.maxShown)) names.push_back(game.name);
    Fill();
    if (box) box->SetActive(true);
}

// Also run after a deletion: rows past the end of names are hidden, and the freed place can bring
// the button for a new game back.
void SavedGamePicker::Fill() {
    if (kami::Text* t = title.Get()) t->text = request.title;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool shown = i < names.size();
        if (kami::Node* row = rows[i].Get()) row->SetActive(shown);
        if (kami::Text* t = At(rowTexts, i)) t->text = shown ? names[i] : std::string();
        if (kami::Node* cross = At(deleteButtons, i)) cross->SetActive(shown && request.remove != nullptr);
    }
    if (kami::Node* add = newButton.Get())
        add->SetActive(request.allowCreate && static_cast<int>(names.size()) < std::max(0, request.maxShown));
}

void SavedGamePicker::Answer(kami::PickerChoice choice) {
    auto answer = std::move(pending);
    // Cleared before the callback runs, because the callback may open the picker again; clearing
    // or hiding afterwards would wipe out that new request. A moved-from std::function need not be
    // empty, hence the explicit null.
    pending = nullptr;
    if (box) box->SetActive(false);
    if (answer) answer(std::move(choice));
}

void SavedGamePicker::Choose(int i) {
    if (!pending || i < 0 || static_cast<std::size_t>(i) >= names.size()) return;
    Answer({kami::PickerStatus::Selected, names[static_cast<std::size_t>(i)]});
}

void SavedGamePicker::CreateNew() {
    if (!pending || !request.allowCreate) return;
    // The first free name of the form "save-N"; the game is made by its first write.
    for (int n = 1;; ++n) {
        std::string name = "save-" + std::to_string(n);
        // With "save-1" and "save-3" in names this gives "save-2". The loop ends after at most one
        // try more than there are names.
        if (std::find(names.begin(), names.end(), name) == names.end())
            return Answer({kami::PickerStatus::Selected, name});
    }
}

void SavedGamePicker::Remove(int i) {
    if (!pending || !request.remove || i < 0 || static_cast<std::size_t>(i) >= names.size()) return;
    // Copied because names can change before the deletion reports back; for the same reason the
    // callback erases by name and not by index.
    const std::string name = names[static_cast<std::size_t>(i)];
    request.remove(name, [alive = self, name](bool removed) {
        SavedGamePicker* me = *alive;
        if (!removed) kami::LogWarning("Saved games: " + name + " could not be deleted");
        // The request may have been answered meanwhile, and then there is no open list to refresh.
        if (!me || !me->pending) return;
        if (removed) std::erase(me->names, name);
        me->Fill();
    });
}

void SavedGamePicker::Cancel() {
    if (pending) Answer({kami::PickerStatus::Closed, {}});
}

KAMI_REGISTER_TYPES {
    kami::Register<SavedGamePicker>("SavedGamePicker")
        .KAMI_FIELD(box)
        .KAMI_FIELD(title)
        .KAMI_FIELD(rows)
        .KAMI_FIELD(rowTexts)
        .KAMI_FIELD(deleteButtons)
        .KAMI_FIELD(newButton)
        .KAMI_FIELD(openButton)
        .KAMI_RUNTIME(names)
        .KAMI_METHOD(Choose)
        .KAMI_METHOD(Remove)
        .KAMI_METHOD(CreateNew)
        .KAMI_METHOD(Cancel);
}
