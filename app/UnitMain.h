// TForm1: the application logic of the main window, free of GUI code.
//
// The window's state (the web folder, the record, the start-up state machine) and its handlers:
// FormCreate prepares and switches the 20 ms timer on; Timer1Timer starts the HTTP server
// (retrying every 3000 ms), loads the record and launches the browser; BitBtn1Click chooses
// another record; BitBtn2Click opens the browser; IdHTTPServer1CommandGet hands every request to
// the router (Router.h). Whatever the surroundings provide (timer, dialog, browser, clock) comes
// in as TFormServices; what happens goes out as the events On… (OnServerStarted, OnRecordChanged,
// OnLoadFinished), each fired once, on the timer's thread, where it happens.
#pragma once

#include "app/FormServices.h"
#include "app/LoadedRecord.h"
#include "app/Router.h"
#include "http/IdHTTPServer.h"
#include "platform/Classes.h"
#include "platform/Settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// States of the start-and-load machine.
enum class TLoadState : std::int32_t {
    lsStartServer = 0, // start the HTTP server on the next tick
    lsRetryWait = 1,   // a start attempt is under way or failed: wait, then try again
    lsLoadRecord = 10, // the server runs: (re)load RecordFileName on the next tick
    lsIdle = 11,       // no record could be loaded: stop the timer
    lsReloadWait = 12, // the record file changed: wait until it keeps still, then load it again
    lsLoaded = 100,    // a record is loaded: stop the timer and launch the browser
    lsClosing = -11,   // started with "CLOSE": nothing more happens
};

// Whether the machine has finished a load (lsIdle, lsReloadWait or lsLoaded), so that a newly
// chosen record must restart it from lsLoadRecord; in the states before, the new name simply
// waits its turn.
constexpr bool IsPastLoading(TLoadState state) {
    return static_cast<std::int32_t>(state) > static_cast<std::int32_t>(TLoadState::lsLoadRecord);
}

// How a load of the record ended.
enum class TLoadOutcome : std::uint8_t {
    loLoaded,   // the record is loaded: answers come from it
    loRefused,  // the file is there but could not be taken: Refusal says why
    loNoRecord, // no file of that name (or none named, or it could not be opened, which the
                // error report tells)
};

// What OnLoadFinished tells: the outcome of one load and what it was about.
struct TLoadFinished {
    TLoadOutcome Outcome = TLoadOutcome::loNoRecord;
    // Loaded again after its file changed on disk (lsReloadWait); otherwise loaded at start or
    // after a choice of record.
    bool Reload = false;
    std::string FileName;
    // RecordRefusal: a refusal line ("FILE:LINE:COLUMN: why" or "FILE: why"); empty unless
    // loRefused.
    std::string Refusal;
    // When it was the indexer that refused the file: why and where, in parts.
    std::optional<TRecordRefusal> ParseRefusal;
};

class TForm1 : public TCustomForm {
public:
    // exeFolder: the program's folder with a trailing "/"; args: the command-line arguments
    // without the program name.
    TForm1(TFormServices services, std::string exeFolder, std::vector<std::string> args);
    static constexpr std::uint32_t kTimerInterval = 20;   // ms between ticks
    static constexpr std::uint32_t kRetryInterval = 3000; // ms between server start attempts
    // ms a changed record file must keep the same stamp before it is loaded again, so that a
    // file still being written is not read half-way.
    static constexpr std::uint32_t kSettleInterval = 1000;
    static constexpr int kListenQueue = 511; // the server's listen backlog
    static constexpr const char* kOpenDialogTitle = "Vyberte záznam";
    static constexpr const char* kOpenDialogFilter = "Záznamy ZUVRANY (*.korzuv)|*.korzuv";
    // Under the documents folder; written with "/", used in the system's separator (NativePath).
    static constexpr const char* kDemoRecord = "KOR/Zuvraview/Demo.korzuv";

    // The folder of the web front end: the program's folder + "web/" ("web\\" on Windows).
    const std::string WebFolder;
    // The record file to show.
    std::string RecordFileName;
    TLoadState LoadState = TLoadState::lsStartServer;
    std::uint32_t StartTick = 0;

