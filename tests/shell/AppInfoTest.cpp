// The application-info component and the improved form on Qt: the owner's first show, the
// splash form, the re-anchoring at the first show and the end of the session.
#include "shell/qt/KorAppInfo_qt.h"

#include "platform/SysUtils.h"
#include "tests/shell/QtTestSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <vector>

class AppInfoTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

private slots:
    void initTestCase() { SetUpQtTest(home_); }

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

QTEST_MAIN(AppInfoTest)
#include "AppInfoTest.moc"
