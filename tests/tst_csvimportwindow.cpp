// The CSV import window: opened from the main window's 解凍 menu, it previews the files chosen,
// holds back an import with bad rows until they are to be left out, imports on its own thread and
// shows the summary; 中止 before writing leaves the tree as it was.
#include "csv/ui/csvimportwindow.h"
#include "platform/text.h"
#include "shell/ui/form1.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace ts;
using namespace Qt::StringLiterals;

namespace {

// Two races at 東京 on 30 January 2021, and a row whose distance is no number when asked for.
QString writeResults(const QString& dir, bool badRow)
{
    QString text = u"レースID,レース日付,競争条件,芝・ダート区分,距離(m),着順,枠番,馬番,馬名,性齢,斤量,騎手,調教師,タイム,単勝,人気\n"_s;
    for (int race = 1; race <= 2; ++race)
        for (int n = 1; n <= 5; ++n)
            text += u"20210501010%1,2021-01-30,4歳以上1勝クラス,芝,1600,%2,%3,%3,テスト%4%3,牡4,56,[東]田中　一郎,[西]鈴木　二郎,1:34.%3,%3.5,%3\n"_s
                        .arg(race)
                        .arg((n + race) % 5 + 1)
                        .arg(n)
                        .arg(race);
    if (badRow)
        text += u"202105010103,2021-01-30,,,千六,1,1,1,ヨミナイ,牡4,56,,,,,\n"_s;
    const QString path = dir + u"results.csv"_s;
    model::writeBytes(path, text.toUtf8());
    return path;
}

csvin::CsvImportWindow* openWindow()
{
    shell::Form1* main = fixture::flow().showMainWindow();
    if (!main || main->KAIT->actions().last() != main->CsvImport)
        return nullptr;
    main->CsvImport->trigger();
    return fixture::flow().showCsvImport(); // the one the menu opened
}

bool waitIdle(csvin::CsvImportWindow* w)
{
    for (int i = 0; i < 3000 && w->isRunning(); ++i)
        QTest::qWait(10);
    return !w->isRunning();
}

} // namespace

class TstCsvImportWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    void menuEntry()
    {
        fixture::FixtureRoot root;
        shell::Form1* main = fixture::flow().showMainWindow();
        QVERIFY(main);
        QCOMPARE(main->KAIT->actions().size(), 3);
        QCOMPARE(main->KAIT->actions().last(), main->CsvImport);
        QCOMPARE(main->CsvImport->text(), u8("CSV取り込み…"));
        main->CsvImport->trigger();
        csvin::CsvImportWindow* w = fixture::flow().showCsvImport();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u8("CSV取り込み (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        main->CsvImport->trigger();
        QCOMPARE(fixture::flow().showCsvImport(), w);
    }

    void previewThenImport()
    {
        fixture::FixtureRoot root;
        csvin::CsvImportWindow* w = openWindow();
        QVERIFY(w);
        w->setFiles({writeResults(root.path(), true)});
        QVERIFY(waitIdle(w));
        auto* preview = w->findChild<QLabel*>(u"preview"_s);
        auto* importButton = w->findChild<QPushButton*>(u"import"_s);
        QCOMPARE(preview->text(), u8("1 日、2 レース、10 行 (払戻 0 行)、問題のある行 1、期間 2021/01/30"));
        QVERIFY(w->findChild<QPlainTextEdit*>(u"problems"_s)->toPlainText().startsWith(u"results.csv:12:5: "));
        QVERIFY(!importButton->isEnabled());
        QVERIFY(!QFile::exists(root.filePath(u"開催場/東京/1/21東京11.dat"_s)));

        w->findChild<QCheckBox*>(u"skipBadRows"_s)->setChecked(true);
        QVERIFY(importButton->isEnabled());
        importButton->click();
        QVERIFY(waitIdle(w));
        QCOMPARE(w->findChild<QLabel*>(u"status"_s)->text(),
                 u8("取り込みました: 新しい日 1、作り直した日 0、レース 2、行 10、除いた行 1、ﾌｧｲﾙの桁に収まらず縮めた値 0、"
                    "期間 2021/01/30"));
        QVERIFY(QFile::exists(root.filePath(u"開催場/東京/1/21東京11.dat"_s)));
        QVERIFY(QFile::exists(root.filePath(u"成績/21東京11.sei"_s)));
    }

    // A scraper's table of its own names and no date: the horse's name is chosen for a column, the
    // date given as a value for every row; the preview shows the rows as they would be filed; the
    // import saves the choice, and a file of the same header gets it again.
    void chooseFieldsAndValues()
    {
        fixture::FixtureRoot root;
        const QString path = root.path() + u"scraped.csv"_s;
        fixture::writeBytes(path, "Rank,Umaban,HorseName,race_id\n1,2,アオイホシ,202405010101\n2,1,ミドリカゼ,202405010101\n");
        csvin::CsvImportWindow* w = openWindow();
        QVERIFY(w);
        auto* problems = w->findChild<QPlainTextEdit*>(u"problems"_s);
        QCOMPARE(problems->placeholderText(), QString()); // nothing said before a file is read
        w->setFiles({path});
        QVERIFY(waitIdle(w));
        auto* columns = w->findChild<QTableWidget*>(u"columns"_s);
        QCOMPARE(columns->rowCount(), 4);
        const auto field = [&](int i) { return qobject_cast<QComboBox*>(columns->cellWidget(i, 2)); };
        QCOMPARE(field(0)->currentData().toString(), u8("着順")); // rank
        QCOMPARE(field(1)->currentData().toString(), u8("馬番")); // umaban
        QCOMPARE(field(2)->currentText(), u8("（読まない）"));
        QCOMPARE(columns->item(2, 1)->text(), u8("アオイホシ"));
        auto* preview = w->findChild<QLabel*>(u"preview"_s);
        // Without a horse's name the columns are those of an odds file, whose runners no results row gives.
        QVERIFY(w->findChild<QListWidget*>(u"files"_s)->item(0)->text().endsWith(u8("(オッズ)")));
        QVERIFY2(problems->toPlainText().contains(u8("オッズだけでは取り込めません")), qPrintable(problems->toPlainText()));

        field(2)->setCurrentIndex(field(2)->findData(u8("馬名")));
        QVERIFY(waitIdle(w));
        QVERIFY2(problems->toPlainText().contains(u8("scraped.csv:2:4: レース 202405010101 の日付がわかりません")),
                 qPrintable(problems->toPlainText()));

        w->findChild<QPushButton*>(u"addConstant"_s)->click();
        auto* constants = w->findChild<QTableWidget*>(u"constants"_s);
        QCOMPARE(qobject_cast<QComboBox*>(constants->cellWidget(0, 0))->currentData().toString(), u8("レース日付"));
        constants->item(0, 1)->setText(u"2024-01-27"_s);
        QVERIFY(waitIdle(w));
        QCOMPARE(preview->text(), u8("1 日、1 レース、2 行 (払戻 0 行)、問題のある行 0、期間 2024/01/27"));
        auto* sample = w->findChild<QTableWidget*>(u"sample"_s);
        QCOMPARE(sample->rowCount(), 2);
        QCOMPARE(sample->item(0, 0)->text(), u"2024/01/27"_s);
        QCOMPARE(sample->item(0, 1)->text(), u8("東京"));
        QCOMPARE(sample->item(0, 6)->text(), u"2"_s); // in the file's order
        QCOMPARE(sample->item(0, 7)->text(), u8("アオイホシ"));
        QCOMPARE(sample->item(0, 8)->text(), u"1"_s);

        w->findChild<QPushButton*>(u"import"_s)->click();
        QVERIFY(waitIdle(w));
        const QString done = w->findChild<QLabel*>(u"status"_s)->text();
        QVERIFY2(done.startsWith(u8("取り込みました: 新しい日 1")), qPrintable(done));
        QVERIFY(QFile::exists(root.filePath(u"開催場/東京/1/24東京11.dat"_s)));
        const QString saved = csvin::CsvImportWindow::savedMapPath({u"Rank"_s, u"Umaban"_s, u"HorseName"_s, u"race_id"_s});
        QVERIFY2(done.contains(QDir(root.path()).relativeFilePath(saved)), qPrintable(done));
        QFile map(saved);
        QVERIFY(map.open(QIODevice::ReadOnly));
        QVERIFY(map.readAll().endsWith(u8("HorseName = 馬名\nレース日付 := 2024-01-27\n").toUtf8()));

        // Another file of the same header, in either spelling, gets the choice again.
        const QString next = root.path() + u"scraped2.csv"_s;
        fixture::writeBytes(next, "rank,UMABAN,Horse Name,race_id\n1,1,ヒカリツキ,202405010102\n");
        w->setFiles({next});
        QVERIFY(waitIdle(w));
        QVERIFY(w->findChild<QLabel*>(u"mapStatus"_s)->text().contains(u8("前に選んだ項目")));
        QCOMPARE(preview->text(), u8("1 日、1 レース、1 行 (払戻 0 行)、問題のある行 0、期間 2024/01/27"));
    }
};

QTEST_MAIN(TstCsvImportWindow)
#include "tst_csvimportwindow.moc"
