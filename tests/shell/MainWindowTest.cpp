#include "MainWindow.h"

#include "KorAppInfo.h"
#include "KorTrayIcon.h"
#include "SysUtils.h"
#include "UnitMain.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

// The window's wiring to the logic, with the dialog and the browser recorded instead of shown.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::vector<std::string> browsed_;
    std::vector<std::string> dialogTitles_;
    bool dialogThrows_ = false;

    TFormServices Recorders() {
        TFormServices s;
        s.OpenBrowser = [this](const std::string& address, const std::string&) {
            browsed_.push_back(address);
        };
        s.ExecuteOpenDialog = [this](const std::string& title, const std::string&, std::string&) {
            dialogTitles_.push_back(title);
            if (dialogThrows_)
                throw Exception("Dialog failed");
            return false;
        };
        return s;
    }

    // Closes the next modal message box and returns its caption and text.
    static void CloseNextMessageBox(QString* caption, QString* text) {
        QTimer::singleShot(0, [caption, text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *caption = box->windowTitle();
                *text = box->text();
                box->accept();
            }
        });
    }

private slots:
    void initTestCase() {
        // Settings and documents go to a scratch home.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        QApplication::setApplicationDisplayName(QStringLiteral("Zuvraview"));
        // A watchdog: a modal box nobody closes must not hang the run.
        QTimer::singleShot(60000, [] { std::abort(); });
    }

    void init() {
        browsed_.clear();
        dialogTitles_.clear();
        dialogThrows_ = false;
    }

    void layoutAndTexts() {
        Form1 form({}, Recorders());
        QCOMPARE(form.windowTitle(), QStringLiteral("Zuvraview"));
        QCOMPARE(form.size(), QSize(161, 105));
        QVERIFY(form.windowFlags() & Qt::Tool);
        QCOMPARE(form.Label1()->text(), QStringLiteral("Zuvraview"));
        // Drawn yellow, not merely given a yellow palette entry.
        const QImage label = form.Label1()->grab().toImage();
        QCOMPARE(QColor(label.pixel(2, 2)), QColor(Qt::yellow));
        QCOMPARE(form.BitBtn1()->text(), QStringLiteral("Nahrát data"));
        QCOMPARE(form.BitBtn2()->text(), QStringLiteral("Spustit prohlížeč"));
        QCOMPARE(form.BitBtn1()->geometry(), QRect(8, 40, 145, 25));
        QCOMPARE(form.BitBtn2()->geometry(), QRect(8, 72, 145, 25));
        const QList<QAction*> actions = form.PopupTrayMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("Načíst"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Ukončit"));
        QCOMPARE(form.Timer1()->interval(), 20);
        QVERIFY(form.TrayIcon()->Visible());
        QCOMPARE(form.AppInfo()->AppName(), std::string("Zuvraview"));
        // Widgets belong to the window.
        QCOMPARE(form.BitBtn1()->parent(), &form);
        QCOMPARE(form.PopupTrayMenu()->parent(), &form);
    }

    void buttonsAndMenuReachTheLogic() {
        Form1 form({}, Recorders());
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        QCOMPARE(browsed_, std::vector<std::string>{"http://localhost:0"});
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
        form.PopupTrayMenu()->actions()[0]->trigger();
        QCOMPARE(dialogTitles_, (std::vector<std::string>{"Vyberte záznam", "Vyberte záznam"}));
    }

    void errorsAreReportedAndTheProgramGoesOn() {
        Form1 form({}, Recorders());
        dialogThrows_ = true;
        QString caption, text;
        CloseNextMessageBox(&caption, &text);
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("Zuvraview"));
        QCOMPARE(text, QStringLiteral("Dialog failed"));
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        QCOMPARE(browsed_.size(), std::size_t(1));
    }

    void timerDrivesTheStartUp() {
        Form1 form({}, Recorders());
        form.FormCreate();
        QVERIFY(form.Timer1()->isActive());
        // The server starts on a tick; no record exists, so the timer stops.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1()->isActive(), 10000);
        QVERIFY(form.Logic().IdHTTPServer1.Active());
        QCOMPARE(form.Logic().LoadState, std::int32_t(lsIdle));
        QVERIFY(browsed_.empty());
    }

    void closingStopsTheServerAndEndsTheProgram() {
        Form1 form({}, Recorders());
        form.FormCreate();
        QTRY_VERIFY_WITH_TIMEOUT(form.Logic().IdHTTPServer1.Active(), 10000);
        form.show();
        form.close();
        QVERIFY(!form.Logic().IdHTTPServer1.Active());
    }

    void trayClickRestoresAndContextPopsTheMenuUp() {
        Form1 form({}, Recorders());
        form.hide();
        form.TrayIcon()->Activated(QSystemTrayIcon::Trigger);
        QVERIFY(form.isVisible());
        form.TrayIcon()->Activated(QSystemTrayIcon::Context);
        // The menu waits out the double-click time, then pops up.
        QVERIFY(!form.PopupTrayMenu()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(form.PopupTrayMenu()->isVisible(),
                                 QApplication::doubleClickInterval() + 2000);
        form.PopupTrayMenu()->close();
    }

    void appInfoNotifiesOnceInOrder() {
        QWidget owner;
        std::vector<std::string> order;
        auto* info = new VKorAppInfo(&owner);
        info->OnOwnerFirstShow = [&](VKorAppInfo*) { order.push_back("first-show"); };
        info->OnApplRunning = [&](VKorAppInfo*) { order.push_back("running"); };
        info->Loaded();
        owner.show();
        owner.hide();
        owner.show();
        QTRY_VERIFY(!info->HasStartupTimer());
        QTest::qWait(20);
        QCOMPARE(order, (std::vector<std::string>{"first-show", "running"}));
    }

    void splashFormsByRegisteredName() {
        QWidget owner;
        auto* missing = new VKorAppInfo(&owner);
        missing->SplashFormClass = "TNoSuchSplash";
        try {
            missing->Loaded();
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(QString::fromStdString(e.Message()),
                     QStringLiteral("Please add the following statement:\r\n"
                                    "RegisterClass(__classid(TNoSuchSplash)); or "
                                    "RegisterClass(TNoSuchSplash) {unit Classes}\r\n"
                                    "after Application->Initialize"));
        }
        RegisterFormClass("TSplash", [] { return new QWidget; });
        auto* hidden = new VKorAppInfo(&owner);
        hidden->SplashFormClass = "TSplash";
        hidden->SetSplashVisible(false);
        hidden->Loaded();
        QVERIFY(hidden->SplashForm());
        QVERIFY(!hidden->SplashForm()->isVisible());
        QTRY_VERIFY(!hidden->HasStartupTimer());
        QVERIFY(hidden->SplashForm()); // not closed, owner untouched
        QVERIFY(!owner.isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
