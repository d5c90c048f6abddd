// VKorTrayIcon: the application's icon in the notification area, on QSystemTrayIcon.
//
// The behaviour lives in TKorTrayCore (KorTrayLogic.h); this class feeds it what Qt reports
// and carries out what it asks for. Qt reports whole clicks, not button presses, so each
// activation is turned into the mouse messages a click produces:
//
//   Trigger      left down, left up          (the first click of a double click, too)
//   DoubleClick  left double click, left up
//   MiddleClick  middle down, middle up
//   Context      right down, right up, context menu
#pragma once

#include "shell/KorTrayFront.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;
class QTimer;
class QWidget;

class VKorTrayIcon : public QObject, public TKorTrayFront {
    Q_OBJECT
public:
    // mainForm: the window that is minimised to and restored from the tray (may be null).
    // clock: the millisecond tick counter (GetTickCount when empty).
    explicit VKorTrayIcon(QWidget* mainForm, QObject* parent = nullptr,
                          std::function<std::uint32_t()> clock = {});
    ~VKorTrayIcon() override;

    // Call once all properties are set: adds the icon when Visible.
    void Loaded();

    QMenu* PopupMenu() const { return PopupMenu_; }
    void SetPopupMenu(QMenu* menu);

    const QIcon& Icon() const { return Icon_; }
    void SetIcon(const QIcon& icon);
    void SetIcons(QList<QIcon> icons);
    int IconIndex() const { return IconIndex_; }
    void SetIconIndex(int index);
    bool Animate() const { return Animate_; }
    void SetAnimate(bool animate);
    // Raises ERangeError for a negative interval.
    void SetAnimateInterval(int milliseconds);

    // What Qt reports, also callable from tests.
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void SessionEnding();
    QSystemTrayIcon* TrayIcon() const { return Tray_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShellCall(TShellCommand command, const TShellRecord& record) override;
    void RestoreApplication() override;
    void ShowPopup() override;
    void CloseMainForm() override;
    // The icon shown is one of the list (SetIcons) picked by IconIndex.
    bool IconListInUse() const;
    bool HasMainForm() const override { return MainForm_ != nullptr; }
    bool MainFormMinimized() const override;
    void ShowMainForm() override;
    void HideMainForm() override;
    // OnHalt, or else quits the event loop.
    void HaltProgram() override;

    void Message(std::uint32_t mouseMessage);
    void IdleCheck();
    void ScheduleIdleCheck();
    void ApplicationMinimized();
    void AnimateTick();

    std::function<std::uint32_t()> Clock_;
    QWidget* MainForm_;
    QSystemTrayIcon* Tray_;
    QTimer* IdleTimer_;
    QTimer* AnimateTimer_;
    QTimer* TrayWatch_;
    QMenu* PopupMenu_ = nullptr;
    QIcon Icon_;
    QList<QIcon> Icons_;
    bool HasIcons_ = false;
    int IconIndex_ = -1;
    bool Animate_ = false;
    bool TrayAvailable_;
};
