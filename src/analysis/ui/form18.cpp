#include "analysis/ui/form18.h"

#include "analysis/ui/detailparts.h"
#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "platform/cp932.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QFrame>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using ui::Spec;

constexpr ui::FontSpec Value{ui::Mincho, 9.75};
const ui::Look Cell{Value, Black, Cream, ui::Center | ui::Border | ui::Opaque, u"Frame1"_s};
// Left of centre in the upper half, placed again at every fill.
constexpr ui::Placement CardPlace{1.375, 4};

std::vector<Spec> controls()
{
    std::vector<Spec> s = {
        {ui::Kind::Frame, u"Frame1"_s, 0, 0, 2835, 1995, {}, {}, {}, Green},
    };
    Spec name = ui::label(u"Bamei"_s, 0, 0, 2835, 285, {}, Cell.in({ui::Mincho, 12.75}));
    name.bg = LightGreen;
    s.push_back(name);
    const Spec values[] = {
        ui::label(u"Kaisaibi"_s, 0, 270, 1425, 225, {}, Cell),
        ui::label(u"NenTuki"_s, 1410, 270, 1425, 225, {}, Cell),
        ui::label(u"Kyosomei"_s, 0, 480, 735, 225, {}, Cell),
        ui::label(u"JoukenA"_s, 720, 480, 735, 225, {}, Cell),
        ui::label(u"KyoriTrack"_s, 1440, 480, 1395, 225, {}, Cell),
        ui::label(u"BabaJoutai"_s, 0, 690, 555, 225, {}, Cell),
        ui::label(u"TenkoJotai"_s, 540, 690, 585, 225, {}, Cell),
        ui::label(u"TorokuTou"_s, 1110, 690, 525, 225, {}, Cell),
        ui::label(u"WakuBan"_s, 1620, 690, 525, 225, {}, Cell),
        ui::label(u"UmaBan"_s, 2130, 690, 705, 225, {}, Cell),
        ui::label(u"Ninki"_s, 0, 900, 765, 225, {}, Cell),
        ui::label(u"Chaku"_s, 750, 900, 765, 225, {}, Cell),
        ui::label(u"Bataiju"_s, 1470, 900, 1365, 225, {}, Cell),
        ui::label(u"Tim"_s, 0, 1110, 1395, 225, {}, Cell),
        ui::label(u"Speed"_s, 1380, 1110, 1455, 225, {}, Cell.in({ui::Mincho, 10.5})),
        ui::label(u"Haron"_s, 0, 1320, 735, 225, {}, Cell),
        ui::label(u"Kishu"_s, 720, 1320, 1515, 225, {}, Cell),
        ui::label(u"Label17"_s, 2220, 1320, 615, 225, {}, Cell),
    };
    s.insert(s.end(), std::begin(values), std::end(values));
    const char* const numbers[] = {"1", "2", "3", "4"};
    const int lefts[] = {0, 720, 1410, 2100};
    for (int k = 0; k < 4; ++k) {
        Spec n = ui::label({}, lefts[k], 1530, 195, 225, u8(numbers[k]), Cell);
        n.name = u"Label"_s + QString::number(25 + k);
        n.fg = Yellow;
        n.bg = Blue;
        s.push_back(n);
        Spec corner = ui::label({}, lefts[k] + 180, 1530, k < 3 ? lefts[k + 1] - lefts[k] - 165 : 555, 225, {}, Cell);
        corner.name = u"Corner"_s + QString::number(k + 1);
        s.push_back(corner);
    }
    s.push_back(ui::label(u"Tim2"_s, 0, 1740, 1095, 225, {}, Cell));
    s.push_back(ui::label(u"Bamei2"_s, 1080, 1740, 1755, 225, {}, Cell));
    return s;
}

// A time stored as minutes (1), seconds (2), tenths (1): minutes & "." & seconds & "." & tenths & "秒 ".
QString timeText(const QString& stored)
{
    return stored.left(1) + u'.' + stored.mid(1, 2) + u'.' + stored.mid(3, 1) + u"秒 ";
}

} // namespace

