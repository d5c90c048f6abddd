/*
 * Connects Qt's tray icon to the tray core. Qt's activations, the main window being minimised, the
 * session ending and a notification area appearing are passed to Core_ as calls. What the core
 * asks for is carried out through the overridden TKorTrayFront methods, which act on the tray
 * icon, the main window and the popup menu. ShellCall refreshes the icon and tooltip on every
 * command, then shows or hides the icon or posts a balloon. Three timers run alongside: the idle
 * check, the animation step through the icon list, and a two-second watch for a notification area.
 */
#include "shell/qt/KorTrayIcon_qt.h"

#include "platform/SysUtils.h"
#include "platform/Ticks.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace {

// How often the idle check runs while a trigger is pending or the cursor is over the icon.
constexpr int kIdleCheckInterval = 50;
// How often the presence of a notification area is checked, to put the icon back.
constexpr int kTrayWatchInterval = 2000;

// Reads the modifiers held at the moment of the call, not during the click Qt reported; only
// Shift, Ctrl and Alt are mapped.
TShiftState KeyState() {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

TPoint CursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

// vbiNone, and any value outside the enum, falls through to NoIcon.
QSystemTrayIcon::MessageIcon MessageIconOf(VKorTrayIcon_BubbleIcon icon) {
    switch (icon) {
    case VKorTrayIcon_BubbleIcon::vbiInfo:
        return QSystemTrayIcon::Information;
    case VKorTrayIcon_BubbleIcon::vbiWarning:
        return QSystemTrayIcon::Warning;
    case VKorTrayIcon_BubbleIcon::vbiError:
        return QSystemTrayIcon::Critical;
    case VKorTrayIcon_BubbleIcon::vbiNone:
        break;
    }
    return QSystemTrayIcon::NoIcon;
}

// Falls back to the style's computer icon when the application has no window icon, so the tray has
// something to show.
QIcon ApplicationIcon() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

} // namespace

// Base classes are initialised before members, so clock() runs here before the clock is moved into
// Clock_.
VKorTrayIcon::VKorTrayIcon(QWidget* mainForm, QObject* parent, std::function<std::uint32_t()> clock)
    : QObject(parent), TKorTrayFront(clock ? clock() : GetTickCount()),
      Clock_(clock ? std::move(clock) : std::function<std::uint32_t()>(GetTickCount)),
      MainForm_(mainForm), Tray_(new QSystemTrayIcon(this)), IdleTimer_(new QTimer(this)),
      AnimateTimer_(new QTimer(this)), TrayWatch_(new QTimer(this)),
      TrayAvailable_(QSystemTrayIcon::isSystemTrayAvailable()) {
    Icon_ = ApplicationIcon();
    Tray_->setIcon(Icon_);
    connect(Tray_, &QSystemTrayIcon::activated, this, &VKorTrayIcon::Activated);
    IdleTimer_->setInterval(kIdleCheckInterval);
    connect(IdleTimer_, &QTimer::timeout, this, &VKorTrayIcon::IdleCheck);
    AnimateTimer_->setInterval(1000);
    connect(AnimateTimer_, &QTimer::timeout, this, &VKorTrayIcon::AnimateTick);
    // A notification area that appears (again) gets the icon back.
    TrayWatch_->setInterval(kTrayWatchInterval);
    // Only a change from absent to present reaches the core, as kTaskbarCreated; a tray that stays
    // present sends nothing more.
    connect(TrayWatch_, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available && !TrayAvailable_)
            Core_.HandleWindowMessage(tray_msg::kTaskbarCreated);
        TrayAvailable_ = available;
    });
    TrayWatch_->start();
    // Without a GUI application instance there is no commitDataRequest, and SessionEnding runs
    // only when called directly.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &VKorTrayIcon::SessionEnding);
    // The filter watches for minimising; the destructor removes it again.
    if (MainForm_)
        MainForm_->installEventFilter(this);
}

VKorTrayIcon::~VKorTrayIcon() {
    if (MainForm_)
        MainForm_->removeEventFilter(this);
    // The icon is deleted only while the core reports it as visible.
    if (Core_.Visible())
        Core_.ShellNotify(TShellCommand::nimDelete);
}

