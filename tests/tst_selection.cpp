#include "datastore/settingsfile.h"
#include "datastore/ui/form4.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace ts;
using fixture::FixtureRoot;
using selection::Form4;

namespace {

using fixture::MessageLog;

Form4* form4() { return fixture::topLevel<Form4>(u"Form4"_qs); }

bool boardShown() { return fixture::topLevel(u"Form14"_qs); }

using fixture::files;
using fixture::flow;

// Step 1 as the main window runs it; the open selection window, or none.
Form4* start(QStringList* messages = nullptr)
{
    {
        const MessageLog log;
        flow().showSelection(nullptr);
        if (messages)
            *messages = log.titledTexts();
    }
    Form4* w = form4();
    if (w && !QTest::qWaitForWindowActive(w))
        qWarning("Form4 not active");
    return w;
}

QPushButton* course(Form4* w, const char* button) { return w->findChild<QPushButton*>(u8(button)); }

std::vector<int> enabledMeetings(Form4* w)
{
    std::vector<int> out;
    for (int k = 1; k <= 10; ++k)
        if (w->Kai[std::size_t(k)]->isEnabled())
            out.push_back(k);
    return out;
}

// Clicking gives the focus as well, which the window watches.
void click(QWidget* w)
{
    w->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(w, Qt::LeftButton);
}

void clickItem(QListWidget* list, const QString& name, bool twice = false)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    list->setFocus(Qt::MouseFocusReason);
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TstSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    void missingReferenceFile_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("Kishu.ini") << u"Kishu.ini"_qs << u8("騎手ﾌｧｲﾙが見つかりません");
        QTest::newRow("jockey file") << u"kishu.dat"_qs << u8("騎手ﾌｧｲﾙが見つかりません");
        QTest::newRow("Chou.ini") << u"Chou.ini"_qs << u8("調教師ﾌｧｲﾙが見つかりません");
        QTest::newRow("trainer file") << u"chou.dat"_qs << u8("調教師ﾌｧｲﾙが見つかりません");
        QTest::newRow("standard times") << u8("基準Ｔ.yes") << u8("基準Ｔﾌｧｲﾙが見つかりません");
    }
    void missingReferenceFile()
    {
        QFETCH(QString, removed);
        QFETCH(QString, message);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(fixture::sampleDay()));
        QVERIFY(QFile::remove(root.filePath(removed)));
        // A day left open from before is closed first.
        QVERIFY(files().open(CardFileNo, root.cardPath(fixture::sampleDay())));

        QStringList messages;
        QVERIFY(!start(&messages));
        QCOMPARE(messages, QStringList{u8("ターフスキャン|") + message});
        for (int n : {CardFileNo, HorseFileNo, StandardTimeFileNo, KishuIniNo, ChouIniNo, ResultsFileNo})
            QVERIFY2(!files().isOpen(n), qPrintable(QString::number(n)));
    }

    void noRacecourseFolders()
    {
        FixtureRoot root;
        Form4* w = start();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u8("ﾌｧｲﾙ選択 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        QVERIFY(!w->isModal());
        for (QPushButton* b : w->courses)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(enabledMeetings(w).empty());
        QCOMPARE(w->File1->count(), 0);
        for (int n : {StandardTimeFileNo, JockeyFileNo, TrainerFileNo})
            QVERIFY(files().isOpen(n));

        click(w->Modoru);
        QVERIFY(!form4());
        for (int n = 1; n <= FileTable::MaxNo; ++n)
            QVERIFY(!files().isOpen(n));
    }

    void meetingButtons()
    {
        FixtureRoot root;
        for (const char* meeting : {"1", "3", "11"})
            QVERIFY(QDir().mkpath(root::meeting(u8("東京"), u8(meeting))));
        QVERIFY(QDir().mkpath(root::meeting(u8("小倉"), u"2"_qs)));
        Form4* w = start();
        QVERIFY(w);
        std::vector<QString> offered;
        for (QPushButton* b : w->courses)
            if (b->isEnabled())
                offered.push_back(b->objectName());
        QCOMPARE(offered, (std::vector<QString>{u"Toukyou"_qs, u"Kokura"_qs}));
        QCOMPARE(course(w, "Toukyou")->text(), u8("東京"));
        QCOMPARE(w->Kai[3]->text(), u8("３回"));
        QCOMPARE(w->Kai[10]->text(), u8("10回"));

        click(course(w, "Toukyou"));
        QCOMPARE(enabledMeetings(w), (std::vector<int>{1, 3})); // "11" is never offered
        click(course(w, "Kokura"));
        QCOMPARE(enabledMeetings(w), std::vector<int>{2});
    }

    // Sentaku is enabled by the list and disabled by the buttons; on an empty list it fails.
    void sentakuOnEmptyList()
    {
        FixtureRoot root;
        QVERIFY(QDir().mkpath(root::meeting(u8("東京"), u"1"_qs)));
        Form4* w = start();
        QVERIFY(w);
        click(course(w, "Toukyou"));
        click(w->Kai[1]);
        QVERIFY(!w->Sentaku->isEnabled());
        w->File1->setFocus(Qt::MouseFocusReason);
        QVERIFY(w->Sentaku->isEnabled());
        click(w->Kai[1]);
        QVERIFY(!w->Sentaku->isEnabled());
        w->File1->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(w->Sentaku, Qt::LeftButton);
        QVERIFY(!w->Sentaku->isEnabled());
        QCOMPARE(form4(), w);
        QVERIFY(!files().isOpen(CardFileNo));
        QVERIFY(files().isOpen(JockeyFileNo));
    }

    void opensDay_data()
    {
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("with results, 選択") << true << false;
        QTest::newRow("without results, 選択") << false << false;
        QTest::newRow("with results, double click") << true << true;
    }
    void opensDay()
    {
        QFETCH(bool, withResults);
        QFETCH(bool, doubleClick);
        FixtureRoot root;
        const model::RaceDay& day = fixture::sampleDay();
        QVERIFY(withResults ? root.fileDay(day, fixture::sampleResults()) : root.fileDay(day));
        Form4* w = start();
        QVERIFY(w);
        click(course(w, "Toukyou"));
        QCOMPARE(enabledMeetings(w), std::vector<int>{4});
        click(w->Kai[4]);
        QCOMPARE(w->File1->count(), 1);
        clickItem(w->File1, u8("96東京41.dat"), doubleClick);
        if (!doubleClick) {
            QVERIFY(w->Sentaku->isEnabled());
            QTest::mouseClick(w->Sentaku, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!form4());
        QCOMPARE(files().file(CardFileNo) ? files().file(CardFileNo)->path() : QString(), root.cardPath(day));
        QCOMPARE(files().file(HorseFileNo) ? files().file(HorseFileNo)->path() : QString(), root.horsePath(day));
        QCOMPARE(files().isOpen(ResultsFileNo), withResults);
        if (withResults)
            QCOMPARE(files().file(ResultsFileNo)->path(), root.resultsPath(day));
        for (int n : {StandardTimeFileNo, JockeyFileNo, TrainerFileNo})
            QVERIFY(files().isOpen(n));
        QVERIFY(!QApplication::overrideCursor());
    }

    // A meeting folder holding days of 1999, 2000 and 2020 lists them in the order of their years.
    void daysOfTwoCenturies()
    {
        FixtureRoot root;
        for (const char* yy : {"20", "99", "00"}) {
            model::RaceDay day = fixture::sampleDay();
            day.year = u8(yy);
            QVERIFY(root.fileDay(day));
        }
        Form4* w = start();
        QVERIFY(w);
        click(course(w, "Toukyou"));
        click(w->Kai[4]);
        QStringList listed;
        for (int i = 0; i < w->File1->count(); ++i)
            listed << w->File1->item(i)->text();
        QCOMPARE(listed, (QStringList{u8("99東京41.dat"), u8("00東京41.dat"), u8("20東京41.dat")}));
    }

    // Step 1 run again while the selection window stays open, and failing (the jockey path was
    // changed meanwhile), closes the reference files: picking a day then says what is missing and
    // opens nothing, until the path is right again.
    void referenceFilesClosedWhileOpen()
    {
        FixtureRoot root;
        const model::RaceDay& day = fixture::sampleDay();
        QVERIFY(root.fileDay(day));
        Form4* w = start();
        QVERIFY(w);
        const QString kishuIni = root.filePath(u"Kishu.ini"_qs);
        QVERIFY(settings::write(kishuIni, u"moved/kishu.dat"_qs, settings::KishuPadding));
        const QStringList missing{u8("ターフスキャン|騎手ﾌｧｲﾙが見つかりません")};
        QStringList messages;
        QCOMPARE(start(&messages), w);
        QCOMPARE(messages, missing);
        QVERIFY(!files().isOpen(JockeyFileNo) && !files().isOpen(StandardTimeFileNo));

        click(course(w, "Toukyou"));
        click(w->Kai[4]);
        clickItem(w->File1, u8("96東京41.dat"));
        {
            MessageLog log;
            QTest::mouseClick(w->Sentaku, Qt::LeftButton);
            QCOMPARE(log.titledTexts(), missing);
        }
        QCOMPARE(form4(), w);
        QVERIFY(!boardShown());
        for (int n = 1; n <= FileTable::MaxNo; ++n)
            QVERIFY2(!files().isOpen(n), qPrintable(QString::number(n)));
        QVERIFY(!QApplication::overrideCursor());

        QVERIFY(settings::write(kishuIni, u"kishu.dat"_qs, settings::KishuPadding));
        {
            MessageLog log;
            QTest::mouseClick(w->Sentaku, Qt::LeftButton);
            QCOMPARE(log.titledTexts(), QStringList());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form4());
        QVERIFY(boardShown());
        for (int n : {CardFileNo, HorseFileNo, StandardTimeFileNo, JockeyFileNo, TrainerFileNo})
            QVERIFY2(files().isOpen(n), qPrintable(QString::number(n)));
    }

    void horseFileMissing()
    {
        FixtureRoot root;
        const model::RaceDay& day = fixture::sampleDay();
        QVERIFY(root.fileDay(day));
        QVERIFY(QFile::remove(root.horsePath(day)));
        Form4* w = start();
        QVERIFY(w);
        click(course(w, "Toukyou"));
        click(w->Kai[4]);
        clickItem(w->File1, u8("96東京41.dat"));
        QTest::mouseClick(w->Sentaku, Qt::LeftButton);
        QCOMPARE(form4(), w);
        QVERIFY(!files().isOpen(CardFileNo));
        QVERIFY(!files().isOpen(HorseFileNo));
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TstSelection)
#include "tst_selection.moc"
