#include "analysis/ui/form7.h"

#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "platform/cp932.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QPushButton>

#include <tuple>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using details::TextButton;
using details::TextFont;
using details::TextLabel;
using ui::Spec;

constexpr ui::FontSpec NameFont{ui::Mincho, 12};

QString runCaption(int run)
{
    static const char* const captions[] = {"", "一走前", "二走前", "三走前", "四走前", "五走前"};
    return u8(captions[run]);
}

// The statistics table: header, ten rows of a career statistics entry each.
constexpr details::StatsColumns StatsCols{3960, {4800, 5280, 5760, 6240}};
struct StatsLine {
    int entry; // career statistics entry of the horse record
    int top;
    const char* stem;
};
constexpr std::array<StatsLine, 10> StatsLines = {{
    {1, 720, "SibaMigi"}, {2, 960, "SibaHida"}, {3, 1200, "DartMigi"}, {4, 1440, "DartHida"},
    {18, 1680, "Siba16"}, {19, 1920, "Siba22"}, {20, 2160, "Siba23"},
    {21, 2400, "Dart16"}, {22, 2640, "Dart22"}, {23, 2880, "Dart23"},
}};

void addStatistics(std::vector<Spec>& s)
{
    // The headings in the window's text font; the figures in the statistics font.
    const auto heading = [](const QString& name, int left, int top, int width, const QString& text) {
        Spec h = details::statsCell(name, left, top, width, text);
        h.font = TextFont;
        return h;
    };
    struct Cell {
        const char* name;
        int left, width;
        const char* text;
    };
    const Cell header[] = {{"Label8", 2880, 1095, "条件"}, {"Label9", 3960, 855, "連対率"}, {"Label10", 4800, 495, "１着"},
                           {"Label11", 5280, 495, "２着"}, {"Label12", 5760, 495, "３着"}, {"Label13", 6240, 495, "４～"}};
    for (const Cell& c : header)
        s.push_back(heading(u8(c.name), c.left, 480, c.width, u8(c.text)));
    const Cell headings[] = {{"Label14", 720, 0, "芝・右"}, {"Label15", 960, 0, "芝・左"},
                             {"Label16", 1200, 0, "ダ・右"}, {"Label17", 1440, 0, "ダ・左"}};
    for (const Cell& c : headings)
        s.push_back(heading(u8(c.name), 2880, c.left, 1095, u8(c.text)));
    // The surface of the distance bands, written down the column over its three rows.
    for (const auto& [name, top, text] : {std::tuple{"Label18", 1680, " 芝"}, std::tuple{"Label19", 2400, "ダ|ト"}}) {
        Spec v = heading(u8(name), 2880, top, 315, u8(text));
        v.height = 735;
        s.push_back(v);
    }
    const char* const bands[] = {"～1600m", "～2200m", "2201m～"};
    for (int k = 0; k < 6; ++k)
        s.push_back(heading(ui::member("Label20", k), 3180, 1680 + 240 * k, 795, u8(bands[k % 3])));
    for (std::size_t k = 0; k < StatsLines.size(); ++k)
        details::StatsRow::add(s, StatsCols, StatsLines[k].top, StatsLines[k].stem, "", ui::member("Label41", int(k)));
}

