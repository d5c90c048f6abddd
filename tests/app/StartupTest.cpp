// The start-up machine stepped tick by tick with a clock, a timer, a dialog and a browser that
// the test controls, and settings in a temporary home.
#include "app/UnitMain.h"

#include "platform/Paths.h"
#include "platform/Sockets.h"
#include "platform/Utf8Path.h"
#include "tests/ExpectThrow.h"
#include "tests/HttpGet.h"
#include "tests/WaitUntil.h"
#include "tests/app/FormFixture.h"
#include "tests/app/RecordTestFiles.h"
#include "tests/system/TestSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class Startup : public FormFixture {};

TEST_F(Startup, GoodRecordGivenOnTheCommandLine) {
    const std::string file = Home.Write("hives.korzuv", kRecord);
    auto form = Create({file});
    EXPECT_EQ(form->WebFolder, Home.PathOf("bin/") + "web" + kPathDelim);
    EXPECT_EQ(form->RecordFileName, file);
    EXPECT_EQ(LastFile(), file) << "stored at once";
    EXPECT_TRUE(TimerEnabled);

    Tick(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoadRecord);
    EXPECT_TRUE(form->IdHTTPServer1.Active());
    const int port = form->IdHTTPServer1.Bindings[0].Port;
    EXPECT_GT(port, 0);
    Tick(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_NE(form->CurrentRecord(), nullptr);
    EXPECT_TRUE(Opened.empty());
    Tick(*form);
    EXPECT_FALSE(TimerEnabled);
    EXPECT_EQ(Opened, std::vector<std::string>{"http://localhost:" + std::to_string(port)});
}

TEST_F(Startup, CloseEndsAtOnce) {
    auto form = Create({"CLOSE"});
    EXPECT_EQ(form->LoadState, TLoadState::lsClosing);
    EXPECT_TRUE(Terminated);
    Tick(*form);
    EXPECT_FALSE(form->IdHTTPServer1.Active());
    EXPECT_EQ(form->CurrentRecord(), nullptr);

    Terminated = false;
    auto other = Create({"close"});
    EXPECT_EQ(other->LoadState, TLoadState::lsStartServer)
        << "only the exact word ends the program";
    EXPECT_FALSE(Terminated);
}

TEST_F(Startup, ArgumentsAndLastFile) {
    const std::string remembered = Home.Write("remembered.korzuv", kRecord);
    // No LastFile: the demonstration record in the documents folder, not stored.
    EXPECT_EQ(Create()->RecordFileName,
              TSettingsStore().GetUserFolder(CSIDL_PERSONAL) + kDemoRecord);
    EXPECT_EQ(LastFile(), "");

    // An argument naming no file is ignored; so are two arguments.
    auto first = Create({remembered});
    EXPECT_EQ(Create({Home.PathOf("nothing.korzuv")})->RecordFileName, remembered);
    EXPECT_EQ(Create({remembered, remembered})->RecordFileName, remembered);
    EXPECT_EQ(LastFile(), remembered);

    // LastFile names a deleted file: nothing loads, the timer stops, no browser.
    std::filesystem::remove(remembered);
    auto form = Create();
    EXPECT_EQ(form->RecordFileName, remembered);
    RunToIdle(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsIdle);
    EXPECT_FALSE(TimerEnabled);
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(form->IdHTTPServer1.Active()) << "the server keeps running";
}

TEST_F(Startup, ARelativeArgumentIsShownAndRememberedAsAFullPath) {
    const std::string file = Home.Write("r.korzuv", kRecord);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Home.Path());
    auto form = Create({"r.korzuv"});
    std::filesystem::current_path("/");
    EXPECT_EQ(form->RecordFileName, std::filesystem::canonical(file).string());
    EXPECT_EQ(LastFile(), form->RecordFileName);
    // Started later from another folder, the remembered record still loads.
    auto later = Create();
    RunToIdle(*later);
    std::filesystem::current_path(previous);
    EXPECT_EQ(later->LoadState, TLoadState::lsLoaded);
}

TEST_F(Startup, ARecordInAFolderWithCzechLettersIsShownAndRemembered) {
    // Built as UTF-8 text, as the program holds every path.
    const std::u8string home = Home.Path().u8string();
    const std::string folder = std::string(home.begin(), home.end()) + "/Včelín Horní Řasnice";
    const std::string file = folder + "/Záznam úlu č. 1.korzuv";
    std::filesystem::create_directories(PathFromUtf8(folder));
    TKorFileStream::CreateReadWrite(file, 0, CREATE_ALWAYS, 0)->WriteString(kRecord);
    auto form = Create({file});
    EXPECT_EQ(form->RecordFileName, FullPathName(file));
    EXPECT_EQ(LastFile(), form->RecordFileName);
    auto later = Create();
    RunToIdle(*later);
    EXPECT_EQ(later->LoadState, TLoadState::lsLoaded);
    EXPECT_EQ(later->RecordFileName, FullPathName(file));
}

