/*
 * Runs the application-info component on Qt. Splash factories are registered by class name. A
 * one-millisecond timer, started in the constructor, feeds each tick to TStartupTicker and carries
 * out the result. An event filter catches the owner's first show. Loaded reads SplashFormClass and
 * starts the splash clock, so it must run after the properties are set.
 */
#include "KorAppInfo.h"

#include "SysUtils.h"
#include "Ticks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <map>

namespace {

std::map<std::string, TFormFactory>& FormClasses() {
    // As a function-local static, the map is built on first use, even when registration runs from
    // another unit's static initialiser.
    static std::map<std::string, TFormFactory> classes;
    return classes;
}

} // namespace

void RegisterFormClass(const std::string& name, TFormFactory factory) {
    FormClasses()[name] = std::move(factory);
}

VKorAppInfo::VKorAppInfo(QWidget* owner, std::function<std::uint32_t()> clock)
    : QObject(owner),
      Clock_(clock ? std::move(clock) : std::function<std::uint32_t()>(GetTickCount)),
      OwnerForm_(owner), StartupTimer_(new QTimer(this)) {
    Settings_.AppName = "[Unknown]";
    Settings_.SetRegistryPath("Software/KOR s.r.o./");
    // The timer's first tick runs from the event loop; the loop counts as started from the
    // moment a queued call made now is delivered.
    StartupTimer_->setInterval(1);
    connect(StartupTimer_, &QTimer::timeout, this, &VKorAppInfo::StartupTick);
    StartupTimer_->start();
    // The zero-delay single shot is delivered only once the event loop runs; earlier ticks keep
    // the timer.
    QTimer::singleShot(0, this, [this] { LoopStarted_ = true; });
}

VKorAppInfo::~VKorAppInfo() {
    if (SplashForm_)
        delete SplashForm_.data();
}

void VKorAppInfo::Loaded() {
    if (OwnerForm_ && !FirstShowHooked_) {
        OwnerForm_->installEventFilter(this);
        FirstShowHooked_ = true;
    }
    if (SplashFormClass.empty())
        return;
    const auto found = FormClasses().find(SplashFormClass);
    // An unknown class and a registered empty factory both raise, before the splash clock starts.
    if (found == FormClasses().end() || !found->second)
        throw Exception("Please add the following statement:\r\nRegisterClass(__classid(" +
                        SplashFormClass + ")); or RegisterClass(" + SplashFormClass +
                        ") {unit Classes}\r\nafter Application->Initialize");
    // The minimum splash time counts from before the factory runs, so slow creation counts toward
    // it.
    Ticker_.SplashStart = Clock_();
    QWidget* splash = found->second();
    SplashForm_ = splash;
    Ticker_.HasSplash = splash != nullptr;
    if (splash) {
        splash->setVisible(Ticker_.SplashVisible);
        if (Ticker_.SplashVisible)
            splash->repaint();
    }
}

bool VKorAppInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == OwnerForm_ && event->type() == QEvent::Show) {
        // Only the first show: the hook goes before anything else runs.
        OwnerForm_->removeEventFilter(this);
        if (OnOwnerFirstShow)
            OnOwnerFirstShow(this);
    }
    return QObject::eventFilter(watched, event);
}

void VKorAppInfo::StartupTick() {
    // After DestroyTimer the pointer is null, and any further tick does nothing.
    if (!StartupTimer_)
        return;
    const TStartupTickResult result = Ticker_.Tick(
        Clock_(), LoopStarted_, QCoreApplication::closingDown(), static_cast<bool>(OnApplRunning));
    if (result.destroyTimer)
        DestroyTimer();
    if (result.destroySplash) {
        // If the splash was already destroyed elsewhere, the QPointer gives null and the delete
        // does nothing.
        delete SplashForm_.data();
        if (OwnerForm_)
            OwnerForm_->setVisible(MainVisible);
    }
    if (result.fireApplRunning)
        OnApplRunning(this);
}

void VKorAppInfo::DestroyTimer() {
    StartupTimer_->stop();
    // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
    StartupTimer_->deleteLater();
    StartupTimer_ = nullptr;
}
