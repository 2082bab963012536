#pragma once

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"
#include "platform/nrbf/DateTime.h"
#include "story/DialogueScript.h"
#include "story/SituationScript.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kami {
// Forward declarations are enough here because these types appear only behind Ref, shared_ptr or
// plain pointers. DialogueScript and SituationScript need their full headers, since the nested
// enums BGMName and SituationNames cannot be named from a forward declaration.
class Animator;
class AudioSource;
class Button;
struct AudioClipAsset;
struct Prefab;
} // namespace kami
class AdManager;
class ArchiveScript;
class BagSlot;
class Draggable;
class GameItem;
class GeneralUIScript;
class HintManager;
class NewDialogueManager;
class NewMainMenuScript;
class NewNotify;
class NewSceneScript;
class NewSettingsScrip;
class RandomScnManager;
class SceneSettings;
class SelectStoryScript;
class SFXManager;
class UIAnim;

// The one central component of the game screen: the game-wide state (its statics), the panel
// state machine, the per-frame input loop, entering and leaving chapters, the curtain and the
// scene chain, the music channel and the time check.
class NewGameManager final : public kami::Component {
public:
    KAMI_ENUM(UIType, None = 0, EndScene = 1, DisableEndScene = 2, Archive = 3, DisableArchive = 4,
              MainMenu = 5, DisableMainMenu = 6, StoryMode = 7, DisableStoryMode = 8, SelectStory = 9,
              DisableSelectStory = 10, Credits = 11, DisableCredits = 12, FirstMainMenu = 13);
    KAMI_ENUM(MiniGameType, None = -1, DabGame = 0, AdAttack = 1);
    KAMI_ENUM(KTriggers, None = 0, Still = 1, Close = 2, Open = 3, ShowUI = 4);

    // ---- designer references
    kami::Ref<NewDialogueManager> dialogueManager;
    kami::Ref<kami::Button> dialogueButton;
    kami::Ref<kami::Button> skipButton;
    kami::Ref<RandomScnManager> endScnManager;
    kami::Ref<AdManager> adManager;
    kami::Ref<HintManager> hintManager;
    kami::Ref<NewMainMenuScript> mainMenuScript;
    kami::Ref<ArchiveScript> archiveScript;
    kami::Ref<SelectStoryScript> selectStoryScript;
    kami::Ref<GeneralUIScript> generalUIScript;
    kami::Ref<NewSettingsScrip> settingsScript;
    kami::Ref<kami::Node> endScnGroup;
    kami::Ref<kami::Node> tiledBGRT;
    kami::Ref<kami::Node> mainMenuRT, archiveRT, selectStoryRT, creditsRT;
    std::vector<kami::Ref<kami::Node>> miniGames;
    std::vector<kami::Ref<BagSlot>> inventory;
    // The leading :: is needed because the field has the same name as its type; inside this class
    // a bare SFXManager means the field.
    kami::Ref<::SFXManager> SFXManager;
    kami::Ref<kami::AudioSource> bgmAs;
    std::vector<std::shared_ptr<kami::AudioClipAsset>> bgmClips;
    kami::Ref<NewNotify> notifyScript;
    kami::Ref<UIAnim> uiAnimator;
    kami::Ref<kami::Animator> kamishibaiAnim;
    // Slots may be empty and ChapterCount still counts them, so its result is an upper limit on
    // the chapters that can be entered.
    std::vector<std::shared_ptr<kami::Prefab>> allLevels;
    int testChapters = 0;
    kami::Ref<SceneSettings> testSettings;
    int setTestLanguage = 0;

    // ---- runtime state
    bool storyOnGoing = false;
    float delayedStartScene = 0;
    // This field, delayedPitch and delayedLoop match the three parameters of SetBGM, so a change
    // to that signature concerns them too.
    DialogueScript::BGMName bgmDelayed = DialogueScript::BGMName::Stop;
    float delayedPitch = 0;
    bool delayedLoop = true;
    bool fadeOutBGM = false;
    bool ending = false;
    kami::RoutineHandle WaitAndEndSceneCO;
    bool playKamishibai = false;
    UIType changeToUI = UIType::None;
    kami::RoutineHandle playlateCO;
    kami::RoutineHandle internetCO;
    // After GetDateTime returns false only `timeStamp` is promised to be unchanged; do not assume
    // the same of this value.
    std::int64_t checkTime = 0;
    double waitTime = 30;
    kami::Ref<kami::Node> rectTr;
    float hitPerc = 0;
    kami::RoutineHandle HitCo;
    MiniGameType miniGameRunning = MiniGameType::None;
    kami::Vector2 uioffsetPos{9999, 0};
    kami::Vector2 offsetTilePos{0, -1300};
    kami::Vector2 zeroVector{0, 0};
    bool tiledHasAnimation = false;

