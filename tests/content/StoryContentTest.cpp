// Static walks of the game's own content: every hint sends the player somewhere that holds what it
// names, and no situation that pays out an item can pay it out twice.
#include "core/NewSceneScript.h"
#include "core/SceneObjectActions.h"
#include "core/SceneSettings.h"
#include "core/ScnGroups.h"
#include "minigames/DabScript.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Node.h"
#include "platform/ui/Button.h"
#include "puzzles/GameItem.h"
#include "puzzles/GetItemScript.h"
#include "puzzles/ScenePuzzles.h"
#include "story/DialogueScript.h"
#include "story/ShowHintScript.h"
#include "story/SituationManager.h"
#include "story/SituationScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Names = SituationScript::SituationNames;
using Item = GameItem::GameItemNames;
using Hint = NewNotify::HintType;
using Group = RandomScnManager::ScnNames;

namespace {

template <class E> std::string NameOf(E value) {
    for (const auto& [name, v] : KamiEnumMembers(static_cast<E*>(nullptr)))
        if (v == static_cast<std::int64_t>(value)) return name;
    return std::to_string(static_cast<int>(value));
}

// Every prefab and screen of the content, each by its file (relative to the content folder).
struct Content {
    std::map<std::string, std::vector<std::unique_ptr<kami::Node>>> files;

    Content() {
        const fs::path root = fs::path(KAMISHIBAI_SOURCE_DIR) / "content";
        kami::Assets::SetContentRoot(root);
        kami::ContentLoader::RegisterAssetKinds();
        kami::AudioSystem::RegisterAssetKinds();
        std::vector<kami::ContentError> errors;
        for (auto& e : fs::recursive_directory_iterator(root / "prefabs"))
            if (e.path().extension() == ".yaml")
                if (auto node = kami::ContentLoader::LoadPrefabFile(e.path(), errors))
                    files[fs::relative(e.path(), root / "prefabs").string()].push_back(std::move(node));
        for (auto& e : fs::directory_iterator(root / "screens"))
            if (e.path().extension() == ".yaml")
                files["screens/" + e.path().filename().string()] =
                    kami::ContentLoader::LoadScreenFile(e.path(), errors);
        for (auto& e : errors)
            ADD_FAILURE() << e.ToString();
    }

