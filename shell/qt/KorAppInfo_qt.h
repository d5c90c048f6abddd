// VKorAppInfo: the application's name, its settings, an optional splash window, and two
// one-time notifications: the event loop runs (OnApplRunning) and the owner window is shown
// for the first time (OnOwnerFirstShow). Settings go to the platform's TSettingsStore.
//
//   auto* info = new VKorAppInfo(window);   // owned by the window
//   info->SetAppName("Zuvraview");
//   info->OnApplRunning = [] { ... };
//   info->Loaded();                         // after the properties are set
//
// VKorImprovedForm, a form base class declared here as well, is registered as a form class
// under its own name, so that it can serve as a splash form.
#pragma once

#include "platform/Settings.h"
#include "shell/AppInfoLogic.h"
#include "shell/FileVersionInfo.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QCloseEvent;
class QTimer;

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

// A form base class that re-anchors its hand-placed children once its window exists, and that
// lets the desktop session end only once the form agrees to close.
//
//   form->SetRequestedSize({400, 300});        // the children are placed for this size
//   VKorImprovedForm::SetAnchors(okButton, Qt::RightEdge | Qt::BottomEdge);
//   form->OnCloseQuery = [](VKorImprovedForm*) { return saved; };
//
// Anchors: when the form's size at its first show differs from the requested size (a minimum or
// maximum size, a resize made before the show), every anchored child that no layout manages
// follows the difference: anchored left and right it is stretched, right only it moves; the same
// for top and bottom. Children without anchors keep their places (left and top).
//
// Session end: when the desktop session is about to end (QGuiApplication::commitDataRequest), the
// form is asked whether it may close until it agrees; only then may the session end. The wait is
// bounded by EndSessionTimeout, after which the session end is cancelled.
class VKorImprovedForm : public QWidget {
    Q_OBJECT
public:
    explicit VKorImprovedForm(QWidget* parent = nullptr);

    // The sides of the form a child keeps its distance to; left and top unless set.
    static void SetAnchors(QWidget* control, Qt::Edges anchors);
    static Qt::Edges Anchors(const QWidget* control);

    // The size asked for the window, the one the children are placed for. Resizes the form to it.
    // Without a requested size the children are never re-anchored.
    void SetRequestedSize(const QSize& size);
    QSize RequestedSize() const { return RequestedSize_; }

    // Whether the form may close: OnCloseQuery's answer, yes without one. Asked by the close event
    // (a refusal keeps the form open) and at the end of the session.
    virtual bool CanClose();
    std::function<bool(VKorImprovedForm*)> OnCloseQuery;

    // The end of the session: asks CanClose until it agrees, running ProcessEventStep between two
    // questions. True when the form agreed (or was destroyed meanwhile); false when it still
    // refused after EndSessionTimeout.
    bool QueryEndSession();
    // One round of the application's event queue; by default the pending events are processed,
    // waiting for one when there is none (for at most a tenth of a second, so that the time limit
    // is noticed even when nothing happens).
    std::function<void()> ProcessEventStep;
    std::chrono::milliseconds EndSessionTimeout{30000};

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The step after the window was created: re-anchors the children for RequestedSize_.
    void FixChildAnchors();

    QSize RequestedSize_;
    bool WindowCreated_ = false;
};
