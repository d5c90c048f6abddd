/*
 * Checks the balloon shown when a record is refused. ShortenPathInMiddle fits a path into a byte
 * budget around an ellipsis, and RefusalBalloonLines builds three lines within kBalloonTextMax.
 * ParseRefusalReason words each JSON parse error in Czech, and ShowRefusalBalloon, hooked to
 * OnLoadFinished, puts the lines on a TKorTrayCore. All lengths are UTF-8 bytes, so WholeUtf8
 * checks that no cut lands inside a character. The last test drives TForm1's load through
 * Timer1Timer by hand, with a recording host in place of the notification area.
 */
#include "shell/RefusalBalloon.h"

#include "app/UnitMain.h"
#include "shell/KorTrayLogic.h"
#include "tests/TempFolder.h"
#include "tests/shell/RecordingTrayHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// True when text is whole UTF-8: no character cut at either end or inside.
bool WholeUtf8(const std::string& text) {
    // Steps one whole character at a time, so in whole text i always lands on a lead byte.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Length by lead byte: under 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF three, 0xF0 and
        // up four. A byte from 0x80 to 0xBF is a continuation byte, cannot start a character and
        // gives 0.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // A character running past the end means the text was cut inside it.
        if (length == 0 || i + length > text.size())
            return false;
        // Each following byte must be a continuation byte, with top bits 10.
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(ShortenPathInMiddle, KeepsTheRootAndTheNearestFolders) {
    // Lengths are bytes: č, í, š and ý take two each and the ellipsis three. For max 35,
    // "C:\…\Včelín\poškozený.korzuv" takes 3+3+1+8+1+18 = 34 bytes; keeping "KOR\" as well would
    // take 38, which only the next case's 39 allows.
    const std::string czech = "C:\\Users\\Jan\\Documents\\KOR\\Včelín\\poškozený.korzuv";
    const struct {
        const char* name;
        std::string path;
        std::size_t max;
        char separator;
        std::string expected;
    } cases[] = {
        {"fits as it is", czech, czech.size(), '\\', czech},
        {"one folder kept", czech, 35, '\\', "C:\\…\\Včelín\\poškozený.korzuv"},
        {"two folders kept", czech, 39, '\\', "C:\\…\\KOR\\Včelín\\poškozený.korzuv"},
        {"no folder fits", czech, 26, '\\', "C:\\…\\poškozený.korzuv"},
        {"the name itself cut in its middle", czech, 16, '\\', "C:\\…\\po…zuv"},
        {"a server's share", "\\\\server\\share\\hives\\2024\\r.korzuv", 28, '\\',
         "\\\\server\\…\\2024\\r.korzuv"},
        {"POSIX", "/home/jan/Documents/KOR/Zuvraview/Demo.korzuv", 29, '/',
         "/…/Zuvraview/Demo.korzuv"},
        {"a relative path", "aa/bb/c/record.korzuv", 19, '/', "…/c/record.korzuv"},
        {"no separator at all", "abcdefghij.korzuv", 9, '/', "abc…zuv"},
        {"nothing but the ellipsis", czech, 3, '\\', "…"},
        {"too little even for it", czech, 2, '\\', "C:"},
    };
    // At 26 only "C:\…\" and the 18-byte name fit, 25 bytes. At 16 the name itself is cut to its
    // first and last bytes around a second ellipsis, and "C:\…\po…zuv" is 15 bytes. The root part
    // ("C:", "\\server", "/") stays in front whenever there is room for it.
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPathInMiddle(c.path, c.max, c.separator), c.expected) << c.name;
}

TEST(ShortenPathInMiddle, NeverExceedsTheRoomNorSplitsACharacter) {
    const std::string path = "C:\\Úly\\Včelín Horní Řasnice\\ččččččččč\\Záznam úlu č. 1.korzuv";
    // Every budget from 0 to one past the whole length, so cuts are tried at each byte, including
    // inside the two-byte letters.
    for (std::size_t max = 0; max <= path.size() + 1; ++max) {
        const std::string shortened = ShortenPathInMiddle(path, max, '\\');
        EXPECT_LE(shortened.size(), max) << max;
        EXPECT_TRUE(WholeUtf8(shortened)) << max << ": " << shortened;
    }
}

