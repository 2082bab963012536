/*
 * Holds the wording of the message box and turns it into lists with one entry per language. Each
 * text is a set of three constants, which CheckLanguage copies into a list in the fixed order
 * English, Chinese, Japanese. The language number is then the index into every list, so that order
 * must stay the same throughout. Initiate has to call CheckLanguage before a text is looked up;
 * the sponsor question is the exception and loads itself on first use. HintText goes from a hint
 * type to its list and then to the entry for the current language.
 */
#include "story/NewNotify.h"

#include "startup/LanguageSetting.h"

// The box's own texts, each in English, Chinese and Japanese. They are the game's voice and
// are kept exactly as written, slips included.
namespace {

// The endings EN, CN and JP stand for list positions 0, 1 and 2. The order of these constants has
// no effect; the order of the arguments in CheckLanguage does.
constexpr const char* yesStrEN = "Yes";
constexpr const char* yesStrCN = "是";
constexpr const char* yesStrJP = "はい";
constexpr const char* noStrEN = "No";
constexpr const char* noStrCN = "否";
constexpr const char* noStrJP = "いいえ";
// Serves as the No label in two places: in one-button messages and beside "Take" when an item is
// offered.
constexpr const char* putAwayStrEN = "Close";
constexpr const char* putAwayStrCN = "關閉";
constexpr const char* putAwayStrJP = "閉じる";
constexpr const char* addToBagStrEN = "Take";
constexpr const char* addToBagStrCN = "加入背包";
constexpr const char* addToBagStrJP = "取る";
// Shown after the player accepts an item while the bag is full. The second sentence describes what
// Answer has done with a reward by then, so the two must change together.
constexpr const char* bagFullStrEN = "Slots are all occupied. Item sent to collection.";
constexpr const char* bagFullStrCN = "背包沒空間。已放入收藏庫。";
constexpr const char* bagFullStrJP = "スペすが足りない。アイテムはコレクションに移動した。";
constexpr const char* noInternetStrEN = "Error, no internet connection!";
constexpr const char* noInternetStrCN = "網絡出現錯誤！請檢查網絡連接。";
constexpr const char* noInternetStrJP = "Error, ネットが繋がらない";
constexpr const char* askMainMenuStrEN = "Return to Main Menu?";
constexpr const char* askMainMenuStrCN = "回到主頁？";
constexpr const char* askMainMenuStrJP = "メニューに戻る？";
constexpr const char* exitGameStrEN = "Exit Game?";
constexpr const char* exitGameStrCN = "退出游戏？";
constexpr const char* exitGameStrJP = "ゲームを終了しますか？";
constexpr const char* noStoryStrEN =
    "Opps! The game only has Davodedere Zada at the meantime. Stay tuned for more stories in future updates.";
constexpr const char* noStoryStrCN =
    "抱歉！遊戲暫時只有\n【病毒隔離篇】。未來將會發布更多小故事。感謝您的支持～";
constexpr const char* noStoryStrJP =
    "大変も仕分けございません。現在はDavodedere Zada のゲームしかいない、しばらくお待ちください。？";
// Not loaded by CheckLanguage; GetSponsorStr copies these three.
constexpr const char* sponsorStrEN = "Sponsor with an Ad?";
constexpr const char* sponsorStrCN = "觀看廣告贊助？";
constexpr const char* sponsorStrJP = "広告付きスポンサー？";
constexpr const char* replayAtkStrEN =
    "You have lost against the Demon and his ad minions. Challenge the demon again?";
constexpr const char* replayAtkStrCN = "你敗給了惡魔和它的廣告。\n再次挑戰？";
constexpr const char* replayAtkStrJP = "鬼に負けました、再挑戦？";
// First half of a sentence; the story's name follows directly. The space at the end is needed,
// since nothing is inserted when the parts are joined.
constexpr const char* resetChaptersStrEN = "Warning!\nYou will be resetting ";
constexpr const char* resetChaptersStrCN = "重新開始【";
constexpr const char* resetChaptersStrJP = "";
// Second half, starting with a space for the same reason. With a story named X the player reads
// "You will be resetting X and all the items collected from it, proceed?"
constexpr const char* resetChaptersStr2EN = " and all the items collected from it, proceed?";
// Closes the bracket opened in the first Chinese half, so both halves must be edited together.
constexpr const char* resetChaptersStr2CN = "】？\n所有的從中獲得的物品也會消失。";
constexpr const char* resetChaptersStr2JP = "\n注意！すべてのデータを消します、進む？";
// Worded as a question because AskHint opens this hint with Yes and No. The layout comes from the
// hint type, not from the text.
constexpr const char* goToMainMenuStrEN = "A new clue has appeared!\nTravel now to find out?";
constexpr const char* goToMainMenuStrCN = "有新線索！\n出發去查看？";
constexpr const char* goToMainMenuStrJP = "ヒントがでた！調べますか？";
constexpr const char* goToEndSceneStrEN = "A strange force is drawing you away! Allow it to take you?";
constexpr const char* goToEndSceneStrCN = "有股神秘的力量在呼喚著你。跟著它離開？";
constexpr const char* goToEndSceneStrJP = "謎の力に引き出した！進む？";
// Neighbouring literals are joined by the compiler without a separator, so the space before each
// closing quote keeps the words apart.
constexpr const char* tapEverywhereStrEN =
    "Thanks for downloading the game! Here's a tip to get started, clues and puzzles can appear any where, "
    "even in the Main Menu, Rule#1, Tap everything.";
constexpr const char* tapEverywhereStrCN = "感謝下載遊戲！線索和謎題會出現在各各角落，試試看和所有東西互動吧"
                                           "！物品都有可能在所有地方出沒，甚至主頁。";
constexpr const char* tapEverywhereStrJP =
    "ダウンロードしていただきありがとうございます。謎を解けるヒント１、困るときはメーヌ、Cutscene,";
// A plain statement, since AskHint shows this hint with a Close label and no journey to accept.
constexpr const char* findCluesStrEN =
    "Clues and items might appear in different chapters or even cutscenes. Keep an eye out for them. You can "
    "also tap with two fingers to access the inventory.";
constexpr const char* findCluesStrCN =
    "線索和物品會不時出現在\n不同章節甚至轉場場景。你也可用兩隻手指點擊開啟背包。";
constexpr const char* findCluesStrJP = "特集イベントを発生します";
constexpr const char* newClueStrEN = "Some items are hidden in the cutscenes. Going back and forth from the "
                                     "chapters will allow you to visit them.";
constexpr const char* newClueStrCN = "有新物品隱藏在回到主頁之前的場景內...";
constexpr const char* newClueStrJP = "ヒントがでた！調べますか？";
constexpr const char* tipsStrEN = "Discover the game as you play. Search different chapters and menus for "
                                  "clues. If you need help, you can activate Hints at the Settings.";
constexpr const char* tipsStrCN =
    "你現在可去到其它章節尋找線索，在搜尋的過程中了解遊戲操作。如果需要更多提示，可去到主頁開啟【提示】。";
constexpr const char* tipsStrJP = "困るとき、ヒント設定ON可能です。";
// Yes to this hint starts the return to the menu, which is why the text ends by asking for it.
constexpr const char* findTheGirlsStrEN = "On top of the title and bottom of the screen. One is hiding and "
                                          "the other is sleeping. Return to the Main Menu to look for them?";
constexpr const char* findTheGirlsStrCN = "兩個女孩，一個在睡覺，一個在躲藏。回到主頁尋找她們？";
constexpr const char* findTheGirlsStrJP = "メニューを探して。。";
// Gives advice without offering a journey; closing the box leaves the player in place.
constexpr const char* visitC4StrEN =
    "It starts with 1 and ends with 4. Maybe something's hidden in Chapter 4!";
constexpr const char* visitC4StrCN = "從1開始，結束在4，或許線索就在4！";
constexpr const char* visitC4StrJP = "目覚まし時計は洗濯機の上に置いてきた！";
constexpr const char* noToAdsStrEN = "Defeat the demon to get the flashlight! Travel now to the scene?";
constexpr const char* noToAdsStrCN = "打敗惡魔，搶走它惡魔手上的手電筒！現在出發？";
constexpr const char* noToAdsStrJP = "ヒントがでた！調べますか？";
constexpr const char* findSignStrEN = "Look under a sign. Travel Now?";
constexpr const char* findSignStrCN = "看看招牌下。現在去探個究竟？";
constexpr const char* findSignStrJP = "サインの下を見て！進む？";
constexpr const char* dollWithBottleStrEN = "Someone has sent you a challenge! Travel now to find out?";
constexpr const char* dollWithBottleStrCN = "有人向你下了挑戰書！現在去探個究竟？";
// The same wording as the hint about the glasses, but a constant of its own, so either can be
// changed alone.
constexpr const char* dollWithBottleStrJP = "新たな挑戦が来た！進む？";
constexpr const char* dollGlassesStrEN = "Yet another challenge awaits! Travel now to find out?";
constexpr const char* dollGlassesStrCN = "在舞池上就是耍酷。有人又向你下了挑戰書！現在去探個究竟？";
constexpr const char* dollGlassesStrJP = "新たな挑戦が来た！進む？";
constexpr const char* defeatDemonStrEN =
    "A trouble maker is on the loose on the dance floor. Travel now and him a good wallop?";
constexpr const char* defeatDemonStrCN = "搗蛋鬼在舞池出沒！現在就去好好教訓他？";
constexpr const char* defeatDemonStrJP = "ダンスバットルの挑戦が来た！進む？";
// Another hint shown as a simple message, like the joss stick and inventory hints below.
constexpr const char* riceStrEN = "Keep an eye out for a bowl of rice in Chapter 2.";
constexpr const char* riceStrCN = "回到第二章，眼睛要留意那碗飯。";
constexpr const char* riceStrJP = "ご飯大好きから、一日２回を食べないと。。";
constexpr const char* jossstickStrEN =
    "The little girl has the joss sticks. Find it before she puts them in her mouth!";
constexpr const char* jossstickStrCN = "小女孩拿走香了！快快找回來，別讓她把香放進嘴巴！";
constexpr const char* jossstickStrJP = "焼香はあの子が持っています、食べる前に止めないと！";
constexpr const char* lookInInventoryStrEN = "Have you tried to use the items in your inventory?";
constexpr const char* lookInInventoryStrCN = "背包裡的物品或許用得著！";
constexpr const char* lookInInventoryStrJP = "謎の力に引き出した！進む？";

} // namespace

