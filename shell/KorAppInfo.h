// VKorAppInfo: the application's name, its settings, an optional splash window, and two
// one-time notifications: the event loop runs (OnApplRunning) and the owner window is shown
// for the first time (OnOwnerFirstShow). Settings go to the platform's TSettingsStore.
//
//   auto* info = new VKorAppInfo(window);   // owned by the window
//   info->SetAppName("Zuvraview");
//   info->OnApplRunning = [] { ... };
//   info->Loaded();                         // after the properties are set
#pragma once

#include "AppInfoLogic.h"
#include "FileVersionInfo.h"
#include "Settings.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QTimer;
class QWidget;

// Splash windows are created by class name, as registered here.
using TFormFactory = std::function<QWidget*()>;
void RegisterFormClass(const std::string& name, TFormFactory factory);

class VKorAppInfo : public QObject {
    Q_OBJECT
public:
    // owner: the window this component belongs to (its owner form), or none.
    explicit VKorAppInfo(QWidget* owner, std::function<std::uint32_t()> clock = {});
    ~VKorAppInfo() override;

    // The settings store (AppName, RegistryPath, ReadSetting, WriteSetting, GetUserFolder).
    const std::string& AppName() const { return Settings_.AppName; }
    void SetAppName(const std::string& name) { Settings_.AppName = name; }
    const std::string& RegistryPath() const { return Settings_.RegistryPath(); }
    void SetRegistryPath(const std::string& path) { Settings_.SetRegistryPath(path); }
    std::string ReadSetting(const std::string& section, const std::string& ident,
                            const std::string& def) {
        return Settings_.ReadSetting(section, ident, def);
    }
    void WriteSetting(const std::string& section, const std::string& ident,
                      const std::string& value) {
        Settings_.WriteSetting(section, ident, value);
    }
    std::string GetUserFolder(int csidl) { return Settings_.GetUserFolder(csidl); }

    bool InhibitApplRunning() const { return Ticker_.InhibitApplRunning; }
    void SetInhibitApplRunning(bool inhibit) { Ticker_.InhibitApplRunning = inhibit; }
    bool ResizeNonresizeable = false; // kept for stored forms; no behaviour
    std::string SplashFormClass;
    bool MainVisible = true;
    bool SplashVisible() const { return Ticker_.SplashVisible; }
    void SetSplashVisible(bool visible) { Ticker_.SplashVisible = visible; }
    std::uint32_t SplashMinTime() const { return Ticker_.SplashMinTime; }
    void SetSplashMinTime(std::uint32_t ms) { Ticker_.SplashMinTime = ms; }
    std::vector<std::string> ExceptionList; // kept for stored forms; no behaviour
    QDateTime SourceLastModified;

    std::function<void(VKorAppInfo*)> OnApplRunning;
    std::function<void(VKorAppInfo*)> OnOwnerFirstShow;

    TFileVersionInfo VersionInfo;

    // After the properties are set: hooks the owner's first show and creates the splash
    // window. Raises Exception when SplashFormClass names no registered class.
    void Loaded();

    QWidget* SplashForm() const { return SplashForm_; }
    bool HasStartupTimer() const { return StartupTimer_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartupTick();
    void DestroyTimer();

    TSettingsStore Settings_;
    std::function<std::uint32_t()> Clock_;
    QPointer<QWidget> OwnerForm_;
    QTimer* StartupTimer_;
    QPointer<QWidget> SplashForm_;
    TStartupTicker Ticker_;
    bool LoopStarted_ = false;
    bool FirstShowHooked_ = false;
};