    template <class T> std::vector<std::pair<std::string, T*>> All() const {
        std::vector<std::pair<std::string, T*>> out;
        for (const auto& [file, roots] : files)
            for (const auto& r : roots) {
                std::vector<T*> found;
                r->GetComponentsInChildren<T>(found, true);
                for (T* c : found)
                    out.emplace_back(file, c);
            }
        return out;
    }
};

const Content& TheContent() {
    static const Content content;
    return content;
}

// What completes a situation, and the item it pays out with it (None for none).
struct Award {
    std::string file;
    std::string path;
    Names situation;
    Item item;
};

Item ItemOf(const kami::Ref<GameItem>& ref) {
    const GameItem* g = ref.Get();
    return g ? g->itemName : Item::None;
}

std::vector<Award> Awards(const Content& c) {
    std::vector<Award> out;
    for (auto [file, s] : c.All<SituationScript>())
        out.push_back({file, s->GetNode()->Path(), s->situationName, ItemOf(s->gItemReward)});
    for (auto [file, g] : c.All<GetItemScript>())
        out.push_back({file, g->GetNode()->Path(), g->rewardASituation, ItemOf(g->rewardItem)});
    for (auto [file, d] : c.All<DabScript>())
        out.push_back({file, d->GetNode()->Path(), d->rewardSituationS, ItemOf(d->gItemRewardSRank)});
    for (auto [file, a] : c.All<SceneObjectActions>())
        if (a->rewardThisSituation != Names::None)
            out.push_back({file, a->GetNode()->Path(), a->rewardThisSituation, Item::None});
    return out;
}

// One thing a hint's text says is there: the file that holds it, the situation that pays it out
// and the item it pays; `group` the end-scene group that plays it, when the hint sends the player
// through the end scenes.
struct Place {
    const char* file;
    Names situation;
    Item item;
    Group group = Group::None;
};

// What each hint text claims (the English text, shortened, then where the game holds it).
const std::map<Hint, std::vector<Place>>& Claims() {
    static const std::map<Hint, std::vector<Place>> claims = {
        // "On top of the title and bottom of the screen. One is hiding and the other is sleeping."
        {Hint::T_C1_FindTheGirls,
         {{"screens/KamishibaiStory.yaml", Names::FindShaeOnTitle, Item::Shae},
          {"screens/KamishibaiStory.yaml", Names::FindYuOnLoadingScreen, Item::Yu}}},
        // "It starts with 1 and ends with 4. Maybe something's hidden in Chapter 4!" (the Japanese:
        // the alarm clock was left above the washing machine)
        {Hint::T_C1_VisitC4,
         {{"chapters/chapter4.yaml", Names::GetClockAboveWashingMachine, Item::AlarmClock}}},
        // "Defeat the demon to get the flashlight!"; "A strange force is drawing you away!"
        {Hint::T_C2_SayNoToAds,
         {{"minigames/ad-attack.yaml", Names::GetFlashlightWinDemon, Item::Flashlight, Group::AdAttack}}},
        {Hint::GoToEndScene,
         {{"minigames/ad-attack.yaml", Names::GetFlashlightWinDemon, Item::Flashlight, Group::AdAttack}}},
        // "Look under a sign."; "Some items are hidden in the cutscenes."
        {Hint::T_C2_FindTheSign,
         {{"ui/end-groups.yaml", Names::GetToiletPaperFromSign, Item::ToiletPaper, Group::ToiletBreak}}},
        {Hint::NewClue,
         {{"ui/end-groups.yaml", Names::GetToiletPaperFromSign, Item::ToiletPaper, Group::ToiletBreak}}},
        // "Someone has sent you a challenge!"; "Yet another challenge awaits!" (the dance battle, whose
        // group stands in for the glasses' mission too)
        {Hint::T_C3_DollWithBottle,
         {{"ui/end-groups.yaml", Names::WaterBottleFromDollARank, Item::WaterBottle, Group::DabGame}}},
        {Hint::T_C3_DollWithGlasses,
         {{"minigames/dab-game.yaml", Names::GetGlassesFromDabBattleSRank, Item::Glasses, Group::DabGame}}},
        // "A trouble maker is on the loose on the dance floor."
        {Hint::T_C3_DefeatTheDemon,
         {{"ui/end-groups.yaml", Names::MeasuringTapeHitDemonMessWithDoll, Item::MeasuringTape,
           Group::DemonForce}}},
        // "Keep an eye out for a bowl of rice in Chapter 2."
        {Hint::T_C4_GetRice, {{"chapters/chapter2.yaml", Names::GetRiceFromStory, Item::Rice}}},
        // "The little girl has the joss sticks. Find it before she puts them in her mouth!"
        {Hint::T_C4_GetJossStick,
         {{"chapters/chapter1.yaml", Names::GetJossstickOnKamishibai, Item::JossStick}}},
        // "A new clue has appeared! Travel now to find out?" (to the main menu: the story card)
        {Hint::GoToMainMenu,
         {{"menu/story-card.yaml", Names::BoxOfMaskHiddenWithShaeInKamishibai, Item::BoxOfMask}}},
    };
    return claims;
}

// Hints that name no place: tips, and the two whose claim is about the item in hand (checked
// below, where they are queued).
const std::set<Hint> kPlaceless = {Hint::None, Hint::T_TapEverywhere, Hint::Tips, Hint::LookInInventory,
                                   Hint::T_FindCluesInOtherChapter};

struct HintSource {
    std::string file;
    std::string path;
    Hint hint;
    Names situation;
    Item item;
};

std::vector<HintSource> HintSources(const Content& c) {
    std::vector<HintSource> out;
    auto add = [&](const std::string& file, const kami::Component* comp, Hint h, Names s, Item i) {
        if (h != Hint::None) out.push_back({file, comp->GetNode()->Path(), h, s, i});
    };
    for (auto [file, h] : c.All<ShowHintScript>()) {
        add(file, h, h->hintType, h->situationName, h->itemObtained);
        add(file, h, h->obviousHint, h->situationName, h->itemObtained);
    }
    for (auto [file, s] : c.All<SituationScript>()) {
        add(file, s, s->hasHint, s->situationName, s->itemObtained);
        add(file, s, s->obviousHint, s->situationName, s->itemObtained);
    }
    for (auto [file, g] : c.All<GetItemScript>()) {
        add(file, g, g->hasHint, g->rewardASituation, ItemOf(g->rewardItem));
        add(file, g, g->obviousHint, g->rewardASituation, ItemOf(g->rewardItem));
    }
    for (auto [file, e] : c.All<EndScnShortcut>())
        add(file, e, e->hintType, e->missionName, Item::None);
    return out;
}

// Drop targets of a file that take `item`.
std::vector<const ScenePuzzles*> TargetsFor(const Content& c, const std::string& file, Item item) {
    std::vector<const ScenePuzzles*> out;
    for (auto [f, p] : c.All<ScenePuzzles>())
        if (f == file && p->interactionName2 == item) out.push_back(p);
    return out;
}

// The situation on the node at `path` of `file`.
const SituationScript* SituationAt(const Content& c, const std::string& file, const std::string& path) {
    for (auto [f, s] : c.All<SituationScript>())
        if (f == file && s->GetNode()->Path() == path) return s;
    return nullptr;
}

// Whether a drop target of `file` runs an action that completes `s` or reads it on from its gate.
bool HasSituationTarget(const Content& c, const std::string& file, const SituationScript& s) {
    for (auto [f, p] : c.All<ScenePuzzles>())
        if (f == file && p->interactionName2 != Item::None)
            if (const SceneObjectActions* a = p->isSituationPuzzle.Get())
                if (a->solveSituation.Get() == &s || a->runAMonologue.Get() == &s) return true;
    return false;
}

bool IsChapter(const std::string& file) {
    return file.starts_with("chapters/");
}

// Faults of places other work is still building, by the key their check names: reported, not
// failed, and failed the moment they hold (so that the entry is taken out then).
const std::set<std::string> kAwaitingOtherWork = {};

// Checks `holds`; a fault named in kAwaitingOtherWork is only reported.
void Expect(bool holds, const std::string& key, const std::string& message) {
    if (kAwaitingOtherWork.contains(key)) {
        EXPECT_FALSE(holds) << key << " now holds: take it out of kAwaitingOtherWork";
        if (!holds) std::printf("still to be built: %s\n", message.c_str());
        return;
    }
    EXPECT_TRUE(holds) << message;
}

std::string CheckPlace(const Content& c, const Place& place) {
    bool held = false;
    std::string items;
    for (const Award& a : Awards(c))
        if (a.file == place.file && a.situation == place.situation) {
            if (a.item == place.item) held = true;
            items += " " + NameOf(a.item);
        }
    if (!held)
        return std::string(place.file) + " does not pay out " + NameOf(place.item) + " with " +
               NameOf(place.situation) + (items.empty() ? "" : " (it pays:" + items + ")");
    if (place.group != Group::None) {
        bool grouped = false;
        for (auto [file, g] : c.All<ScnGroups>()) {
            // The glasses' mission is tracked as the water bottle's.
            const Names mission = place.situation == Names::GetGlassesFromDabBattleSRank
                                      ? Names::WaterBottleFromDollARank
                                      : place.situation;
            if (g->group == place.group && g->missionName == mission) grouped = true;
        }
        if (!grouped)
            return "no end-scene group " + NameOf(place.group) + " carries the mission " +
                   NameOf(place.situation);
    }
    return {};
}

} // namespace