Form18::Form18(const FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_files(files)
{
    ui::setUp(this, {u"Form18"_s, {}, 2835, 1965, {ui::Mincho, 9.75}, {}, {}, {}, false, CardPlace});

    const ui::Controls c = ui::build(this, controls());
    auto lbl = [&](const char* name) { return c.get<QLabel>(name); };
    Frame1 = c.get<QFrame>("Frame1");
    Bamei = lbl("Bamei");
    Kaisaibi = lbl("Kaisaibi");
    NenTuki = lbl("NenTuki");
    Kyosomei = lbl("Kyosomei");
    JoukenA = lbl("JoukenA");
    KyoriTrack = lbl("KyoriTrack");
    BabaJoutai = lbl("BabaJoutai");
    TenkoJotai = lbl("TenkoJotai");
    TorokuTou = lbl("TorokuTou");
    WakuBan = lbl("WakuBan");
    UmaBan = lbl("UmaBan");
    Ninki = lbl("Ninki");
    Chaku = lbl("Chaku");
    Bataiju = lbl("Bataiju");
    Tim = lbl("Tim");
    Speed = lbl("Speed");
    Haron = lbl("Haron");
    Kishu = lbl("Kishu");
    Label17 = lbl("Label17");
    for (int k = 1; k <= 4; ++k)
        Corner[k] = c.get<QLabel>(u"Corner"_s + QString::number(k));
    Tim2 = lbl("Tim2");
    Bamei2 = lbl("Bamei2");
    // The card's texts tile it whole, so a click anywhere on it is a click on its background.
    details::centreLabelsVertically(this);
    details::closeOnClick(this, true);
}

void Form18::fill(const RaceView& race, int runner, int run)
{
    using namespace horse;
    ui::placeOnScreen(this, CardPlace.x, CardPlace.y);
    Bamei->setText(race.at(runner).bamei);
    Speed->setText(u"指数" + race.prediction.runner[std::size_t(runner)].run[std::size_t(run)].text);
    setWindowTitle(QString::number(run) + u"走前");

    const RecordFile& h = m_files.at(HorseFileNo);
    const PastRun r = readPastRun(h, card::horseIndex(m_files.at(CardFileNo), race.race, runner), run);
    // The date and the meeting show as numbers, without leading zeros; the rest as read.
    const auto number = [](const Digits& d) { return details::numberText(d.value); };
    Kaisaibi->setText(dayNumberText(r.kai.text()) + u"回" + racecourseName(r.course) + dayNumberText(r.nithi.text()) + u"日");
    NenTuki->setText(number(r.year) + u"年" + number(r.month) + u"月" + number(r.day) + u"日");
    Kyosomei->setText(cp932::decode(r.raceName));
    JoukenA->setText(pastRunClassText(r.classCode, r.grade, era::wordingDate(r.year.text(), r.month.text(), r.day.text())));
    KyoriTrack->setText(pastRunTrackText(r.track) + distanceText(r.distance.text(), u'm'));
    BabaJoutai->setText(goingText(r.going));
    TenkoJotai->setText(weatherText(r.weather));
    TorokuTou->setText(r.runners.text() + u"頭");
    WakuBan->setText(r.frame.text() + u"枠");
    UmaBan->setText(r.umaBan.text() + u"番");
    Ninki->setText(r.popularity.text() + u"人気");
    Chaku->setText(r.place.text() + u"着");
    Bataiju->setText(r.weightKg.text() + u',' + r.weightTenth.text() + u"kg");
    Label17->setText(r.bodyWeight.text() + u"kg");
    Tim->setText(timeText(r.time));
    Haron->setText(r.last3FSec.text() + u'.' + r.last3FTenth.text() + u"秒");
    Kishu->setText(cp932::decode(r.jockey7));
    for (int k = 1; k <= 4; ++k)
        Corner[k]->setText(details::cornerText(std::size_t(k - 1), r.corner[std::size_t(k - 1)].value));
    Tim2->setText(timeText(r.winnerTime));
    Bamei2->setText(cp932::decode(r.otherHorse9));
}

} // namespace ts