void NewNotify::CheckLanguage() {
    // Appended once: initiating again must not shift which text an index gives.
    if (!yesStr.empty()) return;
    // The three pushes define what an index means: with language 1, yesStr gives "是". Swapping two
    // of them would show the wrong language in every list filled here. A further language needs a
    // push here, one in GetSponsorStr and a constant for each text.
    const auto add = [](TextList& list, const char* en, const char* cn, const char* jp) {
        list.push_back(en);
        list.push_back(cn);
        list.push_back(jp);
    };
    // yesStr is the list the check above looks at, so it stands for the whole set. That works
    // because all these lists are filled in the same run.
    add(yesStr, yesStrEN, yesStrCN, yesStrJP);
    add(noStr, noStrEN, noStrCN, noStrJP);
    add(putAwayStr, putAwayStrEN, putAwayStrCN, putAwayStrJP);
    add(addToBagStr, addToBagStrEN, addToBagStrCN, addToBagStrJP);
    add(bagFullStr, bagFullStrEN, bagFullStrCN, bagFullStrJP);
    add(noInternetStr, noInternetStrEN, noInternetStrCN, noInternetStrJP);
    add(askMainMenuStr, askMainMenuStrEN, askMainMenuStrCN, askMainMenuStrJP);
    add(exitGameStr, exitGameStrEN, exitGameStrCN, exitGameStrJP);
    add(noStoryStr, noStoryStrEN, noStoryStrCN, noStoryStrJP);
    // The sponsor list is left out on purpose of this block's check: it has a test of its own in
    // GetSponsorStr.
    add(replayAtkStr, replayAtkStrEN, replayAtkStrCN, replayAtkStrJP);
    add(resetChaptersStr, resetChaptersStrEN, resetChaptersStrCN, resetChaptersStrJP);
    add(resetChaptersStr2, resetChaptersStr2EN, resetChaptersStr2CN, resetChaptersStr2JP);
    // From here on come the hint lists. A new hint needs a line here, a case in HintText and a
    // case in AskHint; a list that is never filled shows as an empty message.
    add(goToMainMenuStr, goToMainMenuStrEN, goToMainMenuStrCN, goToMainMenuStrJP);
    add(goToEndSceneStr, goToEndSceneStrEN, goToEndSceneStrCN, goToEndSceneStrJP);
    add(tapEverywhereStr, tapEverywhereStrEN, tapEverywhereStrCN, tapEverywhereStrJP);
    add(findCluesStr, findCluesStrEN, findCluesStrCN, findCluesStrJP);
    add(newClueStr, newClueStrEN, newClueStrCN, newClueStrJP);
    add(tipsStr, tipsStrEN, tipsStrCN, tipsStrJP);
    add(findTheGirlsStr, findTheGirlsStrEN, findTheGirlsStrCN, findTheGirlsStrJP);
    add(visitC4Str, visitC4StrEN, visitC4StrCN, visitC4StrJP);
    add(noToAdsStr, noToAdsStrEN, noToAdsStrCN, noToAdsStrJP);
    add(findSignStr, findSignStrEN, findSignStrCN, findSignStrJP);
    add(dollWithBottleStr, dollWithBottleStrEN, dollWithBottleStrCN, dollWithBottleStrJP);
    add(dollGlassesStr, dollGlassesStrEN, dollGlassesStrCN, dollGlassesStrJP);
    add(defeatDemonStr, defeatDemonStrEN, defeatDemonStrCN, defeatDemonStrJP);
    add(riceStr, riceStrEN, riceStrCN, riceStrJP);
    add(jossstickStr, jossstickStrEN, jossstickStrCN, jossstickStrJP);
    add(lookInInventoryStr, lookInInventoryStrEN, lookInInventoryStrCN, lookInInventoryStrJP);
}