// Every hint queued anywhere in the content has a row in the table of claims (or names no place),
// and each row holds in the content: the named file pays out the named item with the named
// situation, through the end-scene group the hint sends the player to.
TEST(StoryContent, EveryHintIsTrueOfTheContent) {
    const Content& c = TheContent();
    const auto sources = HintSources(c);
    ASSERT_FALSE(sources.empty());
    std::set<Hint> used;
    for (const HintSource& s : sources) {
        used.insert(s.hint);
        if (kPlaceless.contains(s.hint)) continue;
        auto claim = Claims().find(s.hint);
        if (claim == Claims().end()) {
            ADD_FAILURE() << s.file << " " << s.path << " queues " << NameOf(s.hint)
                          << ", whose claim is not in the table";
            continue;
        }
        // The hint is about the situation the source names.
        bool aboutIt = false;
        for (const Place& p : claim->second)
            aboutIt = aboutIt || p.situation == s.situation;
        EXPECT_TRUE(aboutIt) << s.file << " " << s.path << " queues " << NameOf(s.hint) << " for "
                             << NameOf(s.situation) << ", which its text does not speak of";
    }
    for (const auto& [hint, places] : Claims()) {
        if (!used.contains(hint)) continue;
        for (const Place& p : places) {
            const std::string fault = CheckPlace(c, p);
            Expect(fault.empty(), NameOf(hint) + " " + NameOf(p.situation), NameOf(hint) + ": " + fault);
        }
    }
}