    // ---- the game-wide state
    static inline std::vector<kami::Ref<SceneSettings>> allLevelsInst;
    // Can be empty, so NewSceneScript tests it before each use: SetUpPuzzle stores the scene's
    // actions in it and SolvedPuzzle stores the scene to follow.
    static inline kami::Ref<SceneSettings> currentLevelSetting;
    static inline kami::Ref<NewGameManager> instance;
    // Decides which scene may watch the animation: while it is set, other scenes return early from
    // Update. While it is empty that check lets every scene through.
    static inline kami::Ref<NewSceneScript> currentScene;
    static inline bool enableVibrate = true;
    static inline bool gamePaused = false;
    static inline bool kamishibaiCut = false;
    static inline kami::Ref<kami::Node> canvasRect;
    // Starts at 1 while vectors index from 0, so check which base is meant before using it with
    // allLevels.
    static inline int currentLevel = 1;
    static inline int ublockedLevels = 1;
    static inline int currentStoryInt = 1;
    static inline bool backBeforeCompleted = false;
    static inline bool dialogueInitated = false;
    static inline bool startConditionMet = false;
    static inline UIType currentUI = UIType::None;
    static inline std::string timeStr;
    static inline kami::DateTime timeStamp;
    static inline bool inzGame = false;
    static inline bool inGameArchive = false;
    static inline bool inventoryMM = false;
    static inline bool archiveActive = false;

    // ---- operations
    void SetUIScene(UIType type, bool isTiled);
    static void SetCurrentUI(UIType type) { currentUI = type; }
    static void PauseGame(bool pause) { gamePaused = pause; }
    static void SetInGame(bool set) { inzGame = set; }
    void OffsetUI();
    void InitiateStoryMode();
    void ExitToMainMenu();
    void BackToMainMenu(bool isKamishibaiCut, UIType setUI);
    void ResetGame();
    void AddToInventory(GameItem* gameItem, bool toBag);
    void ResetInventory();
    // Raises (or lowers) the bag over the menus, as the secondary press does, for a secret of a
    // menu that wants an item dropped on it. Nothing happens in a chapter or over the archive.
    void ShowBagOverMenu(bool show);
    void StartMiniGame(MiniGameType miniGameName);
    void StopMiniGame(MiniGameType miniGameName);
    void HitObjectNow(kami::Node* tr, bool repeated, float perc);
    static void Randomizer(int variation);
    void ShowReward();

    // Chapters and scenes
    void CheckAllLevelSetting();
    void ResetAllLevelSetting();
    void CheckInteractableObject(Draggable* obj);
    void RewardSituaiton(SituationScript::SituationNames rewardSituation);
    void StartGame();

    // Music
    void SetBGM(DialogueScript::BGMName bgmName, bool isLoop, float pitch);
    // Raises or clears the request and returns at once; the volume is not touched here, and
    // passing false withdraws the request.
    void FadeOutBGMNow(bool b) { fadeOutBGM = b; }

    // Time check
    void CheckInternet(bool manual);
    // Reads the time service's answer into `checkTime` and `timeStamp`; never throws. Returns
    // false (leaving `timeStamp` as it was) for an answer that is no valid time.
    bool GetDateTime(const std::string& text);

    // Curtain and scenes
    void KamishibaiAnim(KTriggers trigger, KTriggers playLater, UIType currentActiveUI);
    void StartScene(NewSceneScript* scene);
    static void SetCurrentScene(NewSceneScript* scn);
    // NewSceneScript calls this when an animation was started with continues == 0. Its
    // playingScene flag is still true during the call and is set to false straight afterwards,
    // whatever value was given to it in between.
    void EndScene();

    // Chapter templates: entries whose prefab is missing make no copy.
    [[nodiscard]] std::size_t ChapterCount() const { return allLevels.size(); }

    // Development: the chapter given with --test-chapter, entered behind the curtain at once.
    static inline int developmentChapter = 0;
    // Development: the language given with --test-language (-1: none).
    static inline int developmentLanguage = -1;
    // Development: --dev; the screen's own overrides (testChapters, testSettings,
    // setTestLanguage) are honoured.
    static inline bool developmentRun = false;
    // A development run: --dev, --test-chapter or --test-language.
    [[nodiscard]] static bool DevelopmentRun();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SavePlayer();
    bool GetDialogueManager();
    void LoadPlayer(bool reinstantiate);
    void FadeOutBGM();
    void StartStory();
    kami::Node* MakeChapterCopy(std::size_t index);
    kami::Routine Shake(kami::Node* tr, std::shared_ptr<float> strength);
    kami::Routine RestartScreen();
    kami::Routine InternetCheck(bool manual);
    kami::Routine Curtain(KTriggers trigger, KTriggers playLater);
    [[nodiscard]] double CurtainDeadline() const;
    [[nodiscard]] bool CurtainPlayedThrough(double deadline, const char* state) const;
    kami::Routine WaitAndEndScene();
    void PlaceTiles(bool show);

    bool firstEnable = true;
    // Rest positions of elements being shaken, so overlapping shakes put them back where they were.
    struct ShakeRest {
        kami::Ref<kami::Node> node;
        // Has to be read before the first shake moves the node. A second shake that took the
        // current position would record a displaced one as the rest.
        kami::Vector2 rest;
        // A count and not a flag, because shakes of one node can overlap: with two running, the
        // end of the first leaves 1 and the entry is still needed.
        int running = 0;
    };
    std::vector<ShakeRest> shakeRests;
    // The strength of the remembered shake (`HitCo`).
    std::shared_ptr<float> hitCoPerc;
};
