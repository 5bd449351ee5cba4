#include "analysis/ui/form2.h"

#include "analysis/ui/detailparts.h"
#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/busy.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using ui::Spec;

constexpr ui::FontSpec Title{ui::Mincho, 18};
constexpr ui::FontSpec Heading{ui::Mincho, 15};
constexpr ui::FontSpec Small{ui::Mincho, 12};
constexpr ui::FontSpec RaceNo{ui::SystemFont, 13.5};

constexpr int LineHeight = 255;
constexpr int lineTop(int race) { return 840 + (race - 1) * 240; }

// The race-number labels in race order, with their captions.
struct RaceLabel {
    const char* name;
    const char* text;
};
constexpr std::array<RaceLabel, card::MaxRaces> RaceLabels = {{
    {"Label5", "１Ｒ"}, {"Label6", "２Ｒ"}, {"Label14", "３Ｒ"}, {"Label13", "４Ｒ"},
    {"Label12", "５Ｒ"}, {"Label11", "６Ｒ"}, {"Label10", "７Ｒ"}, {"Label9", "８Ｒ"},
    {"Label8", "９Ｒ"}, {"Label16", "10Ｒ"}, {"Label15", "11Ｒ"}, {"Label7", "12Ｒ"},
}};

// The columns of a race line: name stem, left, width, alignment.
struct Column {
    const char* stem;
    int left, width;
    unsigned flags;
};
constexpr std::array<Column, 7> Columns = {{
    {"Settei", 960, 1095, ui::Center},
    {"Dai", 2040, 1935, 0},
    {"Jouken", 3960, 1455, ui::Center},
    {"Track", 5400, 615, ui::Center},
    {"Kyori", 6000, 735, ui::Center},
    {"Juu", 6720, 855, ui::Center},
    {"Tou", 7560, 615, ui::Center},
}};

// "Dai01" ... "Dai12"; the other columns "Settei1" ... "Settei12".
QString cellName(const Column& c, int race)
{
    const QString stem = u8(c.stem);
    return stem == u"Dai" ? stem + QString::number(race).rightJustified(2, u'0') : stem + QString::number(race);
}

std::vector<Spec> controls()
{
    std::vector<Spec> s = {
        ui::label(u"Label1"_s, 240, 240, 7935, 615, {}, ui::Look{Small, Black, {}, ui::Border}),
        ui::label(u"Label2"_s, 2520, 360, 3975, 375, u"レーシングプログラム"_s, ui::Look{Title, Yellow, {}, ui::Center}),
        ui::label(u"Basho"_s, 270, 480, 855, 375, {}, ui::Look{Heading, Black, {}, ui::Center}),
        ui::label(u"Kai"_s, 1080, 480, 375, 375, {}, ui::Look{Heading, Black, {}, ui::Center}),
        ui::label(u"Label3"_s, 1440, 480, 255, 255, u"回"_s, ui::Look{Small, Yellow}),
        ui::label(u"Nithi"_s, 1710, 480, 375, 375, {}, ui::Look{Heading, Black, {}, ui::Center}),
        ui::label(u"Label4"_s, 2040, 480, 255, 255, u"日"_s, ui::Look{Small, Yellow}),
    };
    for (int r = 1; r <= card::MaxRaces; ++r) {
        const RaceLabel& l = RaceLabels[std::size_t(r - 1)];
        s.push_back(ui::label(u8(l.name), 240, lineTop(r), 735, LineHeight, u8(l.text),
                              ui::Look{RaceNo, Black, {}, ui::Center | ui::Border}));
        for (const Column& c : Columns)
            s.push_back(ui::label(cellName(c, r), c.left, lineTop(r), c.width, LineHeight, {},
                                  ui::Look{Small, Black, {}, c.flags}));
    }
    return s;
}

void drawBackground(ui::Canvas& c)
{
    struct Box {
        int x1, y1, x2, y2;
        QColor fill;
    };
    const Box boxes[] = {
        {60, 60, 8400, 3960, DarkGreen},
        {340, 300, 8280, 960, DarkRed},      // shadow of the title band
        {240, 240, 8160, 840, Red},      // title band
        {340, 900, 8280, 3840, LightYellow}, // shadow of the table
        {240, 840, 8160, 3720, Cream}, // table
    };
    c.setLineWidth(2);
    for (const Box& b : boxes) {
        c.setFillColor(b.fill);
        c.box(b.x1, b.y1, b.x2, b.y2);
    }
    c.setLineWidth(1);
    for (int y = 1080; y <= 3480; y += 240)
        c.line(240, y, 8160, y, Black);
}

} // namespace

Form2::Form2(const FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    drawBackground(*ui::setUp(this, {u"Form2"_s, u"ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ"_s, 8415, 4050, {}, Black, White, {}, true}).canvas);

    const ui::Controls c = ui::build(this, controls());
    auto lbl = [&](const char* name) { return c.get<QLabel>(name); };
    Label1 = lbl("Label1");
    Label2 = lbl("Label2");
    Basho = lbl("Basho");
    Kai = lbl("Kai");
    Label3 = lbl("Label3");
    Nithi = lbl("Nithi");
    Label4 = lbl("Label4");
    std::array<std::array<QLabel*, 13>*, Columns.size()> columns = {&Settei, &Dai, &Jouken, &Track, &Kyori, &Juu, &Tou};
    for (int r = 1; r <= card::MaxRaces; ++r) {
        raceLabel[r] = lbl(RaceLabels[std::size_t(r - 1)].name);
        for (std::size_t k = 0; k < Columns.size(); ++k)
            (*columns[k])[r] = c.get<QLabel>(cellName(Columns[k], r));
    }

    details::centreLabelsVertically(this);

    const ui::BusyCursor busy;
    fill();
}

void Form2::fill()
{
    const RecordFile& f = m_files.at(CardFileNo);
    if (f.eofAt(1))
        return;
    Basho->setText(racecourseName(f.text(card::Course)));
    Kai->setText(dayNumberText(f.text(card::Kai)));
    Nithi->setText(dayNumberText(f.text(card::Nithi)));

    const era::DateKey date = openday::wordingDate(m_files);
    for (int r = 1; r <= card::MaxRaces; ++r) {
        const qint64 b = card::raceBase(r);
        // A race the file does not hold leaves its line blank apart from the race number; so does a
        // field cut short by the end of the file.
        const auto held = [&](const Field& field) { return !f.eofAt(b + field.pos + field.bytes - 1); };
        if (held(card::Category)) {
            const QString category = f.text(card::Category, b);
            Settei[r]->setText(categoryText(category, Wording::Card, date));
            if (const std::optional<Field> field = classFieldFor(category); field && held(*field))
                Jouken[r]->setText(classText(category, f.text(*field, b), Wording::Card, date));
        }
        if (held(card::Distance))
            Kyori[r]->setText(distanceText(f.text(card::Distance, b), u'M'));
        if (held(card::Runners))
            Tou[r]->setText(f.text(card::Runners, b) + u"頭");
        if (held(card::Track))
            Track[r]->setText(trackText(f.text(card::Track, b), Wording::Card));
        if (held(card::WeightRule))
            Juu[r]->setText(weightRuleText(f.text(card::WeightRule, b), Wording::Card));
        if (held(card::RaceName7))
            Dai[r]->setText(f.text(card::RaceName7, b));
    }
}

} // namespace ts
