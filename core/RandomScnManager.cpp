#include "core/RandomScnManager.h"

#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "core/ScnGroups.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/TypeRegistry.h"
#include "services/AdManager.h"
#include "story/NewDialogueManager.h"

void RandomScnManager::SetMissionAssigned(SituationScript::SituationNames assigned, bool removeMission) {
    using S = SituationScript::SituationNames;
    // removeMission wins: whatever is passed as assigned is then ignored.
    if (removeMission) {
        missionAssigned = S::None;
        return;
    }
    // Replaced on the way in, so readers of missionAssigned need no case for the S-rank value set
    // through here.
    missionAssigned = assigned == S::GetGlassesFromDabBattleSRank ? S::WaterBottleFromDollARank : assigned;
}

ScnGroups* RandomScnManager::CurrentScnGroup(bool setNull) {
    if (setNull) {
        currentGroup = nullptr;
        return nullptr;
    }
    return currentGroup.Get();
}

// The group object is active at load so that this runs at once: it is hidden here, before anything
// shows it, and every later showing (OnEnable) is an appearance that chooses a group. Choosing on
// the first start instead would hide the object the first time the curtain opens on it.
void RandomScnManager::Awake() {
    rT = GetNode();
    initiated = true;
    GetNode()->SetActive(false);
}

void RandomScnManager::OnEnable() {
    if (!initiated) return;
    if (kami::Node* r = rT.Get()) r->rect.anchoredPosition = oriPos;
    for (auto& c : allCharacters)
        if (kami::Node* n = c.Get()) n->SetActive(false);
    ChooseGroup();
}

void RandomScnManager::OnDisable() {
    if (kami::Node* r = rT.Get()) r->rect.anchoredPosition = offsetPos;
}

void RandomScnManager::ChooseGroup() {
    if (sceneObtained) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (missionAssigned != SituationScript::SituationNames::None && missionCount == 0) {
        for (auto& g : scnGroups) {
            ScnGroups* group = g.Get();
            if (!group || group->missionName != missionAssigned) continue;
            if (gm && gm->SFXManager) gm->SFXManager->PlaySFX(SFXManager::SFXName::NewClue, 1.5f);
            currentGroup = group;
            missionCount += 1;
            sceneObtained = true;
            lastGroupName = group->group;
            group->StartScn(this);
            return;
        }
        missionCount += 1;
    }
    missionCount = 0;
    ScnGroups* chosen = nullptr;
    const int count = static_cast<int>(scnGroups.size());
    if (count > 0) {
        NewGameManager::Randomizer(1);
        randomInt = kami::Random::Range(0, count);
        if (ScnGroups* g = scnGroups[randomInt].Get(); g && g->CheckRequirement(this)) chosen = g;
        for (int i = count - 1; !chosen && i >= 0; --i)
            if (ScnGroups* g = scnGroups[i].Get(); g && g->CheckRequirement(this)) chosen = g;
    }
    sceneObtained = true;
    if (!chosen) {
        // Nothing would play and the stage would stay empty for good: leave through the gate's
        // tap prompt instead.
        kami::Log::Once("end-groups-none-eligible", kami::LogLevel::Warning,
                        "no end-scene group is eligible; the tap prompt leads back to the main menu");
        if (gm && gm->adManager)
            gm->adManager->DontShowAd();
        else if (gm)
            gm->BackToMainMenu(false, NewGameManager::UIType::None);
        return;
    }
    currentGroup = chosen;
    lastGroupName = chosen->group;
    chosen->StartScn(this);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<RandomScnManager::ScnNames>("RandomScnManager.ScnNames");
    kami::Register<RandomScnManager>("RandomScnManager")
        .Check([](const RandomScnManager& m, std::vector<std::string>& problems) {
            // Inactive at load it would wake only when first shown, and hide itself then.
            if (!m.initiated && m.GetNode() && !m.GetNode()->ActiveSelf())
                problems.push_back(
                    "the end-scene group object must be active at load (it hides itself as it wakes)");
        })
        .KAMI_FIELD(indiDialogueManager)
        .KAMI_FIELD(scnGroups)
        .KAMI_FIELD(allCharacters)
        .KAMI_RUNTIME(currentGroup)
        .KAMI_FIELD(lastGroupName)
        .KAMI_RUNTIME(randomInt)
        .KAMI_RUNTIME(initiated)
        .KAMI_STATIC(sceneObtained)
        .KAMI_STATIC(missionAssigned)
        .KAMI_STATIC(missionCount)
        .KAMI_METHOD(ChooseGroup);
}
