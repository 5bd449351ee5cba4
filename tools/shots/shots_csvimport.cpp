// The CSV import window with a week of results and its payouts chosen: the preview of what the
// import brings, then the summary once imported into a data root of its own (the demo root is not
// written); the renderer's data root is restored afterwards.
#include "tools/shots/shots.h"

#include "analysis/ui/form14.h"
#include "datastore/openday.h"
#include "csv/in/csvimport.h"
#include "csv/ui/csvimportwindow.h"
#include "platform/datatree.h"
#include "shell/ui/windowflow.h"
#include "model/season.h"
#include "model/writers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A results file of two races and one bad row, and its payouts.
void writeFiles(const QString& dir)
{
    QString results = QString::fromUtf8(
        "レースID,レース日付,レース名,競争条件,芝・ダート区分,右左回り・直線区分,距離(m),天候,馬場状態1,着順,枠番,馬番,"
        "馬名,性齢,斤量,騎手,調教師,タイム,通過,上り,単勝,人気,馬体重\n");
    const char* const horses[] = {"アオイホシ", "ミドリカゼ", "サクラユメ", "ヒカリツキ", "カゼノオト", "ホシノユメ"};
    for (int race = 1; race <= 2; ++race)
        for (int n = 1; n <= 6; ++n)
            results += QString::fromUtf8("20210501010%1,2021-01-30,%2,3歳以上1勝クラス,芝,左,1600,晴,良,%3,%4,%4,%5,牡4,56,"
                                         "[東]田中　一郎,[西]鈴木　二郎,1:34.%6,%3-%3,34.%6,%7.5,%3,480(+2)\n")
                           .arg(race)
                           .arg(race == 2 ? QString::fromUtf8("テスト特別") : QString::fromUtf8("4歳以上1勝クラス"))
                           .arg((n + race) % 6 + 1)
                           .arg(n)
                           .arg(QString::fromUtf8(horses[(n + race) % 6]))
                           .arg(n)
                           .arg(n + 1);
    results += QString::fromUtf8("202105010103,2021-01-30,,,,,千六,,,1,1,1,ヨミナイ,牡4,56,,,,,,,,\n");
    ts::model::writeBytes(dir + u"/race_result.csv", results.toUtf8());
    ts::model::writeBytes(dir + u"/odds.csv", QString::fromUtf8("レースID,単勝1_馬番,単勝1_オッズ\n202105010101,5,350\n"
                                                                  "202105010102,4,420\n").toUtf8());
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

ts::csvin::CsvImportWindow* window(bool import)
{
    using namespace ts;
    const QString dir = scratch().path() + (import ? u"/imported" : u"/preview");
    writeFiles(dir);
    for (const char* sub : {"/root/lzh", "/root/開催場", "/root/成績"})
        QDir().mkpath(dir + QString::fromUtf8(sub));
    const QString demoRoot = root::dir();
    root::set(dir + u"/root");
    auto* w = new csvin::CsvImportWindow;
    w->show();
    w->setFiles({dir + u"/race_result.csv", dir + u"/odds.csv"});
    while (w->isRunning())
        QTest::qWait(20);
    if (import) {
        w->findChild<QWidget*>(QStringLiteral("skipBadRows"))->setProperty("checked", true);
        w->start();
        while (w->isRunning())
            QTest::qWait(20);
    }
    root::set(demoRoot);
    return w;
}

// Two days of results at 東京 and the entries of the next day, from one pool of horses.
QString week(bool entries)
{
    QString out = QString::fromUtf8("レースID,レース日付,レース名,競争条件,芝・ダート区分,右左回り・直線区分,距離(m),天候,"
                                    "馬場状態1,着順,枠番,馬番,馬名,性齢,斤量,騎手,調教師,タイム,通過,上り,人気,馬体重,馬主\n");
    const char* const names[] = {"アオイ", "ミドリ", "サクラ", "ヒカリ", "カゼ", "ホシ", "ユメ", "ツキ"};
    for (int day = entries ? 3 : 1; day <= (entries ? 3 : 2); ++day)
        for (int race = 1; race <= 12; ++race)
            for (int n = 1; n <= 12; ++n) {
                const int h = (day * 5 + race * 7 + n * 11) % 64;
                const int place = (n * 5 + race + day) % 12 + 1;
                const bool turf = race % 3 != 0;
                const int distance = turf ? 1400 + 200 * (race % 4) : 1600;
                const int t = distance * 6 / 10 + place * 3 + h % 7;
                out += QString::fromUtf8("202105010%1%2,2021-01-%3,,4歳以上1勝クラス,%4,左,%5,晴,良,%6,%7,%8,%9%10,牡4,56,"
                                         "[東]騎手　%11,[西]調教　%12,%13,%14,%15,%16,%17,テスト商事\n")
                           .arg(day)
                           .arg(race, 2, 10, QChar(u'0'))
                           .arg(22 + day)
                           .arg(QString::fromUtf8(turf ? "芝" : "ダート"))
                           .arg(distance)
                           .arg(entries ? QString() : QString::number(place))
                           .arg(entries ? QString() : QString::number((n + 1) / 2 > 8 ? 8 : (n + 1) / 2))
                           .arg(n)
                           .arg(QString::fromUtf8(names[h % 8]), QString::fromUtf8(names[h / 8]))
                           .arg(QString(QChar(u'ア' + n % 8)))
                           .arg(QString(QChar(u'カ' + h % 6)))
                           .arg(entries ? QString() : QString::fromLatin1("%1:%2.%3").arg(t / 600).arg(t % 600 / 10, 2, 10, QChar(u'0')).arg(t % 10))
                           .arg(entries ? QString() : QString::fromLatin1("%1-%1").arg(place))
                           .arg(entries ? QString() : QString::fromLatin1("3%1.%2").arg(4 + place % 5).arg(place % 10))
                           .arg(entries ? QString() : QString::number(n))
                           .arg(entries ? QString() : QString::number(440 + h));
            }
    return out;
}

// The board on a day imported as entries: its cards and past runs from the results before it.
QWidget* entriesBoard()
{
    using namespace ts;
    const QString dir = scratch().path() + u"/entries";
    for (const char* sub : {"/root/lzh", "/root/開催場", "/root/成績"})
        QDir().mkpath(dir + QString::fromUtf8(sub));
    model::writeBytes(dir + u"/root/" + QString::fromUtf8(StandardTimeName),
                        model::standardTimeFile(model::realisticStandardTimes()));
    model::writeBytes(dir + u"/results.csv", week(false).toUtf8());
    model::writeBytes(dir + u"/entries.csv", week(true).toUtf8());
    const QString demoRoot = root::dir();
    root::set(dir + u"/root");
    csvin::importFiles({dir + u"/results.csv"}, {});
    csvin::importFiles({dir + u"/entries.csv"}, {});
    FileTable& files = shots::flow().files();
    QWidget* w = nullptr;
    if (openday::openReferenceFiles(files) == openday::ReferenceResult::Opened
        && openday::openDay(files, root::meeting(QString::fromUtf8("東京"), u"1"_qs), QString::fromUtf8("21東京13.dat"))
               == openday::DayResult::Opened) {
        auto* b = new board::Form14(files);
        b->show();
        b->selectRace(11);
        w = b;
    }
    root::set(demoRoot);
    return w;
}

// The board on rows in the forms of a scraped results table: 取消 and 除外 with 計不, names without a
// blank, affiliations known from some rows only, the 11th day of the meeting; race 2 without its
// condition, surface or distance. `trainers` shows the trainer column.
QWidget* realFormsBoard(int race, bool trainers)
{
    using namespace ts;
    const QString dir = scratch().path() + u"/realforms" + QString::number(race) + (trainers ? u"t" : u"");
    for (const char* sub : {"/root/lzh", "/root/開催場", "/root/成績"})
        QDir().mkpath(dir + QString::fromUtf8(sub));
    model::writeBytes(dir + u"/root/" + QString::fromUtf8(StandardTimeName),
                      model::standardTimeFile(model::realisticStandardTimes()));
    model::writeBytes(dir + u"/race_result.csv", QString::fromUtf8(
        "race_id,日付,競走条件,芝・ダート区分,距離(m),着順,枠番,馬番,馬名,性齢,斤量,騎手,タイム,単勝,人気,馬体重,調教師\n"
        "202206011101,2022-03-12,4歳以上1勝クラス,芝,1600,1,1,1,アオイホシ,牡4,56.0,武士沢友,1:34.5,2.1,1,480(+2),石栗龍彦\n"
        "202206011101,2022-03-12,4歳以上1勝クラス,芝,1600,中,2,2,ミドリカゼ,牝4,54.0,▲山田敬,,12.3,4,462(-4),[西]茶木太樹\n"
        "202206011101,2022-03-12,4歳以上1勝クラス,芝,1600,取,3,3,サクラユメ,牡5,57.0,Ｍ．デム,,---,,計不,[東]尾関知人\n"
        "202206011101,2022-03-12,4歳以上1勝クラス,芝,1600,除,4,4,ヒカリツキ,牝4,54.0,戸崎圭太,,---,0,計不,茶木太樹\n"
        "202206011101,2022-03-12,4歳以上1勝クラス,芝,1600,2,5,5,ホシミドリ,牡4,56.0,横山武史,1:34.7,5.4,2,500(0),尾関知人\n"
        "202206011102,2022-03-12,,,,1,1,1,カゼアオイ,牡4,56.0,田辺裕信,1:12.0,3.0,1,470,石栗龍彦\n"
        "202206011102,2022-03-12,,,,2,2,2,ユメサクラ,牝4,54.0,武士沢友,1:12.3,4.0,2,450,尾関知人\n").toUtf8());
    const QString demoRoot = root::dir();
    root::set(dir + u"/root");
    csvin::importFiles({dir + u"/race_result.csv"}, {});
    FileTable& files = shots::flow().files();
    QWidget* w = nullptr;
    if (openday::openReferenceFiles(files) == openday::ReferenceResult::Opened
        && openday::openDay(files, root::meeting(QString::fromUtf8("中山"), u"1"_qs), QString::fromUtf8("22中山1B.dat"))
               == openday::DayResult::Opened) {
        auto* b = new board::Form14(files);
        b->show();
        b->selectRace(race);
        if (trainers)
            b->findChild<QPushButton*>(QStringLiteral("KishuButton"))->click();
        w = b;
    }
    root::set(demoRoot);
    return w;
}

// A scraper's table of its own names and no date: its horse's name chosen for a column, the date
// given for every row, the preview of the rows as they would be filed.
ts::csvin::CsvImportWindow* mapped()
{
    using namespace ts;
    const QString dir = scratch().path() + u"/mapped";
    for (const char* sub : {"/root/lzh", "/root/開催場", "/root/成績"})
        QDir().mkpath(dir + QString::fromUtf8(sub));
    model::writeBytes(dir + u"/scraped.csv", QString::fromUtf8("Rank,Umaban,HorseName,SexAge,JockeyName,Odds,race_id\n"
                                                                "1,2,アオイホシ,牡3,武豊,3.4,202405010101\n"
                                                                "2,1,ミドリカゼ,牝3,ルメール,5.0,202405010101\n"
                                                                "3,3,サクラユメ,牡3,川田,8.2,202405010101\n").toUtf8());
    const QString demoRoot = root::dir();
    root::set(dir + u"/root");
    auto* w = new csvin::CsvImportWindow;
    w->show();
    w->setFiles({dir + u"/scraped.csv"});
    while (w->isRunning())
        QTest::qWait(20);
    auto* columns = w->findChild<QTableWidget*>(QStringLiteral("columns"));
    for (const auto& [row, field] : {std::pair{2, "馬名"}, std::pair{3, "性齢"}, std::pair{4, "騎手"}}) {
        auto* c = qobject_cast<QComboBox*>(columns->cellWidget(row, 2));
        c->setCurrentIndex(c->findData(QString::fromUtf8(field)));
        while (w->isRunning())
            QTest::qWait(20);
    }
    w->findChild<QPushButton*>(QStringLiteral("addConstant"))->click();
    w->findChild<QTableWidget*>(QStringLiteral("constants"))->item(0, 1)->setText(QStringLiteral("2024-01-27"));
    while (w->isRunning())
        QTest::qWait(20);
    root::set(demoRoot);
    return w;
}

const ts::shots::Register preview("CsvImportWindow", [] { return window(false); });
const ts::shots::Register chosen("CsvImportWindow-map", mapped);
const ts::shots::Register realForms("Form14-csv-realforms", [] { return realFormsBoard(1, true); });
const ts::shots::Register noFacts("Form14-csv-nofacts", [] { return realFormsBoard(2, false); });
const ts::shots::Register entries("Form14-csv-entries", entriesBoard);
const ts::shots::Register imported("CsvImportWindow-imported", [] { return window(true); });

} // namespace
