// TForm1: the application logic of the main window, free of GUI code.
//
// The window's state (the web folder, the record, the start-up state machine) and its handlers:
// FormCreate prepares and switches the 20 ms timer on; Timer1Timer starts the HTTP server
// (retrying every 3000 ms), loads the record and launches the browser; BitBtn1Click chooses
// another record; BitBtn2Click opens the browser; IdHTTPServer1CommandGet answers every request.
// Whatever the surroundings provide (timer, dialog, browser, clock) comes in as TFormServices.
#pragma once

#include "Classes.h"
#include "FormServices.h"
#include "IdHTTPServer.h"
#include "LoadedRecord.h"
#include "Settings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// States of the start-and-load machine; the record chooser compares against lsLoadRecord.
enum TLoadState : std::int32_t {
    lsStartServer = 0, // start the HTTP server on the next tick
    lsRetryWait = 1,   // a start attempt is under way or failed: wait, then try again
    lsLoadRecord = 10, // the server runs: (re)load RecordFileName on the next tick
    lsIdle = 11,       // no record could be loaded: stop the timer
    lsLoaded = 100,    // a record is loaded: stop the timer and launch the browser
    lsClosing = -11,   // started with "CLOSE": nothing more happens
};

class TForm1 : public TCustomForm {
public:
    // exeFolder: the program's folder with a trailing "/"; args: the command-line arguments
    // without the program name.
    TForm1(TFormServices services, std::string exeFolder, std::vector<std::string> args);
    ~TForm1() override;

    static constexpr std::uint32_t kTimerInterval = 20;   // ms between ticks
    static constexpr std::uint32_t kRetryInterval = 3000; // ms between server start attempts
    static constexpr const char* kOpenDialogTitle = "Vyberte záznam";
    static constexpr const char* kOpenDialogFilter = "Záznamy ZUVRANY (*.korzuv)|*.korzuv";
    static constexpr const char* kDemoRecord = "KOR/Zuvraview/Demo.korzuv";

    // The folder of the web front end: the program's folder + "web/". Set once at creation.
    std::string WebFolder;
    // The record file to show.
    std::string RecordFileName;
    std::int32_t LoadState = lsStartServer;
    std::uint32_t StartTick = 0;

    TIdHTTPServer IdHTTPServer1;
    TSettingsStore VKorAppInfo1; // AppName "Zuvraview" under "Software/KOR s.r.o./"

    void FormCreate();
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
    bool LoadRecord();

    // The loaded record, or none. A request takes it once and uses that record to the end,
    // even if the record is replaced meanwhile.
    std::shared_ptr<TLoadedRecord> CurrentRecord() const;

    // The index filters: every object is indexed, and every array except "d" and "c" of the
    // entries of the top-level "history", which are only ever copied out whole.
    static bool AcceptObject(const TJsonWantsParseStack& path);
    static bool AcceptArray(const TJsonWantsParseStack& path);

    // The request handler: routes a GET to the start page, a web-folder file, the data API or
    // the fall-back answer; any error becomes the answer 555.
    void IdHTTPServer1CommandGet(TIdPeerThread* thread, TIdHTTPRequestInfo& request,
                                 TIdHTTPResponseInfo& response);
    // Answers with the web-folder file fileName; the type by its extension when contentType is
    // empty. Raises EFCreateError when the file cannot be opened.
    void SendFile(const std::string& contentType, const std::string& fileName,
                  TIdHTTPResponseInfo& response) const;
    // Answers with index.htm, the device's name in place of "{ZuvraviewTitle}".
    void SendStartPage(TIdHTTPResponseInfo& response) const;

private:
    void SetRecord(std::shared_ptr<TLoadedRecord> record);
    void Route(TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response);
    std::shared_ptr<TLoadedRecord> RequireRecord() const;
    bool IsServableFile(const std::string& relativePath) const;

    TFormServices Services_;
    std::string ExeFolder_;
    std::vector<std::string> Args_;

    mutable std::mutex RecordLock_; // guards the pointer, not the record
    std::shared_ptr<TLoadedRecord> Record_;
};

// The string stream of the fall-back answer.
class TMyStringStream : public TStringStream {
public:
    explicit TMyStringStream(std::string text) : TStringStream(std::move(text)) {}
};

// The content type of a file by its extension (the text from the last "." of fileName, with no
// "\" or ":" after it), compared case-sensitively; "application/octet-stream" for the rest.
std::string ContentTypeOf(const std::string& fileName);

// text with &, <, >, " and ' written as character references, so that it shows as text.
std::string HtmlEscape(const std::string& text);
