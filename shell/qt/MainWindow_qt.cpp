#include "shell/qt/MainWindow_qt.h"

#include "app/UnitMain.h"
#include "platform/Shell.h"
#include "platform/Ticks.h"
#include "shell/FormEvents.h"
#include "shell/RefusalBalloon.h"
#include "shell/qt/KorAppInfo_qt.h"
#include "shell/qt/KorTrayIcon_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// "Text (*.a *.b)|*.a;*.b|..." as the dialog's filter list "Text (*.a *.b);;...".
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (") + patterns + QLatin1Char(')');
        names << name;
    }
    return names.join(QStringLiteral(";;"));
}

// Ends the event loop without closing the windows first, as quit() would (which runs their close
// handlers). Queued, so that it also ends a loop that has not started yet.
void EndEventLoop() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QFont ShellDlgFont(int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

Form1::Form1(std::vector<std::string> args, TFormServices overrides, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setWindowTitle(QStringLiteral("Zuvraview"));
    setFixedSize(161, 105);
    move(916, 72);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(ShellDlgFont(11));

    Timer1_ = new QTimer(this);
    Timer1_->setInterval(static_cast<int>(TForm1::kTimerInterval));

    Logic_ = std::make_unique<TForm1>(WithDefaults(std::move(overrides), SystemServices()),
                                      ExecutableFolder(), std::move(args));

    createControls();
    createTray();
    Logic_->OnLoadFinished = [this](const TLoadFinished& finished) {
        ShowRefusalBalloon(VKorTrayIcon1_->Core(), finished);
    };
    connect(Timer1_, &QTimer::timeout, this,
            [this] { Guarded([this] { Logic_->Timer1Timer(); }); });
}

TFormServices Form1::SystemServices() {
    TFormServices services;
    services.TickCount = GetTickCount;
    services.SetTimerEnabled = [this](bool on) { on ? Timer1_->start() : Timer1_->stop(); };
    services.WakeTimer = [this] {
        QMetaObject::invokeMethod(Timer1_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    };
    services.ExecuteOpenDialog = [this](const std::string& title, const std::string& filter,
                                        std::string& fileName) {
        const QString chosen = QFileDialog::getOpenFileName(this, QString::fromStdString(title),
                                                            QString(), QtFilter(filter));
        if (chosen.isEmpty())
            return false;
        fileName = chosen.toStdString();
        return true;
    };
    // The platform's launcher, as in the headless program: it passes the program's folder on as
    // the browser's working folder.
    services.OpenBrowser = ShellOpen;
    // "CLOSE": the loop ends before it runs, and the close handler does not run.
    services.Terminate = EndEventLoop;
    services.ShowErrorBox = [this](const std::string& text, const std::string& caption) {
        QMessageBox::critical(this, QString::fromStdString(caption), QString::fromStdString(text));
    };
    services.ReportError = [this](const std::string& text) { ReportError(text); };
    return services;
}

Form1::~Form1() {
    // The timer must not tick into a logic that is going away.
    Timer1_->stop();
}

void Form1::createControls() {
    Label1_ = new QLabel(QStringLiteral("Zuvraview"), this);
    Label1_->setGeometry(8, 8, 145, 25);
    Label1_->setAlignment(Qt::AlignCenter);
    Label1_->setAutoFillBackground(true);
    // Its own role: a child otherwise takes the window's button-face background.
    Label1_->setBackgroundRole(QPalette::Window);
    QPalette palette = Label1_->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    Label1_->setPalette(palette);
    Label1_->setFont(ShellDlgFont(20));

    BitBtn1_ = new QPushButton(QStringLiteral("Nahrát data"), this);
    BitBtn1_->setGeometry(8, 40, 145, 25);
    BitBtn2_ = new QPushButton(QStringLiteral("Spustit prohlížeč"), this);
    BitBtn2_->setGeometry(8, 72, 145, 25);
    setTabOrder(BitBtn1_, BitBtn2_);
    connect(BitBtn1_, &QPushButton::clicked, this,
            [this] { Guarded([this] { Logic_->BitBtn1Click(); }); });
    connect(BitBtn2_, &QPushButton::clicked, this,
            [this] { Guarded([this] { Logic_->BitBtn2Click(); }); });
}

void Form1::createTray() {
    VKorAppInfo1_ = new VKorAppInfo(this);
    VKorAppInfo1_->SetAppName("Zuvraview");
    VKorAppInfo1_->SetRegistryPath("Software/KOR s.r.o./");
    VKorAppInfo1_->Loaded();

    PopupTrayMenu_ = new QMenu(this);
    QAction* open = PopupTrayMenu_->addAction(QStringLiteral("Načíst"));
    QAction* exit = PopupTrayMenu_->addAction(QStringLiteral("Ukončit"));
    connect(open, &QAction::triggered, this,
            [this] { Guarded([this] { Logic_->MenuItemTrayOpenClick(); }); });
    // Ends the program without the close handler and its message box; the server stops when
    // the window and its logic are destroyed.
    connect(exit, &QAction::triggered, this, &EndEventLoop);

    VKorTrayIcon1_ = new VKorTrayIcon(this, this);
    VKorTrayIcon1_->SetPopupMenu(PopupTrayMenu_);
    VKorTrayIcon1_->Triggers().RestoreOn = VKorTrayIconMessage::vimClick;
    VKorTrayIcon1_->SetVisible(true);
    VKorTrayIcon1_->Loaded();
}

void Form1::FormCreate() {
    Guarded([this] { Logic_->FormCreate(); });
}

void Form1::Guarded(const std::function<void()>& handler) {
    ::Guarded(handler, [this](const std::string& text) { ReportError(text); });
}

void Form1::ReportError(const std::string& text) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          QString::fromStdString(text));
}

void Form1::closeEvent(QCloseEvent* event) {
    Guarded([this] { Logic_->FormClose(); });
    event->accept();
    // The main window closing ends the program (the tray keeps the application alive
    // otherwise, as quitting on the last window is off).
    QCoreApplication::quit();
}