// A past-run panel: its labels in Form7::PanelText order, placed from the panel's left edge and
// by row.
struct PanelCell {
    const char* stem;
    int corner; // SouHaron's second digit, 0 for the others
    int left, row, width;
};
constexpr std::array<PanelCell, Form7::PanelTextCount> PanelCells = {{
    {"SouKai", 0, 120, 0, 390},   {"SouBasho", 0, 510, 0, 510},  {"SouNiti", 0, 1020, 0, 390},
    {"SouBaba", 0, 1410, 0, 510}, {"SouTime", 0, 120, 1, 960},   {"SouMe", 0, 1080, 1, 960},
    {"SouHaron", 1, 120, 2, 480}, {"SouHaron", 2, 600, 2, 420},  {"SouHaron", 3, 1020, 2, 420},
    {"SouHaron", 4, 1440, 2, 420}, {"SouTai", 0, 120, 3, 600},   {"SouSeki", 0, 720, 3, 720},
    {"SouGra", 0, 1440, 3, 600},  {"SouJou", 0, 120, 4, 900},    {"SouKou", 0, 1020, 4, 1020},
    {"SouWaku", 0, 120, 5, 420},  {"SouBan", 0, 540, 5, 540},    {"SouHon", 0, 1080, 5, 960},
    {"SouTou", 0, 120, 6, 690},   {"SouChaku", 0, 810, 6, 540},  {"SouNin", 0, 1350, 6, 690},
    {"SouIccha", 0, 120, 7, 480}, {"SouKishu", 0, 600, 7, 1440}, {"SouBamei", 0, 120, 8, 1920},
}};
constexpr std::array<int, 4> PanelLeft = {0, 120, 2400, 4620};
// The boxes behind the panels, 80 twips right of the first two headings and 140 of the third's. A
// panel's lines start 40 twips inside its box's outline, so the third's lie 60 twips further right
// in their panel than the others'.
constexpr std::array<int, 4> PanelBoxLeft = {0, 200, 2480, 4760};
constexpr int linesLeft(int p) { return PanelBoxLeft[std::size_t(p)] - 80; }
constexpr int PanelTop = 3360;
constexpr int RowPitch = 225;
// The third panel lies 30 twips lower.
constexpr int panelTop(int p) { return PanelTop + (p == 3 ? 30 : 0); }

QString panelCellName(const PanelCell& c, int p)
{
    return u8(c.stem) + QString::number(p) + (c.corner ? QString::number(c.corner) : QString());
}

void addPanel(std::vector<Spec>& s, int p)
{
    for (const PanelCell& c : PanelCells) {
        Spec l = ui::label(panelCellName(c, p), linesLeft(p) + c.left, panelTop(p) + 330 + c.row * RowPitch, c.width,
                           225, {}, TextLabel);
        if (c.row == 8)
            l.height = 450; // the other horse's 36 characters take two lines
        s.push_back(l);
    }
}

std::vector<Spec> controls()
{
    std::vector<Spec> s = {
        ui::label(u"Babamei"_s, 120, 120, 2535, 255, {}, ui::Look{NameFont, Black}),
        ui::label(u"Seibetu"_s, 2760, 120, 720, 255, {}, TextLabel.with(ui::Center)),
        ui::label(u"Keiro"_s, 3720, 120, 840, 255, {}, TextLabel),
        ui::label(u"Seireki"_s, 4680, 120, 840, 255, {}, TextLabel.with(ui::Right)),
        ui::label(u"Tukihi"_s, 5520, 120, 600, 255, {}, TextLabel.with(ui::Right)),
        ui::label(u"Nitiji"_s, 6120, 120, 600, 255, {}, TextLabel.with(ui::Right)),
        ui::label(u"Label1"_s, 120, 510, 600, 255, u"馬主"_s, TextLabel),
        ui::label(u"Banusi"_s, 120, 720, 2520, 255, {}, TextLabel),
        ui::label(u"Label2"_s, 120, 1230, 600, 255, u"父馬"_s, TextLabel),
        ui::label(u"Titibamei"_s, 120, 1440, 2520, 255, {}, TextLabel),
        ui::label(u"Label3"_s, 120, 1830, 480, 255, u"母父"_s, TextLabel),
        ui::label(u"Hahatiti"_s, 600, 1840, 2040, 240, {}, TextLabel),
        ui::label(u"Label4"_s, 150, 2190, 450, 255, u"母"_s, TextLabel),
        ui::label(u"HahaBamei"_s, 600, 2200, 2040, 240, {}, TextLabel),
        ui::label(u"Label5"_s, 120, 2550, 480, 255, u"母母"_s, TextLabel),
        ui::label(u"Hahahaha"_s, 600, 2560, 2040, 240, {}, TextLabel),
    };
    addStatistics(s);
    s.push_back(ui::button(u"Modoru"_s, 120, 2880, 1455, 375, u"予想に戻る"_s, TextButton));
    s.push_back(ui::button(u"Help"_s, 1710, 2880, 915, 375, u"HELP"_s, TextButton));

    Spec bar = ui::label(u"Label6"_s, PanelLeft[1], PanelTop, 2040, 300, {}, TextLabel);
    bar.flags = ui::Border | ui::Opaque;
    bar.bg = DarkGreen;
    s.push_back(bar);
    s.push_back(ui::label(u"Label7"_s, PanelLeft[1], PanelTop + 30, 2040, 255, runCaption(1),
                          ui::Look{TextFont, White, {}, ui::Center}));
    s.push_back(ui::button(u"Sou2"_s, PanelLeft[2], panelTop(2), 2040, 300, u"二走前"_s, TextButton));
    s.push_back(ui::button(u"Sou3"_s, PanelLeft[3], panelTop(3), 2040, 300, u"三走前"_s, TextButton));
    for (int p = 1; p <= 3; ++p)
        addPanel(s, p);
    return s;
}

