#include "shell/qt/KorAppInfo_qt.h"

#include "platform/SysUtils.h"
#include "platform/Ticks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <map>

namespace {

std::map<std::string, TFormFactory>& FormClasses() {
    static std::map<std::string, TFormFactory> classes;
    return classes;
}

// The dynamic property holding a child's anchors.
constexpr const char* kAnchorsProperty = "anchors";

// How long one wait for an event of the session-end loop may last before the time limit is
// looked at again.
constexpr std::chrono::milliseconds kEndSessionWake{100};

bool ManagedByLayout(const QLayout* layout, const QWidget* control) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == control || ManagedByLayout(item->layout(), control))
            return true;
    }
    return false;
}

// The unit's form classes, registered when the program starts.
[[maybe_unused]] const bool kImprovedFormRegistered =
    (RegisterFormClass("VKorImprovedForm", [] { return new VKorImprovedForm; }), true);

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
    // The component's own message for a splash class that is not registered, kept word for word
    // because it is what users of the component have always been shown and compare. Here the
    // registration it asks for is RegisterFormClass (KorAppInfo.h).
    if (found == FormClasses().end() || !found->second)
        throw Exception("Please add the following statement:\r\nRegisterClass(__classid(" +
                        SplashFormClass + ")); or RegisterClass(" + SplashFormClass +
                        ") {unit Classes}\r\nafter Application->Initialize");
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
    if (!StartupTimer_)
        return;
    const TStartupTickResult result = Ticker_.Tick(
        Clock_(), LoopStarted_, QCoreApplication::closingDown(), static_cast<bool>(OnApplRunning));
    if (result.destroyTimer)
        DestroyTimer();
    if (result.destroySplash) {
        delete SplashForm_.data();
        if (OwnerForm_)
            OwnerForm_->setVisible(MainVisible);
    }
    if (result.fireApplRunning)
        OnApplRunning(this);
}

void VKorAppInfo::DestroyTimer() {
    StartupTimer_->stop();
    StartupTimer_->deleteLater();
    StartupTimer_ = nullptr;
}

VKorImprovedForm::VKorImprovedForm(QWidget* parent) : QWidget(parent) {
#if QT_CONFIG(sessionmanager)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!QueryEndSession())
                manager.cancel();
        });
#endif
}

void VKorImprovedForm::SetAnchors(QWidget* control, Qt::Edges anchors) {
    control->setProperty(kAnchorsProperty, anchors.toInt());
}

Qt::Edges VKorImprovedForm::Anchors(const QWidget* control) {
    const QVariant value = control->property(kAnchorsProperty);
    if (!value.isValid())
        return Qt::LeftEdge | Qt::TopEdge;
    return Qt::Edges::fromInt(value.toUInt());
}

void VKorImprovedForm::SetRequestedSize(const QSize& size) {
    RequestedSize_ = size;
    resize(size);
}

bool VKorImprovedForm::CanClose() {
    return !OnCloseQuery || OnCloseQuery(this);
}

bool VKorImprovedForm::QueryEndSession() {
    // The form may be destroyed while events are processed: nothing of it is used after a step
    // unless it is still there.
    const QPointer<VKorImprovedForm> self(this);
    const std::function<void()> step = ProcessEventStep ? ProcessEventStep : [] {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const std::chrono::milliseconds timeout = EndSessionTimeout;
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes a wait for events that would otherwise last until the user does something.
    QTimer wake;
    wake.setInterval(kEndSessionWake);
    wake.start();
    while (!CanClose()) {
        if (elapsed.elapsed() >= timeout.count())
            return false;
        step();
        if (!self)
            return true;
    }
    return true;
}

bool VKorImprovedForm::event(QEvent* event) {
    // The window exists from the first show event on (Qt creates it just before).
    if (event->type() == QEvent::Show && !WindowCreated_) {
        WindowCreated_ = true;
        FixChildAnchors();
    }
    return QWidget::event(event);
}

void VKorImprovedForm::closeEvent(QCloseEvent* event) {
    if (CanClose())
        QWidget::closeEvent(event);
    else
        event->ignore();
}

void VKorImprovedForm::FixChildAnchors() {
    if (!RequestedSize_.isValid())
        return;
    std::vector<QWidget*> children;
    std::vector<TAnchoredControl> controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->property(kAnchorsProperty).isValid())
            continue;
        const Qt::Edges anchors = Anchors(child);
        const QRect g = child->geometry();
        TAnchoredControl c;
        c.alignNone = !ManagedByLayout(layout(), child);
        c.akLeft = anchors.testFlag(Qt::LeftEdge);
        c.akTop = anchors.testFlag(Qt::TopEdge);
        c.akRight = anchors.testFlag(Qt::RightEdge);
        c.akBottom = anchors.testFlag(Qt::BottomEdge);
        c.left = g.x();
        c.top = g.y();
        c.width = g.width();
        c.height = g.height();
        children.push_back(child);
        controls.push_back(c);
    }
    FixAnchors(controls, width(), height(), RequestedSize_.width(), RequestedSize_.height());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TAnchoredControl& c = controls[i];
        const QRect placed(c.left, c.top, c.width, c.height);
        if (placed != children[i]->geometry())
            children[i]->setGeometry(placed);
    }
}
