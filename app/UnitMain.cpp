#include "app/UnitMain.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/Ticks.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <utility>

TForm1::TForm1(TFormServices services, std::string exeFolder, std::vector<std::string> args)
    : WebFolder(exeFolder + NativePath("web/")), Services_(std::move(services)),
      ExeFolder_(std::move(exeFolder)), Args_(std::move(args)),
      Router_(WebFolder, [this] { return RequireRecord(); }) {
    TIdSocketHandle& binding = IdHTTPServer1.Bindings.Add();
    binding.IP = "127.0.0.1";
    binding.Port = 0;
    IdHTTPServer1.DefaultPort = 0;
    IdHTTPServer1.TerminateWaitTime = 50000;
    // A burst of connections (a page load, several clients at once) waits in the queue instead
    // of having its surplus dropped and retried by the clients a second later.
    IdHTTPServer1.ListenQueue = kListenQueue;
    IdHTTPServer1.ServerSoftware = "Zuvrana Browser";
    IdHTTPServer1.OnCommandGet = [this](TIdPeerThread* thread, TIdHTTPRequestInfo& request,
                                        TIdHTTPResponseInfo& response) {
        IdHTTPServer1CommandGet(thread, request, response);
    };
    VKorAppInfo1.AppName = "Zuvraview";
    VKorAppInfo1.SetRegistryPath("Software/KOR s.r.o./");
}

void TForm1::FormCreate() {
    LoadState = TLoadState::lsStartServer;
    Services_.SetTimerEnabled(true);
    // A setting that cannot be read or stored is reported and the start goes on: an unreadable
    // "LastFile" counts as empty, and a record given on the command line is shown all the same.
    try {
        RecordFileName = VKorAppInfo1.ReadSetting("Settings", "LastFile", "");
    } catch (const std::exception& e) {
        RecordFileName.clear();
        Services_.ReportError(e.what());
    }
    if (RecordFileName.empty())
        RecordFileName = VKorAppInfo1.GetUserFolder(CSIDL_PERSONAL) + NativePath(kDemoRecord);
    if (Args_.size() != 1)
        return;
    if (Args_[0] == "CLOSE") {
        LoadState = TLoadState::lsClosing;
        Services_.Terminate();
    }
    // Remembered as a full path, so that it names the same file from any working folder.
    const std::string given = FullPathName(Args_[0]);
    std::error_code error;
    const auto type = std::filesystem::status(PathFromUtf8(given), error).type();
    if (type != std::filesystem::file_type::regular && LoadState != TLoadState::lsClosing)
        IgnoredArgument = given + " is not used as the record: " +
                          (type == std::filesystem::file_type::directory   ? "it is a folder"
                           : type == std::filesystem::file_type::not_found ? "there is no such file"
                           : error                                         ? error.message()
                                   : "it is not a plain file (a pipe, a device or a socket)");
    if (type == std::filesystem::file_type::regular) {
        RecordFileName = given;
        try {
            VKorAppInfo1.WriteSetting("Settings", "LastFile", given);
        } catch (const std::exception& e) {
            Services_.ReportError(e.what());
        }
    }
}

void TForm1::Timer1Timer() {
    const std::uint32_t now = Services_.TickCount();
    if (LoadState == TLoadState::lsLoaded && ChangeNoticed_.exchange(false)) {
        // Answers say why there is no record until it is loaded again.
        SetRecord(nullptr, RecordChangedText(RecordFileName));
        LoadState = TLoadState::lsReloadWait;
        SeenStamp_ = FileStampAt(RecordFileName);
        FailedStamp_.reset();
        StartTick = now;
        if (OnRecordChanged)
            OnRecordChanged(RecordFileName);
        return;
    }
    switch (LoadState) {
    case TLoadState::lsStartServer:
        LoadState = TLoadState::lsRetryWait;
        StartTick = now;
        IdHTTPServer1.SetActive(true);
        LoadState = TLoadState::lsLoadRecord;
        if (OnServerStarted)
            OnServerStarted(ServerAddress());
        break;
    case TLoadState::lsRetryWait:
        if (TicksElapsed(StartTick, kRetryInterval, now))
            LoadState = TLoadState::lsStartServer;
        break;
    case TLoadState::lsLoadRecord: {
        LoadState = TLoadState::lsIdle; // any failure below ends here
        bool loaded = false;
        try {
            loaded = LoadRecord();
        } catch (const std::exception&) {
            TellLoadFinished(false, false);
            throw;
        }
        if (loaded)
            LoadState = TLoadState::lsLoaded;
        TellLoadFinished(loaded, false);
        break;
    }
    case TLoadState::lsIdle:
        SetRecord(nullptr);
        StopTimer();
        break;
    case TLoadState::lsReloadWait:
        ReloadStep(now);
        break;
    case TLoadState::lsLoaded:
        StopTimer();
        if (!std::exchange(BrowserOpened_, true))
            BitBtn2Click();
        break;
    case TLoadState::lsClosing:
        break;
    }
}

void TForm1::BitBtn1Click() {
    std::string fileName;
    if (!Services_.ExecuteOpenDialog(kOpenDialogTitle, kOpenDialogFilter, fileName))
        return;
    RecordFileName = fileName;
    VKorAppInfo1.WriteSetting("Settings", "LastFile", fileName);
    BrowserOpened_ = false;
    if (IsPastLoading(LoadState))
        LoadState = TLoadState::lsLoadRecord;
    Services_.SetTimerEnabled(true);
}