TEST(RefusalBalloon, TheReasonAlwaysFitsAndThePathIsShortenedInItsMiddle) {
    const std::string name = "poškozený.korzuv";
    // 400 bytes is more than the balloon can hold, so this reason has to be cut.
    const std::string longReason(400, 'r');
    const struct {
        const char* name;
        std::string folder;
        char separator;
        std::string reason, shownReason;
    } cases[] = {
        {"short Windows path", "C:\\Úly\\Včelín\\", '\\', "Chybí hodnota (řádek 3, sloupec 14).",
         "Chybí hodnota (řádek 3, sloupec 14)."},
        {"long Windows path", "C:\\" + std::string(300, 'x') + "\\Včelín\\", '\\', "Za hodnotou.",
         "Za hodnotou."},
        {"long POSIX path", "/home/" + std::string(300, 'x') + "/Včelín/", '/', "Za hodnotou.",
         "Za hodnotou."},
        {"a reason too long leaves the path its room", "C:\\Včelín\\", '\\', longReason,
         longReason.substr(0, 255 - 32 - 2 - 48)},
    };
    // In the last case the reason is cut to 255 - 32 - 2 - 48 = 173 bytes so that the path keeps
    // its room. The +2 in the length check below counts the two separators between the three
    // lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fileName = c.folder + name;
        const std::vector<std::string> lines = RefusalBalloonLines(fileName, c.reason, c.separator);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Záznam se nepodařilo načíst.");
        EXPECT_EQ(lines[1], c.shownReason);
        EXPECT_LE(lines[0].size() + lines[1].size() + lines[2].size() + 2, kBalloonTextMax);
        const std::string tail = std::string(1, c.separator) + "Včelín" + c.separator + name;
        // However long the folder, the last folder and the file name survive at the end of the
        // third line.
        EXPECT_EQ(lines[2].substr(lines[2].size() - tail.size()), tail) << lines[2];
        // Paths under 150 bytes are shown whole; the 300-character folders force an ellipsis.
        if (fileName.size() < 150)
            EXPECT_EQ(lines[2], fileName);
        else
            EXPECT_NE(lines[2].find("…"), std::string::npos) << lines[2];
    }
}

TEST(RefusalBalloon, EveryIndexerErrorHasItsCzechReasonWithLineAndColumn) {
    TRecordRefusal refusal;
    refusal.Error = TJsonParseError::ExpectedCommaOrBrace;
    refusal.Line = 3;
    refusal.Column = 14;
    EXPECT_EQ(ParseRefusalReason(refusal), "Za hodnotou chybí „,“ nebo „}“ (řádek 3, sloupec 14).");
    // The largest numbers still leave the path its room.
    refusal.Line = refusal.Column = 2147483647;
    std::vector<std::string> reasons;
    // Casts each int from 1 to TooLarge's value to an error, so every reason is checked at the
    // longest numbers.
    for (int e = 1; e <= static_cast<int>(TJsonParseError::TooLarge); ++e) {
        refusal.Error = static_cast<TJsonParseError>(e);
        const std::string reason = ParseRefusalReason(refusal);
        const std::vector<std::string> lines =
            RefusalBalloonLines("C:\\" + std::string(300, 'x') + "\\r.korzuv", reason, '\\');
        EXPECT_EQ(lines[1], reason);
        // Even beside the longest reason, the 300-character folder shrinks to the root, an
        // ellipsis and the file name.
        EXPECT_EQ(lines[2], "C:\\…\\r.korzuv");
        reasons.push_back(reason);
    }
    // After sorting, unique returns end only if no two adjacent reasons are equal, so no two
    // errors share a reason.
    std::sort(reasons.begin(), reasons.end());
    EXPECT_EQ(std::unique(reasons.begin(), reasons.end()), reasons.end());
}