// Every path the program builds is in the system's own separator, also where it is shown: the
// demonstration record, and a web file that is missing named in the 555 answer.
TEST_F(Startup, PathsAreBuiltWithTheSystemsSeparator) {
    const std::string exeFolder = Home.PathOf("bin") + kPathDelim;
    TForm1 form(Services, exeFolder, {});
    form.FormCreate();
    const std::string documents = TSettingsStore().GetUserFolder(CSIDL_PERSONAL);
    EXPECT_EQ(form.RecordFileName, documents + kDemoRecord);
    const char other = kPathDelim == '/' ? '\\' : '/';
    EXPECT_EQ(form.RecordFileName.find(other), std::string::npos) << form.RecordFileName;
    EXPECT_EQ(form.WebFolder, exeFolder + "web" + kPathDelim);

    Tick(form);
    ASSERT_TRUE(form.IdHTTPServer1.Active());
    const std::string answer =
        HttpGet(form.IdHTTPServer1.Bindings[0].Port, "/fonts/glyphicons-halflings-regular.woff");
    EXPECT_EQ(answer.rfind("HTTP/1.1 555 ", 0), 0u) << answer;
    const std::string file =
        exeFolder + "web" + kPathDelim + "fonts" + kPathDelim + "glyphicons-halflings-regular.woff";
    EXPECT_NE(answer.find(file), std::string::npos) << answer;
}