// Example: with three icons, indexes 0 to 2 pick from the list; -1 or 3 means Icon_ was set
// directly.
bool VKorTrayIcon::IconListInUse() const {
    return HasIcons_ && IconIndex_ >= 0 && IconIndex_ < Icons_.size();
}

// Without a usable list, Animate_ is reset, so an animation requested earlier never starts.
void VKorTrayIcon::Loaded() {
    if (IconListInUse()) {
        Animate_ ? AnimateTimer_->start() : AnimateTimer_->stop();
        Icon_ = Icons_[IconIndex_];
    } else {
        Animate_ = false;
    }
    Core_.Loaded();
}

void VKorTrayIcon::SetPopupMenu(QMenu* menu) {
    PopupMenu_ = menu;
    // A menu destroyed elsewhere is forgotten.
    if (menu)
        connect(menu, &QObject::destroyed, this, [this, menu] {
            // Compares with the captured menu, so a menu that was replaced earlier and destroyed
            // later leaves the current one alone.
            if (PopupMenu_ == menu)
                PopupMenu_ = nullptr;
        });
}

void VKorTrayIcon::SetIcon(const QIcon& icon) {
    // A directly set icon takes the index out of the list, so later list changes do not overwrite
    // it.
    if (IconListInUse())
        IconIndex_ = -1;
    Icon_ = icon;
    Core_.ShellNotify(TShellCommand::nimModify);
}

void VKorTrayIcon::SetIcons(QList<QIcon> icons) {
    const bool wasInUse = IconListInUse();
    Icons_ = std::move(icons);
    HasIcons_ = !Icons_.isEmpty();
    // Icon_ changes only when the new list covers IconIndex_, or when the list is now empty and
    // was in use before; otherwise the directly set icon stays.
    if (IconListInUse())
        Icon_ = Icons_[IconIndex_];
    else if (!HasIcons_ && wasInUse)
        Icon_ = ApplicationIcon();
    Core_.ShellNotify(TShellCommand::nimModify);
}

void VKorTrayIcon::SetIconIndex(int index) {
    const bool wasInUse = IconListInUse();
    IconIndex_ = index;
    // Example: with two icons, moving from index 1 to 5 falls back to the application icon; moving
    // from -1 to 5 leaves Icon_ untouched.
    if (IconListInUse())
        Icon_ = Icons_[IconIndex_];
    else if (HasIcons_ && wasInUse)
        Icon_ = ApplicationIcon();
    Core_.ShellNotify(TShellCommand::nimModify);
}

void VKorTrayIcon::SetAnimate(bool animate) {
    // Without a list the call is ignored and Animate_ keeps its value.
    if (!HasIcons_)
        return;
    Animate_ = animate;
    animate ? AnimateTimer_->start() : AnimateTimer_->stop();
}

void VKorTrayIcon::SetAnimateInterval(int milliseconds) {
    // Zero is accepted; a zero-interval Qt timer fires whenever the event loop is idle.
    if (milliseconds < 0)
        throw ERangeError();
    AnimateTimer_->setInterval(milliseconds);
}

void VKorTrayIcon::AnimateTick() {
    // -1 is passed as the count when there is no list.
    SetIconIndex(NextAnimationIndex(IconIndex_, HasIcons_ ? static_cast<int>(Icons_.size()) : -1));
}

void VKorTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    using namespace tray_msg;
    // Each activation is replayed as the button messages a click produces, each with the current
    // tick, so the core can judge their timing.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Message(kLButtonDown);
        Message(kLButtonUp);
        break;
    case QSystemTrayIcon::DoubleClick:
        Message(kLButtonDblClk);
        Message(kLButtonUp);
        break;
    case QSystemTrayIcon::MiddleClick:
        Message(kMButtonDown);
        Message(kMButtonUp);
        break;
    case QSystemTrayIcon::Context:
        Message(kRButtonDown);
        Message(kRButtonUp);
        Message(kContextMenu);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
    // Arms the idle check so that a decision left pending by these messages is finished later.
    ScheduleIdleCheck();
}

