#include "analysis/ui/form10.h"

#include "analysis/ui/detailparts.h"
#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QFrame>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using ui::Spec;

// The designed 9.75 pt (a 13 px em at 96 dpi) is drawn at 9 pt, 12 px: at 13 px "５００万以下" (78 px)
// and the heading "斤量" (26 px) are wider than their labels (77 and 25 px inside the borders) and
// lose their last character.
constexpr ui::FontSpec Normal{ui::Mincho, 9, true};
// Some texts need 11 px: a jockey's or trainer's name of five full-width characters (the board's
// "－－－－－" too) takes 60 px even at 12 px in the 57 of its cell, "480㎏" 30 px in 29, and the
// longest class, "１５００万以下", 84 px in the 77 px of Jouken.
constexpr ui::FontSpec Narrow{ui::Mincho, 8.25, true};
constexpr ui::FontSpec Large{ui::Mincho, 12, true};
constexpr ui::FontSpec Title{ui::Mincho, 12.75, true};

constexpr unsigned Plain = ui::Center;
constexpr unsigned Boxed = ui::Center | ui::Border | ui::Opaque;
const ui::Look Cell{Normal, {}, {}, Plain};
const ui::Look Caption{Large, {}, {}, Plain};

struct CellColumn {
    const char* name;
    int left, width;
    QColor bg, fg;
    ui::FontSpec font = Normal;
};

// The cells of one finishing-table row, in the order of Form10::Cell.
const std::array<CellColumn, Form10::CellCount>& cellColumns()
{
    static const std::array<CellColumn, Form10::CellCount> columns = {{
        {"Chaku", 0, 255, Yellow, Black},        {"Waku", 240, 255, White, Black},
        {"UmaB", 480, 255, Yellow, Black},       {"Bamei", 720, 1965, LightGreen, Black},
        {"Sei", 2670, 255, LightYellow, Black},  {"Nenrei", 2910, 495, LightYellow, Black},
        {"Seki", 3390, 405, LightYellow, Black}, {"Kishu", 3780, 885, LightYellow, Black, Narrow},
        {"Cho", 4650, 885, LightYellow, Black, Narrow}, {"Ninki", 5520, 435, Blue, Yellow},
        {"Tim", 5940, 795, Yellow, Black},       {"Tuka1", 6720, 255, Blue, Yellow},
        {"Tuka2", 6960, 255, Blue, Yellow},          {"Tuka3", 7200, 255, Blue, Yellow},
        {"Tuka4", 7440, 255, Blue, Yellow},          {"Ato3", 7680, 525, Yellow, Black},
        {"Juryo", 8190, 465, LightYellow, Black, Narrow},
    }};
    return columns;
}

// An extra 30 twips after every fifth row.
constexpr int rowTop(int p) { return 960 + (p - 1) * 210 + 30 * ((p - 1) / 5); }

void addRow(std::vector<Spec>& specs, int p, int left, int top)
{
    const QString frame = ui::member("Frame1", p);
    specs.push_back({ui::Kind::Frame, frame, left, top, 8655, 225, {}, {}, {}, LightGreen});
    for (const CellColumn& c : cellColumns()) {
        Spec s = ui::label(ui::member(c.name, p), c.left, 0, c.width, 225, {}, ui::Look{c.font, {}, {}, Boxed});
        s.fg = c.fg;
        s.bg = c.bg;
        s.parent = frame;
        specs.push_back(s);
    }
}

