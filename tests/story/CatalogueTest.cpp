/*
 * Compares the message box's text lists with a fixed table of expected texts. Each row ties one
 * list, reached through a pointer to member, to its three texts and, where there is one, to the
 * hint type that shows it. The first test reads the lists themselves, before and after a second
 * Initiate; the second opens the box through AskHint and InventoryFull and reads what is
 * displayed. Rows with Hint::None are left out of the AskHint loop, but two of them are picked by
 * index for the full-bag message.
 */
#include "tests/story/StoryFixture.h"

#include <gtest/gtest.h>

using Hint = NewNotify::HintType;

namespace {
// One row of the table. Rows are filled by aggregate initialisation, so the order of the fields is
// the order inside the braces below, and a field added in the middle shifts the values of the
// rows.
struct Entry {
    Hint hint; // the hint type that reads the entry; None for labels and messages
    // Only printed when a check fails, to name the list; it is not compared with the member beside
    // it.
    const char* list;
    // A pointer to member lets one loop read each list: box.*e.member is the list inside that box,
    // not a copy of it.
    NewNotify::TextList NewNotify::*member;
    // The position is the language number: texts[1] is what the box shows after
    // LanguageSetting::Apply(1).
    NewNotify::TextList texts; // English, Chinese, Japanese
};

// The box's catalogue as the game's writers gave it, word for word and slips included.
const Entry kCatalogue[] = {
    {Hint::None, "yesStr", &NewNotify::yesStr, {"Yes", "是", "はい"}},
    {Hint::None, "noStr", &NewNotify::noStr, {"No", "否", "いいえ"}},
    {Hint::None, "putAwayStr", &NewNotify::putAwayStr, {"Close", "關閉", "閉じる"}},
    {Hint::None, "addToBagStr", &NewNotify::addToBagStr, {"Take", "加入背包", "取る"}},
    {Hint::None,
     "bagFullStr",
     &NewNotify::bagFullStr,
     {"Slots are all occupied. Item sent to collection.", "背包沒空間。已放入收藏庫。",
      "スペすが足りない。アイテムはコレクションに移動した。"}},
    {Hint::None,
     "noInternetStr",
     &NewNotify::noInternetStr,
     {"Error, no internet connection!", "網絡出現錯誤！請檢查網絡連接。", "Error, ネットが繋がらない"}},
    {Hint::None,
     "askMainMenuStr",
     &NewNotify::askMainMenuStr,
     {"Return to Main Menu?", "回到主頁？", "メニューに戻る？"}},
    {Hint::None,
     "exitGameStr",
     &NewNotify::exitGameStr,
     {"Exit Game?", "退出游戏？", "ゲームを終了しますか？"}},
    {Hint::None,
     "noStoryStr",
     &NewNotify::noStoryStr,
     {"Opps! The game only has Davodedere Zada at the meantime. Stay tuned for more stories in future "
      "updates.",
      "抱歉！遊戲暫時只有\n【病毒隔離篇】。未來將會發布更多小故事。感謝您的支持～",
      "大変も仕分けございません。現在はDavodedere Zada のゲームしかいない、しばらくお待ちください。？"}},
    {Hint::None,
     "sponsorStr",
     &NewNotify::sponsorStr,
     {"Sponsor with an Ad?", "觀看廣告贊助？", "広告付きスポンサー？"}},
    {Hint::None,
     "replayAtkStr",
     &NewNotify::replayAtkStr,
     {"You have lost against the Demon and his ad minions. Challenge the demon again?",
      "你敗給了惡魔和它的廣告。\n再次挑戰？", "鬼に負けました、再挑戦？"}},
    {Hint::None,
     "resetChaptersStr",
     &NewNotify::resetChaptersStr,
     {"Warning!\nYou will be resetting ", "重新開始【", ""}},
    {Hint::None,
     "resetChaptersStr2",
     &NewNotify::resetChaptersStr2,
     {" and all the items collected from it, proceed?", "】？\n所有的從中獲得的物品也會消失。",
      "\n注意！すべてのデータを消します、進む？"}},
    {Hint::GoToMainMenu,
     "goToMainMenuStr",
     &NewNotify::goToMainMenuStr,
     {"A new clue has appeared!\nTravel now to find out?", "有新線索！\n出發去查看？",
      "ヒントがでた！調べますか？"}},
    {Hint::GoToEndScene,
     "goToEndSceneStr",
     &NewNotify::goToEndSceneStr,
     {"A strange force is drawing you away! Allow it to take you?", "有股神秘的力量在呼喚著你。跟著它離開？",
      "謎の力に引き出した！進む？"}},
    {Hint::T_TapEverywhere,
     "tapEverywhereStr",
     &NewNotify::tapEverywhereStr,
     {"Thanks for downloading the game! Here's a tip to get started, clues and puzzles can appear any where, "
      "even in the Main Menu, Rule#1, Tap everything.",
      "感謝下載遊戲！線索和謎題會出現在各各角落，試試看和所有東西互動吧！物品都有可能在所有地方出沒，甚至主頁"
      "。",
      "ダウンロードしていただきありがとうございます。謎を解けるヒント１、困るときはメーヌ、Cutscene,"}},
    {Hint::T_FindCluesInOtherChapter,
     "findCluesStr",
     &NewNotify::findCluesStr,
     {"Clues and items might appear in different chapters or even cutscenes. Keep an eye out for them. You "
      "can also tap with two fingers to access the inventory.",
      "線索和物品會不時出現在\n不同章節甚至轉場場景。你也可用兩隻手指點擊開啟背包。",
      "特集イベントを発生します"}},
    {Hint::NewClue,
     "newClueStr",
     &NewNotify::newClueStr,
     {"Some items are hidden in the cutscenes. Going back and forth from the chapters will allow you to "
      "visit them.",
      "有新物品隱藏在回到主頁之前的場景內...", "ヒントがでた！調べますか？"}},
    {Hint::Tips,
     "tipsStr",
     &NewNotify::tipsStr,
     {"Discover the game as you play. Search different chapters and menus for clues. If you need help, you "
      "can activate Hints at the Settings.",
      "你現在可去到其它章節尋找線索，在搜尋的過程中了解遊戲操作。如果需要更多提示，可去到主頁開啟【提示】。",
      "困るとき、ヒント設定ON可能です。"}},
    {Hint::T_C1_FindTheGirls,
     "findTheGirlsStr",
     &NewNotify::findTheGirlsStr,
     {"On top of the title and bottom of the screen. One is hiding and the other is sleeping. Return to the "
      "Main Menu to look for them?",
      "兩個女孩，一個在睡覺，一個在躲藏。回到主頁尋找她們？", "メニューを探して。。"}},
    {Hint::T_C1_VisitC4,
     "visitC4Str",
     &NewNotify::visitC4Str,
     {"It starts with 1 and ends with 4. Maybe something's hidden in Chapter 4!",
      "從1開始，結束在4，或許線索就在4！", "目覚まし時計は洗濯機の上に置いてきた！"}},
    {Hint::T_C2_SayNoToAds,
     "noToAdsStr",
     &NewNotify::noToAdsStr,
     {"Defeat the demon to get the flashlight! Travel now to the scene?",
      "打敗惡魔，搶走它惡魔手上的手電筒！現在出發？", "ヒントがでた！調べますか？"}},
    {Hint::T_C2_FindTheSign,
     "findSignStr",
     &NewNotify::findSignStr,
     {"Look under a sign. Travel Now?", "看看招牌下。現在去探個究竟？", "サインの下を見て！進む？"}},
    {Hint::T_C3_DollWithBottle,
     "dollWithBottleStr",
     &NewNotify::dollWithBottleStr,
     {"Someone has sent you a challenge! Travel now to find out?", "有人向你下了挑戰書！現在去探個究竟？",
      "新たな挑戦が来た！進む？"}},
    {Hint::T_C3_DollWithGlasses,
     "dollGlassesStr",
     &NewNotify::dollGlassesStr,
     {"Yet another challenge awaits! Travel now to find out?",
      "在舞池上就是耍酷。有人又向你下了挑戰書！現在去探個究竟？", "新たな挑戦が来た！進む？"}},
    {Hint::T_C3_DefeatTheDemon,
     "defeatDemonStr",
     &NewNotify::defeatDemonStr,
     {"A trouble maker is on the loose on the dance floor. Travel now and him a good wallop?",
      "搗蛋鬼在舞池出沒！現在就去好好教訓他？", "ダンスバットルの挑戦が来た！進む？"}},
    {Hint::T_C4_GetRice,
     "riceStr",
     &NewNotify::riceStr,
     {"Keep an eye out for a bowl of rice in Chapter 2.", "回到第二章，眼睛要留意那碗飯。",
      "ご飯大好きから、一日２回を食べないと。。"}},
    {Hint::T_C4_GetJossStick,
     "jossstickStr",
     &NewNotify::jossstickStr,
     {"The little girl has the joss sticks. Find it before she puts them in her mouth!",
      "小女孩拿走香了！快快找回來，別讓她把香放進嘴巴！",
      "焼香はあの子が持っています、食べる前に止めないと！"}},
    {Hint::LookInInventory,
     "lookInInventoryStr",
     &NewNotify::lookInInventoryStr,
     {"Have you tried to use the items in your inventory?", "背包裡的物品或許用得著！",
      "謎の力に引き出した！進む？"}},
};
} // namespace