// The window's handler of OnLoadFinished shows a refused record's balloon once: later clicks on the
// icon, whose left button shows the balloon text again, show nothing, also after another record
// loaded.
TEST(RefusalBalloon, IsShownOnceForItsRefusal) {
    TempFolder folder;
    const std::string broken = folder.Write("broken.korzuv", "{\"a\":1,\n \"b\" 2}");
    const std::string good = folder.Write("good.korzuv", "{\"hives\":[]}");
    TFormServices services;
    // A fixed tick count and a timer switch that does nothing let the test call Timer1Timer by
    // hand.
    services.TickCount = [] { return 0u; };
    services.SetTimerEnabled = [](bool) {};
    services.OpenBrowser = [](const std::string&, const std::string&) {};
    TForm1 logic(services, folder.PathOf(""), {});
    TRecordingHost host;
    TKorTrayCore tray(host, 0);
    // Only RestoreOn changes. The other triggers keep their defaults, under which a single left
    // click shows the balloon once the double-click time has passed.
    tray.Triggers.RestoreOn = VKorTrayIconMessage::vimClick;
    tray.SetVisible(true);
    tray.Loaded();
    logic.OnLoadFinished = [&](const TLoadFinished& finished) {
        ShowRefusalBalloon(tray, finished);
    };
    std::vector<std::string> balloons;
    // Collects the texts of the balloons the host was asked to show, from call index first on;
    // calls with an empty info only take a balloon down.
    const auto shownSince = [&](std::size_t first) {
        std::vector<std::string> shown;
        for (std::size_t i = first; i < host.calls.size(); ++i)
            if (host.calls[i].second.withBalloon && !host.calls[i].second.info.empty())
                shown.push_back(host.calls[i].second.info);
        return shown;
    };
    std::uint32_t now = 1000;
    // A left press and release 10 ms apart, then an idle check 600 ms later, past the 500 ms
    // double-click time, so the pending trigger acts.
    const auto leftClick = [&] {
        tray.HandleCallback(tray_msg::kLButtonDown, now, 500, {5, 5}, 0);
        tray.HandleCallback(tray_msg::kLButtonUp, now += 10, 500, {5, 5}, 0);
        tray.ApplicationIdle(now += 600, 500, TPoint{5, 5});
    };

    logic.RecordFileName = broken;
    logic.LoadState = TLoadState::lsLoadRecord;
    // One tick runs the load, and its OnLoadFinished shows the balloon.
    logic.Timer1Timer();
    ASSERT_EQ(logic.LoadState, TLoadState::lsIdle);
    const std::vector<std::string> first = shownSince(0);
    ASSERT_EQ(first.size(), 1u);
    // The lines are joined by '\r', so the text before the first one is the heading line.
    EXPECT_EQ(first[0].substr(0, first[0].find('\r')), "Záznam se nepodařilo načíst.");
    EXPECT_NE(first[0].find("(řádek 2, sloupec 6)."), std::string::npos) << first[0];
    EXPECT_EQ(host.calls.back().second.infoIcon, VKorTrayIcon_BubbleIcon::vbiError);
    EXPECT_EQ(host.calls.back().second.infoTitle, "Zuvraview");

    std::size_t mark = host.calls.size();
    leftClick();
    leftClick();
    // The click's balloon trigger did run, but the balloon text had been emptied, so the host was
    // only told to take the balloon down.
    EXPECT_EQ(host.log.back(), "balloon-off") << "the click's balloon trigger ran";
    EXPECT_TRUE(shownSince(mark).empty());

    logic.RecordFileName = good;
    logic.LoadState = TLoadState::lsLoadRecord;
    logic.Timer1Timer();
    // A good load afterwards does not bring the old refusal's text back either.
    ASSERT_EQ(logic.LoadState, TLoadState::lsLoaded);
    mark = host.calls.size();
    leftClick();
    EXPECT_TRUE(shownSince(mark).empty());
}

} // namespace