std::vector<Spec> specs()
{
    std::vector<Spec> s = {
        ui::label(u"Tukihi"_s, 60, 60, 1065, 225, {}, Cell),
        ui::label(u"DaiKai"_s, 1140, 30, 1035, 225, {}, Cell),
        ui::label(u"Daimei"_s, 2250, 30, 6345, 285, {}, ui::Look{Title, {}, {}, Plain}),
        ui::label(u"KaiNiti"_s, 60, 270, 1665, 225, {}, Cell),
        ui::label(u"Jouken"_s, 1740, 270, 1155, 225, {}, Cell.in(Narrow)),
        ui::label(u"Class"_s, 2910, 270, 1425, 225, {}, Cell),
        ui::label(u"Teiryo"_s, 4320, 270, 645, 225, {}, Cell),
        ui::label(u"Corce"_s, 4950, 270, 1665, 225, {}, Cell),
        ui::label(u"Tenko"_s, 6600, 270, 2085, 225, {}, Cell),
        ui::label(u"Label10"_s, 60, 480, 795, 225, u"賞金"_s, Cell),
    };
    struct Heading {
        const char* group;
        int index, left, width;
        const char* text;
    };
    const Heading headings[] = {
        {"Label15", 0, 30, 255, "着"},      {"Label15", 1, 270, 255, "枠"},
        {"Label15", 2, 510, 255, "馬"},     {"Label15", 4, 750, 1965, " 馬名"},
        {"Label15", 20, 2700, 255, "性"},   {"Label15", 21, 2940, 495, "年齢"},
        {"Label15", 22, 3420, 405, "斤量"}, {"Label15", 23, 3810, 885, "騎手"},
        {"Label13", 30, 4680, 885, "調教師"}, {"Label15", 28, 5520, 435, "人気"},
        {"Label15", 25, 5970, 795, "タイム"}, {"Label15", 24, 6750, 975, "通過順位"},
        {"Label15", 26, 7710, 525, "後3F"}, {"Label15", 27, 8220, 465, "重量"},
    };
    for (const Heading& h : headings)
        s.push_back(ui::label(ui::member(h.group, h.index), h.left, 750, h.width, 225, u8(h.text),
                              Cell.with(ui::Border)));

    addRow(s, 0, 60, 6240);
    for (int p = 1; p <= card::MaxRunners; ++p)
        addRow(s, p, 30, rowTop(p));

    // Payouts: numbers at 12 pt, amounts at the table's size.
    auto number = [](const char* group, int i, int left, int top, int width) {
        return ui::label(ui::member(group, i), left, top, width, 270, {}, Caption);
    };
    auto amount = [](const char* group, int i, int left, int top, int width) {
        return ui::label(ui::member(group, i), left, top, width, 225, {}, Cell);
    };
    s.push_back(ui::label(u"Label1"_s, 30, 4950, 615, 270, u"単勝"_s, Caption));
    for (int i = 0; i < 2; ++i) {
        s.push_back(number("TanA", 2 * i + 1, 60, 5250 + 300 * i, 615));
        s.push_back(amount("TanA", 2 * i + 2, 660, 5310 + 300 * i, 915));
    }
    s.push_back(ui::label(u"Label5"_s, 1620, 4980, 300, 270, u"複"_s, Caption));
    s.push_back(ui::label(ui::member("Label4", 0), 1620, 5310, 300, 270, u"勝"_s, Caption));
    s.push_back(ui::label(ui::member("Label4", 1), 1620, 5640, 300, 270, u"式"_s, Caption));
    for (int i = 0; i < 4; ++i) {
        s.push_back(number("Fuku", 2 * i + 1, 1920, 4950 + 270 * i, 495));
        s.push_back(amount("Fuku", 2 * i + 2, 2610, 5010 + 270 * i, 855));
    }
    s.push_back(ui::label(u"Label3"_s, 3600, 4980, 1425, 270, u"枠番連勝式"_s, Caption));
    s.push_back(ui::label(u"Label2"_s, 5760, 4980, 1365, 270, u"馬番連勝式"_s, Caption));
    for (int i = 0; i < 2; ++i) {
        s.push_back(number("WakuA", 3 * i + 1, 3660, 5310 + 330 * i, 225));
        s.push_back(number("WakuA", 3 * i + 2, 4110, 5310 + 330 * i, 225));
        s.push_back(amount("WakuA", 3 * i + 3, 4380, 5370 + 330 * i, 1215));
        s.push_back(number("UmaA", 3 * i + 1, 5760, 5370 + 300 * i, 375));
        s.push_back(number("UmaA", 3 * i + 2, 6420, 5370 + 300 * i, 375));
        s.push_back(amount("UmaA", 3 * i + 3, 6900, 5400 + 330 * i, 1485));
    }
    return s;
}

// The rules and the thick dashes between paired numbers.
void drawLines(ui::Canvas& c)
{
    c.line(0, 960, 6840, 960, Black);
    c.line(0, 720, 6840, 720, Black);
    c.line(30, 4920, 6870, 4920, Black);
    c.line(0, 720, 0, 4890, Black);
    c.setLineWidth(3);
    c.line(3930, 5430, 4050, 5430, Black);
    c.line(3930, 5760, 4050, 5760, Black);
    c.line(6210, 5790, 6330, 5790, Black);
    c.line(6210, 5460, 6330, 5460, Black);
    c.setLineWidth(1);
}

} // namespace

Form10::Form10(const FileTable& files, const RaceView& race, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    drawLines(*ui::setUp(this, {u"Form10"_s, u"成績詳細 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s, 8685, 5895, {ui::Mincho, Normal.points}, Black,
                                LightGreen, {}, true})
                   .canvas);

    const ui::Controls c = ui::build(this, specs());
    Tukihi = c.get<QLabel>("Tukihi");
    DaiKai = c.get<QLabel>("DaiKai");
    Daimei = c.get<QLabel>("Daimei");
    KaiNiti = c.get<QLabel>("KaiNiti");
    Jouken = c.get<QLabel>("Jouken");
    Class = c.get<QLabel>("Class");
    Teiryo = c.get<QLabel>("Teiryo");
    Corce = c.get<QLabel>("Corce");
    Tenko = c.get<QLabel>("Tenko");
    for (int p = 0; p <= card::MaxRunners; ++p) {
        Frame1[p].frame = c.get<QFrame>("Frame1", p);
        for (int k = 0; k < CellCount; ++k)
            Frame1[p].cell[k] = c.get<QLabel>(cellColumns()[k].name, p);
    }
    for (int i = 1; i <= 4; ++i)
        TanA[i] = c.get<QLabel>("TanA", i);
    for (int i = 1; i <= 8; ++i)
        Fuku[i] = c.get<QLabel>("Fuku", i);
    for (int i = 1; i <= 6; ++i) {
        WakuA[i] = c.get<QLabel>("WakuA", i);
        UmaA[i] = c.get<QLabel>("UmaA", i);
    }

    fillHeading(race);
    fillTable(race);
    fillPayouts(race.race);
}