// "Have you tried to use the items in your inventory?" is queued at a situation's gate: the same
// file has a drop target that carries the situation on, and the hint names what the situation
// pays out (a hint is held back once its item is in the collection, so naming the item to drop,
// which the player already holds, would silence it). "Clues and items might appear in different
// chapters" comes with an item found in a chapter: another chapter has a target for it.
TEST(StoryContent, ItemHintsPointAtATargetForTheItem) {
    const Content& c = TheContent();
    int checked = 0;
    for (const HintSource& s : HintSources(c)) {
        if (s.hint == Hint::LookInInventory) {
            ++checked;
            const SituationScript* gate = SituationAt(c, s.file, s.path);
            ASSERT_NE(gate, nullptr) << s.file << " " << s.path << " queues it outside a situation's gate";
            EXPECT_NE(s.item, Item::None) << s.file << " " << s.path << ": which item?";
            EXPECT_EQ(s.item, ItemOf(gate->gItemReward))
                << s.file << " " << s.path << " names " << NameOf(s.item) << " but pays out "
                << NameOf(ItemOf(gate->gItemReward));
            EXPECT_TRUE(HasSituationTarget(c, s.file, *gate))
                << s.file << " " << s.path << ": no drop target there carries the situation on";
        } else if (s.hint == Hint::T_FindCluesInOtherChapter) {
            ++checked;
            bool elsewhere = false;
            for (const auto& [file, roots] : c.files)
                if (IsChapter(file) && file != s.file && !TargetsFor(c, file, s.item).empty())
                    elsewhere = true;
            Expect(elsewhere, s.file + " " + s.path,
                   s.file + " " + s.path + ": no other chapter uses " + NameOf(s.item));
        }
    }
    EXPECT_GT(checked, 0) << "the content queues neither hint any more";
}

namespace {

bool Within(const kami::Node* node, const kami::Node* root) {
    for (const kami::Node* n = node; n; n = n->Parent())
        if (n == root) return true;
    return false;
}

// Whether `node` lies inside one of the objects the situation shows only while not completed.
bool Guarded(const kami::Node* node, const SituationScript& s) {
    for (const auto& r : s.goToEnableOnInit)
        if (Within(node, r.Get())) return true;
    return false;
}

// A button on `node` that calls `method` of `target`'s component `type`.
bool Calls(const kami::Node& node, const kami::Node* target, const std::string& type,
           const std::set<std::string>& methods) {
    if (const auto* b = node.GetComponent<kami::Button>())
        for (const auto& call : b->onClick.calls)
            if (call.target.Get() == target && call.type == type && methods.contains(call.method))
                return true;
    return false;
}

// Whether `s` is offered only by a situation manager of `file`, under its own entry: the manager
// never offers a completed situation again, and puts away the objects of one that something else
// has completed. Its objects are then its only way in, so they must go when it completes.
bool OfferedByTheManager(const Content& c, const std::string& file, const SituationScript& s) {
    if (s.doNotEnableThis || s.goToEnableOnInit.empty()) return false;
    bool listed = false;
    for (auto [f, m] : c.All<SituationManager>()) {
        const auto entry = static_cast<std::size_t>(s.situationName);
        if (f == file && entry < m->Situations.size() && m->Situations[entry].Get() == &s) listed = true;
    }
    if (!listed) return false;
    for (const auto& r : s.goToEnableOnInit) {
        bool putAway = false;
        for (const auto& d : s.goToDisableAtEnd)
            putAway = putAway || d.Get() == r.Get();
        if (!putAway) return false;
    }
    return true;
}

void AllNodes(const kami::Node& n, std::vector<const kami::Node*>& out) {
    out.push_back(&n);
    for (const auto& c : n.Children())
        AllNodes(*c, out);
}

} // namespace

