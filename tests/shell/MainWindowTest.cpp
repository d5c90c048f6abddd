/*
 * Drives the real window, Form1, through Qt Test, with a TFormServices whose browser and file
 * dialog are replaced by recorders that append to browsed_ and dialogTitles_. Each slot builds its
 * own window. init clears the recordings before every slot, and initTestCase points HOME at home_
 * and arms the watchdog once for the whole run. Slots click buttons, trigger menu actions or call
 * FormCreate, then wait with QTRY_ on the window's timer or server, because start-up and loading
 * happen on timer ticks inside the event loop.
 */
#include "shell/qt/MainWindow_qt.h"

#include "app/UnitMain.h"
#include "platform/SysUtils.h"
#include "shell/qt/KorAppInfo_qt.h"
#include "shell/qt/KorTrayIcon_qt.h"
#include "tests/HttpGet.h"
#include "tests/shell/QtTestSetup.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

// The window's wiring to the logic, with the dialog and the browser recorded instead of shown.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Scratch home made once for all slots; QTemporaryDir removes it, with the record files
    // written into it, when the test object is destroyed.
    QTemporaryDir home_;
    std::vector<std::string> browsed_;
    std::vector<std::string> dialogTitles_;
    // Set by a slot to make the dialog recorder throw, which is how an error reaches the window's
    // message box; init resets it before the next slot.
    bool dialogThrows_ = false;

    // Only OpenBrowser and ExecuteOpenDialog are replaced; every other service keeps the value a
    // default-built TFormServices has. The lambdas capture this, so no Form1 may outlive the test
    // object.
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
        // A zero-delay timer fires only when an event loop runs, and here that loop is the message
        // box's own modal loop, so this must be called before the click that opens the box. If no
        // modal box is active when it fires, caption and text stay as they were.
        QTimer::singleShot(0, [caption, text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *caption = box->windowTitle();
                *text = box->text();
                // Accepting ends the modal loop, so the click that opened the box returns and the
                // slot goes on.
                box->accept();
            }
        });
    }

