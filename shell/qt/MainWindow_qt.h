// Form1: the program's tool window. It only wires Qt to the window logic TForm1 of app/: the
// 20 ms timer, the two buttons, the tray icon and its menu, the open-file dialog, the browser,
// message boxes and the close event.
#pragma once

#include "app/FormServices.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TForm1;
class VKorAppInfo;
class VKorTrayIcon;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // args: the command-line arguments without the program name. Functions set in overrides
    // replace the Qt ones (tests use this for the dialog and the browser).
    Form1(std::vector<std::string> args, TFormServices overrides = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs the logic's FormCreate (reads the last record, applies the command line, starts the
    // timer); errors go to the error report.
    void FormCreate();

    TForm1& Logic() { return *Logic_; }
    QPushButton* BitBtn1() const { return BitBtn1_; }
    QPushButton* BitBtn2() const { return BitBtn2_; }
    QLabel* Label1() const { return Label1_; }
    QMenu* PopupTrayMenu() const { return PopupTrayMenu_; }
    QTimer* Timer1() const { return Timer1_; }
    VKorTrayIcon* TrayIcon() const { return VKorTrayIcon1_; }
    VKorAppInfo* AppInfo() const { return VKorAppInfo1_; }

    // Shows text in a message box captioned with the application's title; the program goes on.
    void ReportError(const std::string& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createTray();
    // The window's own services: its timer, dialogs and message boxes.
    TFormServices SystemServices();
    // Runs handler, sending any error that escapes it to the error report.
    void Guarded(const std::function<void()>& handler);

    std::unique_ptr<TForm1> Logic_;
    QLabel* Label1_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QMenu* PopupTrayMenu_ = nullptr;
    VKorTrayIcon* VKorTrayIcon1_ = nullptr;
    VKorAppInfo* VKorAppInfo1_ = nullptr;
};