void Form10::fillHeading(const RaceView& race)
{
    const RecordFile& res = m_files.at(ResultsFileNo);
    const qint64 b = results::raceBase(race.race);
    const card::RaceHeader h = card::readHeader(m_files.at(CardFileNo), race.race);

    Tukihi->setText(res.text(results::Month, b) + u"月" + res.text(results::Day, b) + u"日");
    const int edition = res.number(results::Edition, b).value_or(0);
    DaiKai->setText(edition == 0 ? QString() : QString(u"第" + res.text(results::Edition, b) + u"回"));
    KaiNiti->setText(dayNumberText(res.text(results::Kai, b)) + u"回" + race.basho + dayNumberText(res.text(results::Nithi, b)) + u"日"
                     + res.text(results::RaceNo, b) + u"Ｒ");
    Tenko->setText(weatherText(res.text(results::Weather, b)) + u',' + goingText(res.text(results::Going, b)) + u','
                   + res.text(results::Runners, b) + u"頭立て");
    Daimei->setText(res.text(results::RaceName, b));
    const era::DateKey date = openday::wordingDate(m_files);
    Jouken->setText(classText(h.category, h.classCode, Wording::Results, date));
    Class->setText(categoryText(h.category, Wording::Results, date));
    Teiryo->setText(weightRuleText(h.weightRule, Wording::Results));
    Corce->setText(trackText(h.track, Wording::Results) + distanceText(h.distance, u'M'));
}

void Form10::fillTable(const RaceView& race)
{
    // Only the field's rows show, whatever its size; a line whose place is not a row is left out.
    const int field = std::clamp(race.runners, 0, card::MaxRunners);
    for (int p = 1; p <= card::MaxRunners; ++p)
        Frame1[p].frame->setVisible(p <= field);

    const RecordFile& res = m_files.at(ResultsFileNo);
    const RunnerView none;
    for (int n = 1; n <= field; ++n) {
        const results::ResultLine l = results::readLine(res, race.race, n);
        if (!l.place.value || *l.place.value > card::MaxRunners)
            continue;
        const int place = *l.place.value;
        const std::array<QLabel*, CellCount>& cell = Frame1[place].cell;
        const RunnerView& r = std::size_t(n) <= race.runner.size() ? race.at(n) : none;

        // Place, frame, horse number, popularity and corners show as numbers; the rest as stored.
        cell[Chaku]->setText(QString::number(place));
        cell[Waku]->setText(details::numberText(l.frame.value));
        cell[UmaB]->setText(QString::number(n));
        cell[Bamei]->setText(r.bamei);
        cell[Sei]->setText(r.sei);
        cell[Nenrei]->setText(QString::number(r.nenrei) + u"歳");
        cell[Seki]->setText(l.weight.text());
        cell[Kishu]->setText(r.kishu);
        cell[Cho]->setText(r.choukyoushi);
        cell[Ninki]->setText(details::numberText(l.popularity.value));
        cell[Tim]->setText(l.timeMin.text() + u'.' + l.timeSec.text() + u'.' + l.timeTenth.text());
        for (std::size_t k = 0; k < l.corner.size(); ++k)
            cell[Tuka1 + int(k)]->setText(details::cornerText(k, l.corner[k].value));
        cell[Ato3]->setText(l.last3FSec.text() + u'.' + l.last3FTenth.text());
        cell[Juryo]->setText(l.bodyWeight.text() + u"㎏");
    }
}

void Form10::fillPayouts(int race)
{
    const std::optional<results::Payouts> p = results::readPayouts(m_files.file(ResultsFileNo), race);
    if (!p)
        return;
    for (std::size_t i = 0; i < p->win.size() && i < 2; ++i) {
        TanA[2 * i + 1]->setText(p->win[i].first);
        TanA[2 * i + 2]->setText(yen(p->win[i].pay));
    }
    for (std::size_t i = 0; i < p->place.size() && i < 3; ++i) {
        Fuku[2 * i + 1]->setText(p->place[i].first);
        Fuku[2 * i + 2]->setText(yen(p->place[i].pay));
    }
    auto pair = [](const std::vector<results::Paid>& paid, std::array<QLabel*, 7>& labels) {
        for (std::size_t i = 0; i < paid.size() && i < 2; ++i) {
            labels[3 * i + 1]->setText(paid[i].first);
            labels[3 * i + 2]->setText(paid[i].second);
            labels[3 * i + 3]->setText(yen(paid[i].pay));
        }
    };
    pair(p->bracket, WakuA);
    pair(p->quinella, UmaA);
}

} // namespace ts
