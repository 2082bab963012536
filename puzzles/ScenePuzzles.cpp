/*
 * Judges whether a dropped item fits a target and drives the target's look while it is hidden,
 * hovered over or refused. Initialise records the original colours and sprite that the later
 * methods put back, so it has to run before the first tint. CheckInteractionName and WrongMove
 * only raise flags and reveal the linked targets; Update turns those flags into the red flash and
 * ends it through Hide. `solved` takes a target out of later reveals.
 */
#include "puzzles/ScenePuzzles.h"

#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "core/SceneObjectActions.h"
#include "core/SceneSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<Draggable::InteractWith>& list, Draggable::InteractWith v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

void Tint(const kami::Ref<kami::Image>& image, kami::Color c) {
    if (kami::Image* i = image.Get()) i->color = c;
}

} // namespace

void ScenePuzzles::Awake() {
    Initialise();
}

// Reads the look that Show, Hide and Update later restore. The first child is taken as the
// question mark; without one `questionImg` stays null and Tint skips it.
void ScenePuzzles::Initialise() {
    img = GetComponent<kami::Image>();
    kami::Node* node = GetNode();
    questionImg = node->ChildCount() > 0 ? node->Child(0)->GetComponent<kami::Image>() : nullptr;
    if (kami::Image* i = img.Get()) {
        oriColor = i->color;
        oriSprite = i->sprite;
    }
    if (kami::Image* q = questionImg.Get()) questionOriColor = q->color;
    initiated = true;
}

void ScenePuzzles::Setup() {
    if (!initiated) Initialise();
    // A clue target stays active and Hide only changes its colour; any other target is switched
    // off with its node.
    if (revealClue)
        Hide();
    else
        GetNode()->SetActive(false);
}

// More than a test: acceptance marks the target solved, refusal starts the wrong-move feedback
// here and in the linked targets. A null item returns false and does neither.
bool ScenePuzzles::CheckInteractionName(Draggable* obj) {
    using Names = GameItem::GameItemNames;
    if (!obj) return false;
    const Names item = obj->itemName;
    const Names required = interactionName2;
    bool accepted = false;
    if (interactionName.empty()) {
        // With no interaction names the item alone decides: None fits, any other item only if it
        // equals `interactionName2`.
        if (item == Names::None)
            accepted = true;
        else if (required != Names::None)
            accepted = item == required;
        else
            accepted = false;
    } else if (isSituationPuzzle) {
        accepted =
            Contains(interactionName, obj->interactionName) && (required == Names::None || item == required);
    } else {
        // Counts down from the size of the list: three entries with two of them solved leave 1,
        // which refuses the drop. The dragged object's own interaction name plays no part in this
        // branch, only its item does.
        unmatchedCount = static_cast<int>(interactionName.size());
        // Outside a chapter nothing has been solved yet.
        if (SceneSettings* level = NewGameManager::currentLevelSetting.Get())
            for (Draggable::InteractWith need : interactionName)
                if (Contains(level->allSolvedCharacters, need)) --unmatchedCount;
        accepted = unmatchedCount <= 0 && (required == Names::None || item == required);
    }
    if (accepted) {
        solved = true;
        return true;
    }
    shown = true;
    wrongMove = true;
    ShowConnectedPuzzles();
    return false;
}

void ScenePuzzles::Hide() {
    if (NewGameManager::gamePaused) return;
    if (revealClue) {
        // A wrong move sets `shown`, so a clue revealed once goes back to its original colour and
        // no longer to `clearColor`.
        Tint(img, shown ? oriColor : clearColor);
    } else {
        // Restored before switching off, so that a flash or hover tint is not still there when the
        // node is next activated.
        Tint(img, oriColor);
        GetNode()->SetActive(false);
    }
    Tint(questionImg, questionOriColor);
}

void ScenePuzzles::Show() {
    if (NewGameManager::gamePaused) return;
    Tint(img, oriColor);
    Tint(questionImg, questionOriColor);
    GetNode()->SetActive(true);
}

void ScenePuzzles::InteractWith(bool enter) {
    Tint(img, enter ? opaqueColor : oriColor);
    Tint(questionImg, enter ? solidColor : questionOriColor);
}

void ScenePuzzles::WrongMove() {
    shown = true;
    wrongMove = true;
    ShowConnectedPuzzles();
}

void ScenePuzzles::ShowConnectedPuzzles() {
    // The target itself counts as visited. With links from A to B and from B to A and C, a wrong
    // move on A reveals B, skips A and reveals C.
    std::vector<const ScenePuzzles*> visited{this};
    ShowConnectedPuzzles(visited);
}