void VKorTrayIcon::Message(std::uint32_t mouseMessage) {
    Core_.HandleCallback(mouseMessage, Clock_(),
                         static_cast<std::uint32_t>(QApplication::doubleClickInterval()),
                         CursorPos(), KeyState());
}

void VKorTrayIcon::ScheduleIdleCheck() {
    // Polling runs only while something waits: a pending event, or the cursor over the icon.
    if (Core_.Machine().PendingEvent() != VKorTrayIconMessage::vimNone || Core_.MouseInside())
        IdleTimer_->start();
}

void VKorTrayIcon::IdleCheck() {
    Core_.ApplicationIdle(Clock_(), static_cast<std::uint32_t>(QApplication::doubleClickInterval()),
                          CursorPos());
    // Stops itself once nothing is pending and the cursor has left the icon.
    if (Core_.Machine().PendingEvent() == VKorTrayIconMessage::vimNone && !Core_.MouseInside())
        IdleTimer_->stop();
}

void VKorTrayIcon::SessionEnding() {
    // The core gets the end-session window message first, then its own session-end handling.
    Core_.HandleWindowMessage(tray_msg::kEndSession);
    Core_.SessionEnding();
}

bool VKorTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // Any state change that leaves the window minimised counts; the event is still passed on.
    if (watched == MainForm_ && event->type() == QEvent::WindowStateChange &&
        MainForm_->isMinimized())
        ApplicationMinimized();
    return QObject::eventFilter(watched, event);
}

void VKorTrayIcon::ApplicationMinimized() {
    // Hides the window only when Hide() is set and the icon is visible, so there is an icon to
    // restore from; the hide is queued until the minimise is done.
    if (Hide() && Core_.Visible() && MainForm_)
        QTimer::singleShot(0, MainForm_, [form = MainForm_] { form->hide(); });
    if (OnMinimize)
        OnMinimize();
}

void VKorTrayIcon::ShellCall(TShellCommand command, const TShellRecord& record) {
    Tray_->setIcon(Icon_);
    // An empty tooltip is set when the record has none.
    Tray_->setToolTip(record.hasTip ? QString::fromStdString(record.tip) : QString());
    switch (command) {
    case TShellCommand::nimAdd:
        Tray_->show();
        break;
    case TShellCommand::nimDelete:
        Tray_->hide();
        break;
    case TShellCommand::nimModify:
    case TShellCommand::nimSetVersion:
        break;
    }
    // Qt cannot take a balloon away; one without text is simply not shown (as the notification
    // area shows none).
    if (record.withBalloon && !record.info.empty()) {
        QString text = QString::fromStdString(record.info);
        // Example: "a\r\nb" becomes "a\n\nb", which shows an empty line between a and b.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        Tray_->showMessage(QString::fromStdString(record.infoTitle), text,
                           MessageIconOf(record.infoIcon), record.timeout);
    }
}

void VKorTrayIcon::RestoreApplication() {
    if (MainForm_) {
        MainForm_->showNormal();
        MainForm_->raise();
        MainForm_->activateWindow();
    }
    // OnRestore runs even without a main form.
    if (OnRestore)
        OnRestore();
}

void VKorTrayIcon::ShowPopup() {
    if (!PopupMenu_)
        return;
    if (QWidget* active = QApplication::activeWindow())
        active->activateWindow();
    PopupMenu_->popup(QCursor::pos());
}

void VKorTrayIcon::CloseMainForm() {
    if (MainForm_)
        MainForm_->close();
}

bool VKorTrayIcon::MainFormMinimized() const {
    // These use MainForm_ without checking it; HasMainForm tells whether one exists.
    return MainForm_->isMinimized();
}

void VKorTrayIcon::ShowMainForm() {
    MainForm_->show();
}

void VKorTrayIcon::HideMainForm() {
    MainForm_->hide();
}

void VKorTrayIcon::HaltProgram() {
    if (OnHalt)
        OnHalt();
    else
        QCoreApplication::quit();
}