// A situation that pays out an item does so once: it is either a seal completed as it is shown
// (which a completed situation no longer is), or everything that completes it lies inside the
// objects it shows only while it is not completed (shown as it is enabled, or offered by the
// situation manager and put away as it completes). Pop-ups that pay out switch themselves off
// after their situation, and the dance battle's S-rank reward has its mark. Nothing else may
// complete such a situation directly: not an ordinary chapter action (a replay runs it again),
// not a line.
TEST(StoryContent, NoItemIsPaidOutTwice) {
    const Content& c = TheContent();
    for (const auto& [file, roots] : c.files)
        for (const auto& root : roots) {
            std::vector<const kami::Node*> nodes;
            AllNodes(*root, nodes);
            std::vector<SituationScript*> situations;
            root->GetComponentsInChildren<SituationScript>(situations, true);
            for (const SituationScript* s : situations) {
                if (!s->gItemReward) continue;
                const std::string where =
                    file + " " + s->GetNode()->Path() + " (" + NameOf(s->situationName) + ")";
                bool guardedByObjects =
                    (s->enableObjectsWhenEnabled && !s->goToEnableOnInit.empty() &&
                     (s->justEnable || s->requireThisSituation != Names::None || !IsChapter(file))) ||
                    OfferedByTheManager(c, file, *s);
                for (const auto& r : s->goToEnableOnInit)
                    if (r && r->ActiveSelf()) {
                        ADD_FAILURE() << where << ": " << r->Path() << " is shown before the situation is";
                        guardedByObjects = false;
                    }
                EXPECT_TRUE(s->solveWhenEnabled || guardedByObjects)
                    << where
                    << " pays out an item, but is neither completed as it is shown nor shows its "
                       "objects only while it is not completed";
                // Whatever completes it, or reads its monologue on to the end.
                for (const kami::Node* n : nodes) {
                    for (const auto& comp : n->Components()) {
                        if (auto* a = dynamic_cast<const SceneObjectActions*>(comp.get())) {
                            const bool solves = a->solveSituation.Get() == s;
                            const bool reads = a->runAMonologue.Get() == s;
                            if (!solves && !reads) continue;
                            EXPECT_FALSE(s->solveWhenEnabled)
                                << where << " is completed as it is shown, and also by " << n->Path();
                            // The action must be reachable only from targets inside the guarded objects.
                            for (const kami::Node* m : nodes) {
                                for (const auto& mc : m->Components()) {
                                    if (auto* p = dynamic_cast<const ScenePuzzles*>(mc.get());
                                        p && p->isSituationPuzzle.Get() == a)
                                        EXPECT_TRUE(guardedByObjects && Guarded(m, *s))
                                            << where << ": the target " << m->Path()
                                            << " runs it but is not among its objects";
                                    if (auto* level = dynamic_cast<const SceneSettings*>(mc.get()))
                                        for (const auto& r : level->chaptersActions)
                                            EXPECT_NE(r.Get(), a) << where << ": " << n->Path()
                                                                  << " is an ordinary action of the chapter";
                                    if (auto* scene = dynamic_cast<const NewSceneScript*>(mc.get()))
                                        for (const auto& r : scene->scnChaptersActions)
                                            EXPECT_NE(r.Get(), a)
                                                << where << ": " << n->Path() << " is an ordinary action of "
                                                << m->Path();
                                }
                                if (Calls(*m, n, "SceneObjectActions", {"RunActions"}))
                                    EXPECT_TRUE(guardedByObjects && Guarded(m, *s))
                                        << where << ": the button " << m->Path() << " runs " << n->Path();
                            }
                        }
                        if (auto* line = dynamic_cast<const DialogueScript*>(comp.get()))
                            EXPECT_NE(line->situationReward.Get(), s)
                                << where << " is completed directly by the line " << n->Path();
                    }
                    if (Calls(*n, s->GetNode(), "SituationScript", {"Completed"}))
                        ADD_FAILURE() << where << " is completed directly by the button " << n->Path();
                    if (Calls(*n, s->GetNode(), "SituationScript", {"ReadMonologue", "EnableSituation"}))
                        EXPECT_TRUE(s->solveWhenEnabled || Guarded(n, *s))
                            << where << ": the button " << n->Path()
                            << " reads it but is not among its objects";
                }
            }
        }
    for (auto [file, g] : c.All<GetItemScript>())
        if (g->rewardItem) {
            const std::string where = file + " " + g->GetNode()->Path();
            Expect(g->rewardASituation != Names::None && g->disableAfterSituation == g->rewardASituation,
                   where,
                   where + " pays out " + NameOf(ItemOf(g->rewardItem)) + " but does not stay away once " +
                       NameOf(g->rewardASituation) + " is completed");
        }
    for (auto [file, d] : c.All<DabScript>())
        if (d->gItemRewardSRank) EXPECT_TRUE(d->rewardGO) << file << ": the S-rank reward shows no mark";
}

// Situations placed inside a chapter show their objects only while they are not completed, and
// only once they are available.
TEST(StoryContent, ChapterSituationsShowTheirObjectsOnlyWhileNotCompleted) {
    const Content& c = TheContent();
    for (auto [file, s] : c.All<SituationScript>()) {
        if (!IsChapter(file) || s->goToEnableOnInit.empty()) continue;
        const std::string where = file + " " + s->GetNode()->Path();
        EXPECT_TRUE(s->enableObjectsWhenEnabled) << where;
        EXPECT_TRUE(s->justEnable || s->requireThisSituation != Names::None) << where;
    }
}