void drawBackground(ui::Canvas& c)
{
    details::shadowBox(c, 120, 60, 2520, 300);   // name
    details::shadowBox(c, 120, 480, 2520, 480);  // owner
    details::shadowBox(c, 120, 1200, 2520, 480); // sire
    for (int top : {1800, 2160, 2520})           // dam's sire, dam, dam's dam
        details::shadowBox(c, 120, top, 2520, 240);
    details::shadowBox(c, 2760, 120, 720, 240);  // sex
    details::shadowBox(c, 3600, 120, 960, 240);  // coat
    details::shadowBox(c, 4680, 120, 2040, 240); // birth date
    details::yellowBox(c, 2820, 540, 3960, 2640);
    for (int p = 1; p <= 3; ++p)
        details::yellowBox(c, PanelBoxLeft[std::size_t(p)], 3440, 2040, 2520);
}

// Every field of a past run as read, with its fixed prefix or suffix: the window shows no number
// of its own, so a run that is not there shows its blanks.
Form7::RunTexts runTexts(const horse::PastRun& r)
{
    using T = Form7;
    Form7::RunTexts t;
    t[T::SouKai] = dayNumberText(r.kai.text()) + u"回";
    t[T::SouBasho] = racecourseNameOrEmpty(r.course);
    t[T::SouNiti] = dayNumberText(r.nithi.text()) + u"日";
    t[T::SouBaba] = goingShort(r.going);
    t[T::SouTime] = r.timeMin.text() + u',' + r.timeSec.text() + u',' + r.timeTenth.text() + u"秒";
    // A run filed without a surface (a CSV that gives none) shows no surface letter.
    const QString surface = r.track.trimmed().isEmpty() ? QString() : QString(surfaceOf(r.track) == Surface::Dirt ? u'ダ' : u'芝');
    t[T::SouMe] = surface + distanceText(r.distance.text(), u'm');
    t[T::SouHaron1] = u'H' + r.corner[0].text();
    for (std::size_t k = 1; k < r.corner.size(); ++k)
        t[T::SouHaron1 + k] = r.corner[k].text();
    t[T::SouTai] = r.bodyWeight.text() + u"kg";
    t[T::SouSeki] = r.weightKg.text() + u',' + r.weightTenth.text() + u"kg";
    t[T::SouGra] = horseGradeText(r.grade);
    t[T::SouJou] = horseClassText(r.classCode, r.track, era::wordingDate(r.year.text(), r.month.text(), r.day.text()));
    t[T::SouKou] = u"３Ｆ" + r.last3FSec.text() + u',' + r.last3FTenth.text();
    t[T::SouWaku] = r.frame.text() + u"枠";
    t[T::SouBan] = r.umaBan.text() + u"番";
    const QString name = cp932::decode(r.raceName);
    t[T::SouHon] = name.trimmed().isEmpty() ? u"一般"_s : name;
    t[T::SouTou] = r.runners.text() + u"頭立";
    t[T::SouChaku] = r.place.text() + u"着";
    t[T::SouNin] = u"人気" + r.popularity.text();
    t[T::SouIccha] = r.winnerTime;
    t[T::SouKishu] = cp932::decode(r.jockey);
    t[T::SouBamei] = cp932::decode(r.otherHorse);
    return t;
}

} // namespace