TEST_F(Startup, SettingsThatCannotBeReadOrStoredAreReportedAndTheStartGoesOn) {
    const std::string demo = TSettingsStore().GetUserFolder(CSIDL_PERSONAL) + kDemoRecord;
    const std::string record = Home.Write("given.korzuv", kRecord);
    const struct {
        const char* name;
        void (*spoil)(const std::string& folder);
        std::vector<std::string> args;
        std::string report, shown;
    } cases[] = {
        {"wrongly typed, no argument",
         StoreLastFileAsBinary,
         {},
         "Invalid data type for 'LastFile'",
         demo},
        {"wrongly typed, a record given",
         StoreLastFileAsBinary,
         {record},
         "Invalid data type for 'LastFile'",
         record},
        {"unwritable store, a record given",
         MakeUserSettingsUnwritable,
         {record},
         "Failed to set data for 'LastFile' in ",
         record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reports.clear();
        c.spoil(Home.PathOf(""));
        auto form = Create(c.args);
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_EQ(Reports[0].rfind(c.report, 0), 0u) << Reports[0];
        EXPECT_EQ(form->RecordFileName, c.shown);
        EXPECT_TRUE(TimerEnabled);
        RunToIdle(*form);
        EXPECT_EQ(form->LoadState, c.shown == record ? TLoadState::lsLoaded : TLoadState::lsIdle);
    }
}

TEST_F(Startup, ServerStartFailingThenSucceeding) {
    // Hold a port so that the first start attempts fail to bind.
    TSystemSocket blocker;
    blocker.Attach(SocketAllocate());
    ASSERT_EQ(SocketBind(blocker.Handle(), "127.0.0.1", 0), 0);
    ASSERT_EQ(SocketListen(blocker.Handle(), 1), 0);
    TSocketAddress bound;
    ASSERT_EQ(SocketLocalAddress(blocker.Handle(), bound), 0);
    const int busyPort = bound.Port;

    auto form = Create({Home.Write("a.korzuv", kRecord)});
    form->IdHTTPServer1.Bindings[0].Port = busyPort;
    ExpectThrowMessage<Exception>([&] { Tick(*form); },
                                  "Could not bind socket. Address and port are already in use.");
    EXPECT_EQ(form->LoadState, TLoadState::lsRetryWait);
    const std::uint32_t failedAt = Now;

    // A record chosen while the start is retried waits for the server.
    Choices.push_back(Home.Write("chosen.korzuv", kRecord));
    form->BitBtn1Click();
    EXPECT_EQ(form->LoadState, TLoadState::lsRetryWait);
    EXPECT_EQ(LastFile(), Home.PathOf("chosen.korzuv"));

    // No new attempt until more than 3000 ms have passed (across the counter's wrap).
    while (Now - failedAt < TForm1::kRetryInterval) {
        Tick(*form);
        ASSERT_EQ(form->LoadState, TLoadState::lsRetryWait) << Now - failedAt << " ms after";
    }
    blocker.Close();
    form->IdHTTPServer1.Bindings[0].Port = 0;
    Tick(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsStartServer);
    RunToIdle(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_EQ(form->RecordFileName, Home.PathOf("chosen.korzuv"));
    EXPECT_EQ(Opened.size(), 1u);
}

// The record file changes under the loaded record: a request finds it out from its thread and
// wakes the timer; the record is loaded again once the file keeps still, without a browser. A
// change to a file that does not index is tried again when the file changes once more.
TEST_F(Startup, AChangedRecordIsLoadedAgainOnceItKeepsStill) {
    int wakes = 0;
    Services.WakeTimer = [&] {
        ++wakes;
        TimerEnabled = true;
    };
    const std::string file = Home.Write("live.korzuv", kRecord);
    auto form = Create({file});
    Listen(*form);
    RunToIdle(*form);
    ASSERT_EQ(form->LoadState, TLoadState::lsLoaded);
    ASSERT_EQ(Opened.size(), 1u);
    const int port = form->IdHTTPServer1.Bindings[0].Port;
    const auto answer = [&] { return HttpGet(port, "/index.php?r=dbget/hives"); };
    ASSERT_EQ(answer().rfind("HTTP/1.1 200 OK", 0), 0u);
    // Past the file system's clock tick, so that the write moves the file's times on.
    const auto rewrite = [&](const std::string& text) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream out(file, std::ios::binary | std::ios::trunc); // the same file
        out << text;
        return out.is_open();
    };

    if (!rewrite(R"({"device":{"name":"Scale"},"hives":[{"id":2,"name":"B"}]})")) {
        // Windows keeps writers out of a record that is shown: nothing changes under it.
        EXPECT_EQ(answer().rfind("HTTP/1.1 200 OK", 0), 0u);
        GTEST_SKIP() << "the system refuses to write a record while it is shown";
    }
    const std::string changed = answer();
    EXPECT_EQ(changed.rfind("HTTP/1.1 555 Internal Server Error", 0), 0u) << changed;
    EXPECT_NE(changed.find("Retry-After: 1\r\n"), std::string::npos);
    EXPECT_NE(changed.find("The record " + file + " changed after it was loaded"),
              std::string::npos);
    EXPECT_EQ(wakes, 1);
    ASSERT_TRUE(TimerEnabled);
    Tick(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsReloadWait);
    EXPECT_EQ(form->CurrentRecord(), nullptr);
    for (int i = 0; i < 40; ++i)
        Tick(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsReloadWait) << "still within the settle time";
    RunToIdle(*form, 100);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_FALSE(TimerEnabled);
    EXPECT_EQ(Opened.size(), 1u) << "no browser for a reload";
    EXPECT_NE(answer().find(R"("id": 2)"), std::string::npos);
    // Told once each: the change when it was noticed, the load once it was made.
    const std::vector<std::string> firstEvents = {Events.at(0), "loaded " + file, "changed " + file,
                                                  "loaded " + file + " again"};
    EXPECT_EQ(Events, firstEvents);

    // Half written: refused, said so, and tried again only once the file changes again.
    rewrite(R"({"device":{"name":"Scale"},"hives":[{"id":3,)");
    EXPECT_EQ(answer().rfind("HTTP/1.1 555", 0), 0u);
    RunToIdle(*form, 100);
    EXPECT_EQ(form->LoadState, TLoadState::lsReloadWait);
    EXPECT_TRUE(TimerEnabled) << "watching the file";
    ASSERT_EQ(Finished.size(), 3u) << "a refusal is told once, while the file is watched on";
    EXPECT_EQ(Finished[2].Outcome, TLoadOutcome::loRefused);
    EXPECT_TRUE(Finished[2].Reload);
    EXPECT_EQ(Finished[2].Refusal.rfind(file + ":1:", 0), 0u) << Finished[2].Refusal;
    EXPECT_NE(
        answer().find("changed after it was loaded and cannot be loaded now: " + file + ":1:"),
        std::string::npos);
    rewrite(R"({"device":{"name":"Scale"},"hives":[{"id":3,"name":"C"}]})");
    RunToIdle(*form, 100);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_NE(answer().find(R"("id": 3)"), std::string::npos);
    EXPECT_EQ(Opened.size(), 1u);
    std::vector<std::string> allEvents = firstEvents;
    // The refused file is watched on: its next change is no change of a loaded record.
    allEvents.insert(allEvents.end(), {"changed " + file, "refused " + file + " again",
                                       "loaded " + file + " again"});
    EXPECT_EQ(Events, allEvents);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(Startup, ChoosingAnotherRecord) {
    auto form = Create({Home.Write("one.korzuv", kRecord)});
    RunToIdle(*form);
    ASSERT_EQ(form->LoadState, TLoadState::lsLoaded);
    auto first = form->CurrentRecord();

    // A cancelled choice changes nothing.
    Choices.push_back("");
    form->BitBtn1Click();
    EXPECT_EQ(DialogTitle, "Vyberte záznam");
    EXPECT_EQ(DialogFilter, "Záznamy ZUVRANY (*.korzuv)|*.korzuv");
    EXPECT_FALSE(TimerEnabled);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_EQ(form->CurrentRecord(), first);

    // A record chosen while another is loaded: reloaded, and the browser opens again.
    Choices.push_back(Home.Write("two.korzuv", kRecord));
    form->MenuItemTrayOpenClick();
    EXPECT_TRUE(TimerEnabled);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoadRecord);
    RunToIdle(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsLoaded);
    EXPECT_NE(form->CurrentRecord(), first);
    EXPECT_EQ(Opened.size(), 2u);

    // A malformed record: nothing loaded, no browser, no message.
    Choices.push_back(Home.Write("bad.korzuv", "{\t}"));
    form->BitBtn1Click();
    RunToIdle(*form);
    EXPECT_EQ(form->LoadState, TLoadState::lsIdle);
    EXPECT_EQ(form->CurrentRecord(), nullptr);
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(Startup, BrowserBeforeTheServerRunsUsesPortZero) {
    auto form = Create();
    form->BitBtn2Click();
    EXPECT_EQ(Opened, std::vector<std::string>{"http://localhost:0"});
}

TEST_F(Startup, AServerThatDoesNotStopInTimeIsReportedInChyba) {
    auto form = Create();
    Tick(*form);
    ASSERT_TRUE(form->IdHTTPServer1.Active());
    // A request that is still being answered when the window closes, with a short wait.
    std::atomic<bool> answering{false}, release{false};
    form->IdHTTPServer1.OnCommandGet = [&](TIdPeerThread*, TIdHTTPRequestInfo&,
                                           TIdHTTPResponseInfo&) {
        answering = true;
        WaitUntil([&] { return release.load(); }, "the test to release the answer");
    };
    form->IdHTTPServer1.TerminateWaitTime = 100;
    std::thread client([port = form->IdHTTPServer1.Bindings[0].Port] { HttpGet(port, "/"); });
    WaitUntil([&] { return answering.load(); }, "a request to reach the handler");
    form->FormClose();
    EXPECT_EQ(Errors, std::vector<std::string>{"Chyba: Terminate Thread Timeout"});
    // Once the answer is done, a close with the usual wait succeeds.
    release = true;
    client.join();
    form->IdHTTPServer1.TerminateWaitTime = 50000;
    form->FormClose();
    EXPECT_FALSE(form->IdHTTPServer1.Active());
    EXPECT_EQ(Errors.size(), 1u);
}

// The way out with a request that never ends: the one stop times out, then the process ends at
// once (exit code 0) instead of stopping again and waiting for the thread without end.
class StartupDeathTest : public Startup {
protected:
    void EndWithARequestThatNeverEnds(bool formClose) {
        // A process still alive long after the one stop is the fault under test.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(7);
        }).detach();
        Services.ShowErrorBox = [](const std::string& text, const std::string& caption) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        };
        auto form = Create();
        Tick(*form);
        static std::atomic<bool> answering{false};
        form->IdHTTPServer1.OnCommandGet = [](TIdPeerThread*, TIdHTTPRequestInfo&,
                                              TIdHTTPResponseInfo&) {
            answering = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        };
        form->IdHTTPServer1.TerminateWaitTime = 250;
        std::thread([port = form->IdHTTPServer1.Bindings[0].Port] { HttpGet(port, "/"); }).detach();
        if (!WaitUntil([] { return answering.load(); }, "a request to reach the handler"))
            std::_Exit(6);
        if (formClose)
            form->FormClose(); // "Chyba", and the window closes: the program ends
        form.reset();          // "Ukončit" ends without FormClose: this is the one stop
        std::exit(3);          // reached only when the process was let go on
    }
};

TEST_F(StartupDeathTest, AStopThatTimesOutEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWithARequestThatNeverEnds(true), ::testing::ExitedWithCode(0),
                "^Chyba: Terminate Thread Timeout\n$");
    EXPECT_EXIT(EndWithARequestThatNeverEnds(false), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