private slots:
    void initTestCase() { SetUpQtTest(home_); }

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
        // No FormCreate ran for this window, and the address the button is expected to open
        // carries port 0.
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        QCOMPARE(browsed_, std::vector<std::string>{"http://localhost:0"});
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
        // The first tray-menu action, "Načíst", opens the same dialog as BitBtn1, so both recorded
        // titles match.
        form.PopupTrayMenu()->actions()[0]->trigger();
        QCOMPARE(dialogTitles_, (std::vector<std::string>{"Vyberte záznam", "Vyberte záznam"}));
    }

    void errorsAreReportedAndTheProgramGoesOn() {
        Form1 form({}, Recorders());
        dialogThrows_ = true;
        QString caption, text;
        // Armed before the click, because the click blocks in the box's modal loop until the
        // queued timer closes it.
        CloseNextMessageBox(&caption, &text);
        QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("Zuvraview"));
        QCOMPARE(text, QStringLiteral("Dialog failed"));
        // The program goes on after the error: the second button still reaches the browser,
        // exactly once.
        QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
        QCOMPARE(browsed_.size(), std::size_t(1));
    }

    void aRefusedRecordIsExplainedInATrayBalloon() {
        const QString record = home_.path() + "/broken.korzuv";
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"a\":]}");
        file.close();
        // The record path is passed as an argument, and the load then runs on the timer FormCreate
        // starts.
        Form1 form({record.toStdString()}, Recorders());
        form.FormCreate();
        // The timer stopping marks the end of start-up; the 10 s bound stays well under the 60 s
        // watchdog.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1()->isActive(), 10000);
        // A refused record leaves the load in lsIdle rather than lsLoaded, and no browser is
        // opened for it.
        QCOMPARE(form.Logic().LoadState, TLoadState::lsIdle);
        QVERIFY(browsed_.empty());
        // The balloon was shown (its lines are RefusalBalloonTest's) and its text taken back, so
        // that a click on the icon cannot show it again.
        const TKorTrayCore& tray = form.TrayIcon()->Core();
        QVERIFY(tray.BubbleShowing());
        QCOMPARE(tray.BubbleTitle(), std::string("Zuvraview"));
        QVERIFY(tray.BubbleText().empty());
        QVERIFY(form.Logic().ParseRefusal);
        QCOMPARE(form.Logic().ParseRefusal->Line, std::int64_t(1));
        QCOMPARE(form.Logic().ParseRefusal->Column, std::int64_t(6));
    }

    void timerDrivesTheStartUp() {
        Form1 form({}, Recorders());
        form.FormCreate();
        QVERIFY(form.Timer1()->isActive());
        // The server starts on a tick; no record exists, so the timer stops.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1()->isActive(), 10000);
        QVERIFY(form.Logic().IdHTTPServer1.Active());
        QCOMPARE(form.Logic().LoadState, TLoadState::lsIdle);
        QVERIFY(browsed_.empty());
    }

    void closingStopsTheServerAndEndsTheProgram() {
        Form1 form({}, Recorders());
        form.FormCreate();
        // Waiting until the server is active gives close a running server to stop.
        QTRY_VERIFY_WITH_TIMEOUT(form.Logic().IdHTTPServer1.Active(), 10000);
        form.show();
        form.close();
        // Checked right after close returns, so the server must stop within close itself, not on a
        // later event.
        QVERIFY(!form.Logic().IdHTTPServer1.Active());
    }

    void exitAndCloseEndTheLoopWithoutTheCloseHandler_data() {
        QTest::addColumn<bool>("fromTheMenu"); // "Ukončit"; otherwise "CLOSE" on the command line
        QTest::newRow("Ukončit while the server cannot stop") << true;
        QTest::newRow("CLOSE") << false;
    }

    void exitAndCloseEndTheLoopWithoutTheCloseHandler() {
        QFETCH(bool, fromTheMenu);
        std::vector<std::string> boxes;
        TFormServices services = Recorders();
        services.ShowErrorBox = [&](const std::string& text, const std::string& caption) {
            boxes.push_back(caption + ": " + text);
        };
        Form1 form(fromTheMenu ? std::vector<std::string>{} : std::vector<std::string>{"CLOSE"},
                   services);
        // A reference into the window's logic; it stays valid while form lives, which covers the
        // guard's release below.
        TIdHTTPServer& server = form.Logic().IdHTTPServer1;
        // A request still being answered, and a short wait: a stop now would fail.
        std::atomic<bool> answering{false}, release{false};
        // The handler holds the request until release is set, so the server has a request in
        // progress; answering tells the slot that the request has arrived.
        server.OnCommandGet = [&](TIdPeerThread*, TIdHTTPRequestInfo&, TIdHTTPResponseInfo&) {
            answering = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        server.TerminateWaitTime = 250;
        std::thread client;
        // The stop on the way out is the window's destruction; let it succeed (that a failing
        // one still ends the program is tested with the window logic).
        const auto finish = qScopeGuard([&] {
            // Declared after form and client, the guard runs first when the slot ends. It frees
            // the handler and joins the client before form's destructor stops the server, and
            // before a joinable std::thread is destroyed, which would call std::terminate.
            release = true;
            if (client.joinable())
                client.join();
        });
        form.FormCreate();
        if (fromTheMenu) {
            QTRY_VERIFY_WITH_TIMEOUT(server.Active(), 10000);
            // The port is read from the first binding only once the server is active; the client
            // then blocks in HttpGet until the handler is released.
            client = std::thread([port = server.Bindings[0].Port] { HttpGet(port, "/"); });
            QTRY_VERIFY_WITH_TIMEOUT(answering, 10000);
            // Queued so that it runs inside the loop that exec starts below; "Ukončit" must end
            // that loop even though stopping the held server fails.
            QTimer::singleShot(0, [&] { form.PopupTrayMenu()->actions()[1]->trigger(); });
        }
        form.show();
        // exec returns only once the exit path has ended the loop, and 0 is the code it must end
        // with.
        QCOMPARE(QApplication::exec(), 0);
        // The window was not closed, so its close handler neither stopped the server nor
        // showed "Chyba".
        QVERIFY(form.isVisible());
        QVERIFY(boxes.empty());
        // The menu row leaves the server running because its stop failed; the CLOSE row expects no
        // active server.
        QCOMPARE(server.Active(), fromTheMenu);
    }

    void trayClickRestoresAndContextPopsTheMenuUp() {
        Form1 form({}, Recorders());
        form.hide();
        // Activated is called directly with QSystemTrayIcon's activation reasons, so no real tray
        // click is needed.
        form.TrayIcon()->Activated(QSystemTrayIcon::Trigger);
        QVERIFY(form.isVisible());
        form.TrayIcon()->Activated(QSystemTrayIcon::Context);
        // The menu waits out the double-click time, then pops up.
        QVERIFY(!form.PopupTrayMenu()->isVisible());
        // The wait allows the double-click interval plus 2 s of slack before the menu must show.
        QTRY_VERIFY_WITH_TIMEOUT(form.PopupTrayMenu()->isVisible(),
                                 QApplication::doubleClickInterval() + 2000);
        // Closed so that the popup does not stay open after the slot.
        form.PopupTrayMenu()->close();
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