    // The server started and listens at address ("http://localhost:" + port).
    std::function<void(const std::string& address)> OnServerStarted;
    // The loaded record's file changed on disk: it is loaded again once it keeps still, and
    // OnLoadFinished tells how that went.
    std::function<void(const std::string& fileName)> OnRecordChanged;
    // A load of RecordFileName ended, at start, after a choice of record or after its file
    // changed. When the load raised, this comes first and the error then goes on to the error
    // report.
    std::function<void(const TLoadFinished& finished)> OnLoadFinished;

    TSettingsStore VKorAppInfo1; // AppName "Zuvraview" under "Software/KOR s.r.o./"

    // Reads "LastFile" (or takes the demonstration record), applies the command line and
    // switches the timer on. A setting that cannot be read or stored goes to ReportError.
    void FormCreate();
    // Why the one command-line argument was not taken as the record (a folder, a pipe, a
    // device, no such file); empty when it was, or when there was none.
    std::string IgnoredArgument;
    void Timer1Timer();
    void BitBtn1Click();
    void MenuItemTrayOpenClick() { BitBtn1Click(); }
    void BitBtn2Click();
    // Stops the server; a failure is shown in the "Chyba" message box. The window closes anyway.
    void FormClose();
    // The address of the local server, "http://localhost:" + port.
    std::string ServerAddress() const;

    // Releases the current record, then opens and indexes RecordFileName; true when a record is
    // loaded afterwards. An error opening an existing file propagates with no record loaded.
    // When the file cannot be loaded, RecordRefusal says why (a refusal line); when it was the
    // indexer that refused it, ParseRefusal says why and where, in parts.
    bool LoadRecord();
    std::string RecordRefusal;
    std::optional<TRecordRefusal> ParseRefusal;

    // The loaded record, or none. A request takes it once and uses that record to the end,
    // even if the record is replaced meanwhile.
    std::shared_ptr<TLoadedRecord> CurrentRecord() const;
    // The loaded record; raises ERecordChanged while a changed record file waits to be loaded
    // again, Exception("No record is loaded") when there is none.
    std::shared_ptr<TLoadedRecord> RequireRecord() const;

    // The request handler: the router answers with the record current at the request's start.
    void IdHTTPServer1CommandGet(TIdPeerThread* thread, TIdHTTPRequestInfo& request,
                                 TIdHTTPResponseInfo& response);

private:
    // Replaces the record; unavailable is what answers say while there is none (empty: no record
    // is loaded).
    void SetRecord(std::shared_ptr<TLoadedRecord> record, std::string unavailable = {});
    // Any thread: the loaded record's file changed; the timer's next tick starts loading it again.
    void NoticeRecordChanged();
    // The tick's part for a changed record file: waits until its stamp keeps still for
    // kSettleInterval, then loads it; a file that cannot be loaded is tried again once it changes.
    void ReloadStep(std::uint32_t now);
    // Switches the timer off unless a change of the record is waiting for it.
    void StopTimer();
    // The indexer refused RecordFileName as status says: ParseRefusal and RecordRefusal.
    void ParseRefused(const TJsonParseStatus& status);
    // Tells OnLoadFinished how the load just made ended (RecordRefusal, ParseRefusal).
    void TellLoadFinished(bool loaded, bool reload);

    TFormServices Services_;
    std::string ExeFolder_;
    std::vector<std::string> Args_;

    mutable std::mutex RecordLock_; // guards the pointer and Unavailable_, not the record
    std::shared_ptr<TLoadedRecord> Record_;
    std::string Unavailable_;

    std::atomic<bool> ChangeNoticed_{false};
    bool BrowserOpened_ = false;            // for RecordFileName: loading it again opens no browser
    std::optional<TFileStamp> SeenStamp_;   // the changed file's stamp at the last tick
    std::optional<TFileStamp> FailedStamp_; // the stamp with which loading it again failed
    TRouter Router_;

public:
    // Declared last, so that it goes first: its destructor stops it (unless FormClose's stop
    // timed out) before anything its threads use is destroyed, and ends the process when threads
    // are left after that one stop (see TIdTCPServer).
    TIdHTTPServer IdHTTPServer1;
};