// Whole lists are compared, so one changed text in one language is enough to fail its row.
TEST(Catalogue, EveryEntryHoldsItsThreeTextsInLanguageOrder) {
    StoryFixture f;
    NewNotify& box = f.box();
    // ASSERT stops here, because with a box that was not initiated the rows would fail one after
    // another and hide the cause.
    ASSERT_TRUE(box.initiated);
    // Called for its effect, not its result: without it the sponsorStr row would be compared
    // before its list is filled.
    box.GetSponsorStr(); // filled on first use
    // Initiated again (a second start of the box), the lists are not filled twice.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 reads the lists as the fixture's start left them, pass 1 after one more Initiate.
        // If that call appended again, a list would hold six texts instead of three and fail in
        // pass 1.
        for (const Entry& e : kCatalogue)
            EXPECT_EQ(box.*e.member, e.texts) << e.list << ", pass " << pass;
        box.Initiate();
    }
}

// Covers the two choices the first test does not: which list belongs to a hint type, and which
// text to a language. Hint::T_C2_FindTheSign in language 1, for example, must show texts[1] of the
// findSignStr row.
TEST(Catalogue, EachHintTypeShowsItsOwnTextInEachLanguage) {
    for (int language = 0; language < 3; ++language) {
        StoryFixture f;
        LanguageSetting::Apply(language);
        for (const Entry& e : kCatalogue) {
            // AskHint(Hint::None) repeats the last message instead of showing a text of its own,
            // so these rows cannot be checked this way.
            if (e.hint == Hint::None) continue;
            f.box().AskHint(e.hint);
            EXPECT_EQ(f.Message(), e.texts[language]) << e.list << " in language " << language;
            // Closes the box so that the next hint opens from a closed one.
            f.No();
        }
        // The rows are found by position: index 4 is bagFullStr and index 2 is putAwayStr. A row
        // inserted above them shifts both numbers, so new rows belong further down.
        f.box().InventoryFull();
        EXPECT_EQ(f.Message(), kCatalogue[4].texts[language]) << "bagFullStr in language " << language;
        EXPECT_EQ(f.NoLabel(), kCatalogue[2].texts[language]) << "putAwayStr in language " << language;
        f.No();
    }
}
