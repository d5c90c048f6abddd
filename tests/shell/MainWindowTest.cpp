#include "shell/MainWindow.h"

#include "app/UnitMain.h"
#include "platform/SysUtils.h"
#include "shell/KorAppInfo.h"
#include "shell/KorTrayIcon.h"
#include "tests/HttpGet.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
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
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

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

    void aRefusedRecordIsExplainedInATrayBalloon() {
        const QString record = home_.path() + "/broken.korzuv";
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"a\":]}");
        file.close();
        Form1 form({record.toStdString()}, Recorders());
        form.FormCreate();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1()->isActive(), 10000);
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
        QTRY_VERIFY_WITH_TIMEOUT(form.Logic().IdHTTPServer1.Active(), 10000);
        form.show();
        form.close();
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
        TIdHTTPServer& server = form.Logic().IdHTTPServer1;
        // A request still being answered, and a short wait: a stop now would fail.
        std::atomic<bool> answering{false}, release{false};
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
            release = true;
            if (client.joinable())
                client.join();
        });
        form.FormCreate();
        if (fromTheMenu) {
            QTRY_VERIFY_WITH_TIMEOUT(server.Active(), 10000);
            client = std::thread([port = server.Bindings[0].Port] { HttpGet(port, "/"); });
            QTRY_VERIFY_WITH_TIMEOUT(answering, 10000);
            QTimer::singleShot(0, [&] { form.PopupTrayMenu()->actions()[1]->trigger(); });
        }
        form.show();
        QCOMPARE(QApplication::exec(), 0);
        // The window was not closed, so its close handler neither stopped the server nor
        // showed "Chyba".
        QVERIFY(form.isVisible());
        QVERIFY(boxes.empty());
        QCOMPARE(server.Active(), fromTheMenu);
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

    void improvedFormReanchorsItsChildrenAtFirstShow_data() {
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("resized"); // the size the program sets before the show
        QTest::addColumn<QList<QRect>>("expected");
        // Children, all placed at (10, 10, 50, 20) for a requested size of 200 x 100: no anchors,
        // left+right, right, top+bottom, bottom, right+bottom, and right+bottom but in a layout.
        const QRect kept(10, 10, 50, 20);
        QTest::newRow("a resize before the show: 60 wider, 30 higher")
            << QSize() << QSize(260, 130) << QList<QRect>{kept,
                                                          {10, 10, 110, 20},
                                                          {70, 10, 50, 20},
                                                          {10, 10, 50, 50},
                                                          {10, 40, 50, 20},
                                                          {70, 40, 50, 20},
                                                          kept};
        QTest::newRow("a minimum size: 30 wider, as high as requested")
            << QSize(230, 50) << QSize()
            << QList<QRect>{kept, {10, 10, 80, 20}, {40, 10, 50, 20}, kept, kept, {40, 10, 50, 20},
                            kept};
        QTest::newRow("the requested size: nothing moves")
            << QSize() << QSize() << QList<QRect>(7, kept);
    }

    void improvedFormReanchorsItsChildrenAtFirstShow() {
        QFETCH(QSize, minimum);
        QFETCH(QSize, resized);
        QFETCH(QList<QRect>, expected);
        VKorImprovedForm form;
        // The layout is switched off so that only the re-anchoring could move its child.
        auto* layout = new QVBoxLayout(&form);
        layout->setEnabled(false);
        auto* inner = new QHBoxLayout;
        layout->addLayout(inner);
        const Qt::Edges anchors[] = {{},
                                     Qt::LeftEdge | Qt::RightEdge,
                                     Qt::RightEdge,
                                     Qt::TopEdge | Qt::BottomEdge,
                                     Qt::BottomEdge,
                                     Qt::RightEdge | Qt::BottomEdge,
                                     Qt::RightEdge | Qt::BottomEdge};
        QList<QWidget*> children;
        for (std::size_t i = 0; i < std::size(anchors); ++i) {
            auto* child = new QWidget(&form);
            if (i == std::size(anchors) - 1)
                inner->addWidget(child);
            if (i > 0)
                VKorImprovedForm::SetAnchors(child, anchors[i]);
            child->setGeometry(10, 10, 50, 20);
            children.push_back(child);
        }
        QCOMPARE(VKorImprovedForm::Anchors(children[0]), Qt::LeftEdge | Qt::TopEdge);
        form.SetRequestedSize({200, 100});
        if (minimum.isValid())
            form.setMinimumSize(minimum);
        if (resized.isValid())
            form.resize(resized);
        // Nothing moves before the window exists.
        for (QWidget* child : children)
            QCOMPARE(child->geometry(), QRect(10, 10, 50, 20));
        const auto geometries = [&] {
            QList<QRect> result;
            for (QWidget* child : children)
                result.push_back(child->geometry());
            return result;
        };
        form.show();
        QCOMPARE(geometries(), expected);
        // Only once: a later show of the same window does not move them again.
        form.hide();
        form.resize(300, 200);
        form.show();
        QCOMPARE(geometries(), expected);
    }

    void improvedFormLetsTheSessionEndOnceItAgrees_data() {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("agrees at once") << 0 << 30000 << true << QStringList{"ask:yes"};
        QTest::newRow("refuses twice, then agrees")
            << 2 << 30000 << true << QStringList{"ask:no", "step", "ask:no", "step", "ask:yes"};
        QTest::newRow("refuses past the time limit") << -1 << 0 << false << QStringList{"ask:no"};
    }

    void improvedFormLetsTheSessionEndOnceItAgrees() {
        QFETCH(int, refusals);
        QFETCH(int, timeoutMs);
        QFETCH(bool, ended);
        QFETCH(QStringList, trace);
        VKorImprovedForm form;
        QStringList actual;
        int asked = 0;
        form.OnCloseQuery = [&](VKorImprovedForm* sender) {
            const bool yes = sender == &form && refusals >= 0 && asked++ >= refusals;
            actual.push_back(yes ? "ask:yes" : "ask:no");
            return yes;
        };
        form.ProcessEventStep = [&] { actual.push_back("step"); };
        form.EndSessionTimeout = std::chrono::milliseconds(timeoutMs);
        QCOMPARE(form.QueryEndSession(), ended);
        QCOMPARE(actual, trace);
    }

    void improvedFormWaitsForEventsWithinItsTimeLimit() {
        // The form agrees once an event of the queue has been processed.
        VKorImprovedForm form;
        bool saved = false;
        form.OnCloseQuery = [&](VKorImprovedForm*) { return saved; };
        QTimer::singleShot(50, [&] { saved = true; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form.QueryEndSession());
        QVERIFY(clock.elapsed() >= 40);

        // A form that never agrees, with nothing in the queue: the wait ends at the time limit.
        saved = false;
        form.EndSessionTimeout = std::chrono::milliseconds(300);
        clock.restart();
        QVERIFY(!form.QueryEndSession());
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY(clock.elapsed() < 5000);

        // A form destroyed while waiting no longer objects.
        auto* doomed = new VKorImprovedForm;
        doomed->OnCloseQuery = [](VKorImprovedForm*) { return false; };
        doomed->ProcessEventStep = [doomed] { delete doomed; };
        QVERIFY(doomed->QueryEndSession());

        // The question is asked when the session ends, and a refusal keeps the form open.
        QVERIFY(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, &form, nullptr));
        form.show();
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        saved = true;
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }

    void improvedFormIsARegisteredSplashForm() {
        QWidget owner;
        auto* info = new VKorAppInfo(&owner);
        info->SplashFormClass = "VKorImprovedForm";
        info->Loaded();
        auto* splash = qobject_cast<VKorImprovedForm*>(info->SplashForm());
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        // It closes on the first tick of the running loop and the owner takes MainVisible.
        QTRY_VERIFY(!info->SplashForm());
        QVERIFY(owner.isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