Form7::Form7(const FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    drawBackground(*ui::setUp(this, {u"Form7"_s, u"各馬詳細情報  (ﾀｰﾌｽｷｬﾝVer.1.5)"_s, 6915, 6105, TextFont, White,
                                     Green, {}, true})
                        .canvas);

    const ui::Controls c = ui::build(this, controls());
    auto lbl = [&](const char* name) { return c.get<QLabel>(name); };
    Babamei = lbl("Babamei");
    Seibetu = lbl("Seibetu");
    Keiro = lbl("Keiro");
    Seireki = lbl("Seireki");
    Tukihi = lbl("Tukihi");
    Nitiji = lbl("Nitiji");
    Banusi = lbl("Banusi");
    Titibamei = lbl("Titibamei");
    Hahatiti = lbl("Hahatiti");
    HahaBamei = lbl("HahaBamei");
    Hahahaha = lbl("Hahahaha");
    for (std::size_t k = 0; k < StatsLines.size(); ++k)
        stats[k] = details::StatsRow::find(c, StatsLines[k].stem, "");
    for (int p = 1; p <= 3; ++p)
        for (std::size_t i = 0; i < PanelCells.size(); ++i) {
            panel[p][i] = c.get<QLabel>(panelCellName(PanelCells[i], p));
            if (i == SouBamei)
                panel[p][i]->setWordWrap(true);
        }
    Sou2 = c.get<QPushButton>("Sou2");
    Sou3 = c.get<QPushButton>("Sou3");
    Modoru = c.get<QPushButton>("Modoru");
    Help = c.get<QPushButton>("Help");
    for (const char* name : {"Label18", "Label19"}) {
        c.get<QLabel>(name)->setWordWrap(true);
        c.get<QLabel>(name)->setAlignment(Qt::AlignCenter);
    }

    connect(Sou2, &QPushButton::clicked, this, [this] { switchPanel(Sou2, 2, 2, 4); });
    connect(Sou3, &QPushButton::clicked, this, [this] { switchPanel(Sou3, 3, 3, 5); });
    connect(Modoru, &QPushButton::clicked, this, &QWidget::close);
    connect(Help, &QPushButton::clicked, this, &Form7::helpRequested);
    details::centreLabelsVertically(this);
    details::closeOnClick(this, false);
}

void Form7::fill(const RaceView& race, int runner)
{
    const RunnerView& r = race.at(runner);
    Babamei->setText(r.bamei);
    Titibamei->setText(r.fuba);
    Banusi->setText(r.banusi);
    Seibetu->setText(r.sei + u"馬");

    const RecordFile& h = m_files.at(HorseFileNo);
    const qint64 index = card::horseIndex(m_files.at(CardFileNo), race.race, runner);
    const qint64 b = horse::recordBase(index);
    Keiro->setText(coatLong(h.text(horse::Coat, b)));
    Seireki->setText(era::yearText(h.text(horse::BirthYear, b)) + u"年");
    Tukihi->setText(h.text(horse::BirthMonth, b) + u"月");
    Nitiji->setText(h.text(horse::BirthDay, b) + u"日");
    HahaBamei->setText(h.text(horse::Dam, b));
    Hahatiti->setText(h.text(horse::DamSire, b));
    Hahahaha->setText(h.text(horse::DamDam, b));
    for (std::size_t k = 0; k < StatsLines.size(); ++k)
        stats[k].show(horse::counts(h, horse::statsBase(index, StatsLines[k].entry)));

    for (int run = 1; run <= 5; ++run)
        m_runs[std::size_t(run)] = runTexts(horse::readPastRun(h, index, run));
    // The buttons keep their captions: panels 2 and 3 show runs 2 and 3 whatever they say, and the
    // next press goes on from the caption shown.
    for (int p = 1; p <= 3; ++p)
        showRun(p, p);
}

void Form7::showRun(int panelNo, int run)
{
    for (std::size_t i = 0; i < PanelTextCount; ++i)
        panel[panelNo][i]->setText(m_runs[std::size_t(run)][i]);
}

void Form7::switchPanel(QPushButton* button, int panelNo, int near, int far)
{
    const int run = button->text() == runCaption(near) ? far : near;
    button->setText(runCaption(run));
    showRun(panelNo, run);
}

} // namespace ts