std::string TForm1::ServerAddress() const {
    const int port = IdHTTPServer1.Bindings.Count() > 0 ? IdHTTPServer1.Bindings[0].Port : 80;
    return "http://localhost:" + std::to_string(port);
}

void TForm1::BitBtn2Click() {
    Services_.OpenBrowser(ServerAddress(), ExeFolder_);
}

void TForm1::FormClose() {
    try {
        IdHTTPServer1.SetActive(false);
    } catch (const std::exception& e) {
        Services_.ShowErrorBox(e.what(), "Chyba");
    }
}

void TForm1::IdHTTPServer1CommandGet(TIdPeerThread*, TIdHTTPRequestInfo& request,
                                     TIdHTTPResponseInfo& response) {
    Router_.CommandGet(request, response);
}

std::shared_ptr<TLoadedRecord> TForm1::CurrentRecord() const {
    std::lock_guard<std::mutex> lock(RecordLock_);
    return Record_;
}

std::shared_ptr<TLoadedRecord> TForm1::RequireRecord() const {
    std::lock_guard<std::mutex> lock(RecordLock_);
    if (Record_)
        return Record_;
    if (!Unavailable_.empty())
        throw ERecordChanged(Unavailable_);
    throw Exception("No record is loaded");
}

void TForm1::SetRecord(std::shared_ptr<TLoadedRecord> record, std::string unavailable) {
    std::shared_ptr<TLoadedRecord> previous;
    {
        std::lock_guard<std::mutex> lock(RecordLock_);
        previous = std::exchange(Record_, std::move(record));
        Unavailable_ = std::move(unavailable);
    }
    // previous is released here, outside the lock (closing a file can take a moment).
}

void TForm1::NoticeRecordChanged() {
    ChangeNoticed_ = true;
    if (Services_.WakeTimer)
        Services_.WakeTimer();
}

void TForm1::StopTimer() {
    Services_.SetTimerEnabled(false);
    // A change noticed since the check at the top of the tick must not wait for a tick that
    // would never come.
    if (ChangeNoticed_)
        Services_.SetTimerEnabled(true);
}

void TForm1::ReloadStep(std::uint32_t now) {
    const std::optional<TFileStamp> stamp = FileStampAt(RecordFileName);
    if (stamp != SeenStamp_) {
        SeenStamp_ = stamp;
        StartTick = now;
        return;
    }
    // A missing file may come back (a sync tool writes it anew); one that failed waits for a
    // change.
    if (!stamp || stamp == FailedStamp_ || !TicksElapsed(StartTick, kSettleInterval, now))
        return;
    bool loaded = false;
    try {
        loaded = LoadRecord();
    } catch (const std::exception& e) {
        RecordRefusal = e.what();
    }
    if (loaded) {
        LoadState = TLoadState::lsLoaded;
    } else {
        FailedStamp_ = stamp;
        SetRecord(nullptr, "The record " + RecordFileName +
                               " changed after it was loaded and cannot be loaded now: " +
                               (RecordRefusal.empty() ? "it is not a record file" : RecordRefusal));
    }
    TellLoadFinished(loaded, true);
}

void TForm1::TellLoadFinished(bool loaded, bool reload) {
    if (!OnLoadFinished)
        return;
    TLoadFinished finished;
    finished.Outcome = loaded                   ? TLoadOutcome::loLoaded
                       : !RecordRefusal.empty() ? TLoadOutcome::loRefused
                                                : TLoadOutcome::loNoRecord;
    finished.Reload = reload;
    finished.FileName = RecordFileName;
    finished.Refusal = RecordRefusal;
    finished.ParseRefusal = ParseRefusal;
    OnLoadFinished(finished);
}

void TForm1::ParseRefused(const TJsonParseStatus& status) {
    ParseRefusal = LocateRefusal(RecordFileName, status);
    RecordRefusal = RefusalLine(*ParseRefusal);
}

bool TForm1::LoadRecord() {
    // While a changed file is loaded again, answers go on saying so (and asking to retry).
    SetRecord(nullptr, LoadState == TLoadState::lsReloadWait ? RecordChangedText(RecordFileName)
                                                             : std::string());
    // Notices of the record just released no longer matter.
    ChangeNoticed_ = false;
    RecordRefusal.clear();
    ParseRefusal.reset();
    std::error_code error;
    if (RecordFileName.empty() || !std::filesystem::exists(PathFromUtf8(RecordFileName), error) ||
        std::filesystem::is_directory(PathFromUtf8(RecordFileName), error))
        return false;
    TJsonParseStatus status;
    std::shared_ptr<TLoadedRecord> record;
    try {
        record = OpenRecord(RecordFileName, &status);
    } catch (const EIntOverflow&) {
        if (status.Error == TJsonParseError::TooLarge)
            ParseRefused(status);
        throw;
    } catch (const ERecordUnreadable& e) {
        RecordRefusal = e.Message();
        return false;
    }
    if (!record) {
        ParseRefused(status);
        return false;
    }
    // Only this record's own change counts: a request may still hold one released before.
    record->OnChanged = [this, shown = record.get()] {
        if (CurrentRecord().get() == shown)
            NoticeRecordChanged();
    };
    SetRecord(std::move(record));
    return true;
}