void ScenePuzzles::ShowConnectedPuzzles(std::vector<const ScenePuzzles*>& visited) {
    for (auto& r : relatedPuzzle) {
        ScenePuzzles* p = r.Get();
        // A solved target is passed over together with its links, so targets reachable only
        // through it stay as they are.
        if (!p || p->solved || std::find(visited.begin(), visited.end(), p) != visited.end()) continue;
        visited.push_back(p);
        // Show returns early while the game is paused; the node is activated here regardless.
        p->GetNode()->SetActive(true);
        p->Show();
        p->shown = true;
        p->wrongMove = true;
        p->ShowConnectedPuzzles(visited);
    }
}

void ScenePuzzles::Update() {
    kami::Image* i = img.Get();
    // `feedback` lets the flash start once per countdown: a further wrong move meanwhile neither
    // restarts nor lengthens it.
    if (wrongMove && !feedback) {
        if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(SFXManager::SFXName::WrongMove, 1);
        if (NewGameManager* gm = NewGameManager::instance.Get())
            if (i) gm->HitObjectNow(i->GetNode(), false, 1.0f);
        Tint(img, redColor);
        waitTime = 50;
        if (differentSprite && i) i->sprite = differentSprite;
        feedback = true;
    }
    if (waitTime > 0) {
        // A frame of 0.02 s gives t = 0.2, a fifth of the remaining way to `clearColor`, so the
        // fade slows as it goes. Its first step falls in the same Update as the red tint.
        const float t = GetEngine().time.deltaTime * 10;
        if (i) i->color = kami::Color::Lerp(i->color, clearColor, t);
        if (kami::Image* q = questionImg.Get())
            q->color = kami::Color::Lerp(q->color, revealClue ? questionOriColor : clearColor, t);
        --waitTime;
        if (waitTime == 0) {
            if (i) i->sprite = oriSprite;
            feedback = false;
            wrongMove = false;
            Hide();
            waitTime = 0;
        }
    }
}

namespace {

// Whether the links from `from` lead back to `start`.
bool LinksBackTo(const ScenePuzzles& start, const ScenePuzzles& from,
                 std::vector<const ScenePuzzles*>& seen) {
    for (auto& r : from.relatedPuzzle) {
        const ScenePuzzles* next = r.Get();
        if (!next) continue;
        // Tested before `seen`, which starts without `start` in it; a target linked to itself is
        // found here at once.
        if (next == &start) return true;
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
        seen.push_back(next);
        if (LinksBackTo(start, *next, seen)) return true;
    }
    return false;
}

} // namespace

KAMI_REGISTER_TYPES {
    kami::Register<ScenePuzzles>("ScenePuzzles")
        .Check([](const ScenePuzzles& p, std::vector<std::string>& problems) {
            const kami::Node* node = p.GetNode();
            if (!node) return;
            if (!node->GetComponent<kami::Image>())
                problems.push_back("a drop target needs an image of its own");
            if (node->ChildCount() == 0 || !node->Child(0)->GetComponent<kami::Image>())
                problems.push_back("a drop target needs its question mark, an image, as its first child");
            // A cycle is cut when the targets are revealed; it is still worth a look.
            std::vector<const ScenePuzzles*> seen;
            // A cycle goes to the log, keyed by the node's path, and not into `problems`.
            if (LinksBackTo(p, p, seen))
                kami::Log::Once("related-cycle:" + node->Path(), kami::LogLevel::Warning,
                                node->Path() + ": its relatedPuzzle links lead back to it");
        })
        .KAMI_FIELD(opaqueColor)
        .KAMI_FIELD(solidColor)
        .KAMI_FIELD(redColor)
        .KAMI_FIELD(clearColor)
        .KAMI_RUNTIME(oriColor)
        .KAMI_FIELD(interactionName)
        .KAMI_FIELD(interactionName2)
        .KAMI_FIELD(revealClue)
        .KAMI_FIELD(differentSprite)
        .KAMI_RUNTIME(img)
        .KAMI_RUNTIME(questionImg)
        .KAMI_RUNTIME(questionOriColor)
        .KAMI_FIELD(relatedPuzzle)
        .KAMI_RUNTIME(initiated)
        .KAMI_RUNTIME(unmatchedCount)
        .KAMI_FIELD(isSituationPuzzle)
        .KAMI_RUNTIME(wrongMove)
        .KAMI_RUNTIME(waitTime)
        .KAMI_RUNTIME(feedback)
        .KAMI_RUNTIME(shown)
        .KAMI_RUNTIME(solved)
        .KAMI_METHOD(Setup)
        .KAMI_METHOD(Hide)
        .KAMI_METHOD(Show)
        .KAMI_METHOD(WrongMove);
}