const NewNotify::TextList& NewNotify::GetSponsorStr() {
    // Filled on the first call only; otherwise each call would add three more entries. The
    // returned reference is to the member itself, so callers do not get a copy.
    if (sponsorStr.empty()) {
        sponsorStr.push_back(sponsorStrEN);
        sponsorStr.push_back(sponsorStrCN);
        sponsorStr.push_back(sponsorStrJP);
    }
    return sponsorStr;
}

// Looks up in two steps, type to list and language to entry. It is const and cannot load the
// texts, so before CheckLanguage has run it returns the empty string. AskHint initiates the box
// first for that reason.
const std::string& NewNotify::HintText(HintType type) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    // Each case has to set this pointer, since it is dereferenced after the switch without a null
    // check. The default case returns before that point.
    const TextList* list = nullptr;
    switch (type) {
    case HintType::GoToMainMenu:
        list = &goToMainMenuStr;
        break;
    case HintType::GoToEndScene:
        list = &goToEndSceneStr;
        break;
    case HintType::T_TapEverywhere:
        list = &tapEverywhereStr;
        break;
    case HintType::T_FindCluesInOtherChapter:
        list = &findCluesStr;
        break;
    case HintType::NewClue:
        list = &newClueStr;
        break;
    case HintType::Tips:
        list = &tipsStr;
        break;
    case HintType::T_C1_FindTheGirls:
        list = &findTheGirlsStr;
        break;
    case HintType::T_C1_VisitC4:
        list = &visitC4Str;
        break;
    case HintType::T_C2_SayNoToAds:
        list = &noToAdsStr;
        break;
    case HintType::T_C2_FindTheSign:
        list = &findSignStr;
        break;
    case HintType::T_C3_DollWithBottle:
        list = &dollWithBottleStr;
        break;
    case HintType::T_C3_DollWithGlasses:
        list = &dollGlassesStr;
        break;
    case HintType::T_C3_DefeatTheDemon:
        list = &defeatDemonStr;
        break;
    case HintType::T_C4_GetRice:
        list = &riceStr;
        break;
    case HintType::T_C4_GetJossStick:
        list = &jossstickStr;
        break;
    case HintType::LookInInventory:
        list = &lookInInventoryStr;
        break;
    default:
        // Covers None and any value without a list, so an unknown type gives an empty text.
        return none;
    }
    // InLanguage reads languageInt, while this reads language. The two must agree, or a hint would
    // appear in one language and its buttons in another. A negative value would turn into a huge
    // number here and fail the range test.
    const auto i = static_cast<std::size_t>(LanguageSetting::language);
    // With three entries, index 2 gives the Japanese text and index 3 gives the empty one.
    return i < list->size() ? (*list)[i] : none;
}
