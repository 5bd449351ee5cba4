#include "analysis/ui/form5.h"

#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/horsefile.h"
#include "datastore/people.h"
#include "datastore/racecourse.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using details::TextButton;
using details::TextFont;
using details::TextLabel;
using ui::Spec;

constexpr ui::FontSpec SurfaceFont{ui::Mincho, 9.75};

const char* const NoWin = "------------  ";
// A code the file does not hold: the name parts as dashes.
const char* const NoName = "－－　－－－";

QString courseCaption(int year) { return year == 0 ? u"本年度場別成績"_s : u"前年度場別成績"_s; }
QString distanceCaption(int year) { return year == 0 ? u"本年度距離別成績"_s : u"前年度距離別成績"_s; }

// Racecourse table: entries 1 and 2 cover every surface, 3 to 18 are turf and dirt pairs.
constexpr details::StatsColumns CourseCols{4080, {4920, 5400, 5880, 6360}};
constexpr std::array<const char*, 18> CourseStems = {"Sap", "Hak", "FuS", "FuD", "NiS", "NiD", "ToS", "ToD", "NaS",
                                                     "NaD", "ChS", "ChD", "KyS", "KyD", "HnS", "HnD", "KoS", "KoD"};
constexpr int courseTop(int k) { return 1080 + (k - 1) * 240; }

// Distance table: under each band heading a turf row and a dirt row.
constexpr details::StatsColumns DistanceCols{360, {1200, 1680, 2160, 2640}};
constexpr std::array<const char*, 6> DistanceStems = {"Siba16", "Dart16", "Siba22", "Dart22", "Siba23", "Dart23"};
constexpr int bandTop(int band) { return 4200 + band * 720; }
constexpr int distanceTop(int k) { return bandTop((k - 1) / 2) + 240 * (1 + (k - 1) % 2); }

QString surfaceText(int k) { return k % 2 == 1 ? u"芝"_s : u"ダ"_s; }

void addCourseTable(std::vector<Spec>& s)
{
    const char* const header[] = {"連対率", "1着", "2着", "3着", "4～"};
    s.push_back(ui::label(ui::member("Label2", 0), CourseCols.rateLeft, 840, 855, 255, u8(header[0]),
                          TextLabel.with(ui::Center)));
    for (int i = 0; i < 4; ++i)
        s.push_back(ui::label(ui::member("Label2", i + 1), CourseCols.countLeft[std::size_t(i)], 840, 495, 255,
                              u8(header[i + 1]), TextLabel.with(ui::Center)));
    for (int k = 1; k <= 18; ++k) {
        const QString course = u8(racecourses()[std::size_t(k < 3 ? k - 1 : (k + 1) / 2)].name);
        if (k < 3) // 札幌 and 函館 by their first character, over both columns
            s.push_back(ui::label(ui::member("Label3", k), 3630, courseTop(k), 450, 255, course.left(1),
                                  TextLabel.with(ui::Center)));
        else {
            if (k % 2 == 1) // the racecourse written down over its turf and dirt rows
                s.push_back(ui::label(ui::member("Label3", k), 3630, courseTop(k), 240, 495, course,
                                      TextLabel.with(ui::Center)));
            s.push_back(ui::label(ui::member("Label4", k), 3855, courseTop(k), 240, 255, surfaceText(k),
                                  TextLabel.with(ui::Center)));
        }
        details::StatsRow::add(s, CourseCols, courseTop(k), CourseStems[std::size_t(k - 1)], "X", ui::member("Label5", k));
    }
}

void addDistanceTable(std::vector<Spec>& s)
{
    const char* const bands[] = {"1600m以下", "1601～2200m以下", "2201m以上"};
    for (int band = 0; band < 3; ++band)
        s.push_back(ui::label(ui::member("Label7", band), 360, bandTop(band), 2760, 255, u8(bands[band]), TextLabel));
    for (int k = 1; k <= 6; ++k) {
        s.push_back(ui::label(ui::member("Label8", k), 195, distanceTop(k), 180, 255, surfaceText(k),
                              ui::Look{SurfaceFont, Black, {}, ui::Center}));
        details::StatsRow::add(s, DistanceCols, distanceTop(k), DistanceStems[std::size_t(k - 1)], "K",
                               ui::member("Label6", k));
    }
}

std::vector<Spec> controls()
{
    std::vector<Spec> s = {
        ui::label(u"NameX"_s, 120, 120, 2175, 255, {}, TextLabel),
        ui::label(u"TouzaiX"_s, 2520, 120, 855, 255, {}, TextLabel.with(ui::Center)),
        ui::label(u"ChounameX"_s, 3600, 120, 3255, 255, {}, TextLabel),
        ui::label(u"Label1"_s, 120, 550, 3000, 255, u"主な重賞勝ち鞍"_s, TextLabel),
    };
    for (int w = 1; w <= 3; ++w) {
        const int top = 960 + (w - 1) * 840;
        const auto name = [w](const char* stem) -> QString { return u8(stem) + QString::number(w); };
        s.push_back(ui::label(name("OmonaX"), 120, top, 3015, 255, {}, TextLabel));
        s.push_back(ui::label(name("OmonaY"), 120, top + 240, 3015, 255, {}, TextLabel));
        s.push_back(ui::label(name("OmonaZ"), 120, top + 480, 3015, 255, {}, TextLabel));
    }
    s.push_back(ui::button(u"Command2"_s, 3600, 480, 3255, 375, courseCaption(0), TextButton));
    addCourseTable(s);
    s.push_back(ui::button(u"Modoru"_s, 120, 3510, 585, 390, u"戻る"_s, TextButton));
    s.push_back(ui::button(u"Command1"_s, 720, 3510, 1965, 390, distanceCaption(0), TextButton));
    s.push_back(ui::button(u"Command3"_s, 2688, 3528, 495, 345, u"HELP"_s, TextButton));
    addDistanceTable(s);
    return s;
}

void drawBackground(ui::Canvas& c)
{
    details::shadowBox(c, 120, 120, 2160, 240);  // name
    details::shadowBox(c, 2520, 120, 840, 240);  // affiliation
    details::shadowBox(c, 3600, 120, 3240, 240); // stable
    details::shadowBox(c, 120, 520, 3000, 300);  // heading of the wins
    for (int top : {960, 1800, 2640})
        details::shadowBox(c, 120, top, 3000, 720);
    details::shadowBox(c, 3600, 480, 3240, 5880); // racecourse table
    details::yellowBox(c, 180, 4040, 3000, 2400); // distance table
}

std::array<details::Counts, 18> courseFigures(const RecordFile& f, qint64 record, int block)
{
    std::array<details::Counts, 18> c{};
    for (int k = 1; k <= 18; ++k)
        c[std::size_t(k - 1)] = horse::counts(f, people::statsBase(record, block, k));
    return c;
}

std::array<details::Counts, 6> distanceFigures(const RecordFile& f, qint64 record, int block)
{
    std::array<details::Counts, 6> c{};
    for (int k = 1; k <= 6; ++k)
        c[std::size_t(k - 1)] = horse::counts(f, people::statsBase(record, block, k));
    return c;
}

// The jockey's stable: the trainer's family and given names & "厩舎所属", or "フリー".
QString stableText(const RecordFile& jockeys, const RecordFile& trainers, qint64 record)
{
    const QByteArray code = jockeys.raw(people::JockeyStable, record);
    if (code == "    ")
        return u"フリー"_s;
    const std::optional<qint64> t = people::find(trainers, people::Trainer, code);
    const QString name = t ? trainers.text(*t + people::Trainer.name.pos, 3) + u"　"
                                 + trainers.text(*t + people::Trainer.givenName.pos, 3)
                           : u8(NoName);
    return name + u"厩舎所属";
}

} // namespace

Form5::Form5(const FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    drawBackground(*ui::setUp(this, {u"Form5"_s, u"各馬関連詳細情報  (ﾀｰﾌｽｷｬﾝVer.1.5)"_s, 7035, 6510, {ui::Mincho, 10.5},
                                     Black, Grey, {}, true})
                        .canvas);

    const ui::Controls c = ui::build(this, controls());
    NameX = c.get<QLabel>("NameX");
    TouzaiX = c.get<QLabel>("TouzaiX");
    ChounameX = c.get<QLabel>("ChounameX");
    for (int w = 1; w <= 3; ++w) {
        OmonaX[w] = c.get<QLabel>(u"OmonaX"_s + QString::number(w));
        OmonaY[w] = c.get<QLabel>(u"OmonaY"_s + QString::number(w));
        OmonaZ[w] = c.get<QLabel>(u"OmonaZ"_s + QString::number(w));
    }
    for (std::size_t k = 0; k < courses.size(); ++k)
        courses[k] = details::StatsRow::find(c, CourseStems[k], "X");
    for (std::size_t k = 0; k < distances.size(); ++k)
        distances[k] = details::StatsRow::find(c, DistanceStems[k], "K");
    for (int k = 3; k <= 17; k += 2) {
        c.get<QLabel>("Label3", k)->setWordWrap(true);
        c.get<QLabel>("Label3", k)->setAlignment(Qt::AlignCenter);
    }
    Command1 = c.get<QPushButton>("Command1");
    Command2 = c.get<QPushButton>("Command2");
    Modoru = c.get<QPushButton>("Modoru");
    Command3 = c.get<QPushButton>("Command3");

    // A press shows the year other than the one its caption names, and names it.
    connect(Command2, &QPushButton::clicked, this, [this] {
        const int year = Command2->text() == courseCaption(0) ? 1 : 0;
        Command2->setText(courseCaption(year));
        showCourses(year);
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        const int year = Command1->text() == distanceCaption(0) ? 1 : 0;
        Command1->setText(distanceCaption(year));
        showDistances(year);
    });
    connect(Modoru, &QPushButton::clicked, this, &QWidget::close);
    connect(Command3, &QPushButton::clicked, this, &Form5::helpRequested);
    details::centreLabelsVertically(this);
    details::closeOnClick(this, false);
}

void Form5::fill(const RaceView& race, int runner, bool trainer)
{
    for (int w = 1; w <= 3; ++w)
        for (QLabel* l : {OmonaX[w], OmonaY[w], OmonaZ[w]})
            l->setText(u8(NoWin));

    const RunnerView& r = race.at(runner);
    const people::Layout& layout = trainer ? people::Trainer : people::Jockey;
    const RecordFile& f = m_files.at(trainer ? TrainerFileNo : JockeyFileNo);
    const std::optional<qint64> record = people::find(f, layout, trainer ? r.trainerCode : r.jockeyCode);
    // A code the file does not hold leaves the person shown before, and what the buttons switch
    // between, as they were: the board already shows dashes for this runner.
    if (!record)
        return;

    m_trainer = trainer;
    NameX->setText(people::fullName(f, layout, *record));
    TouzaiX->setText(affiliationText(f.text(layout.kind, *record)));
    ChounameX->setText(trainer ? QString() : stableText(f, m_files.at(TrainerFileNo), *record));
    for (int w = 1; w <= 3; ++w) {
        const qint64 b = people::winBase(*record, layout, w);
        if (f.text(people::WinYear, b) == u"  ")
            continue;
        OmonaX[w]->setText(era::yearText(f.text(people::WinYear, b)) + u"年" + dayNumberText(f.text(people::WinKai, b)) + u"回"
                           + racecourseNameOrEmpty(f.text(people::WinCourse, b)) + dayNumberText(f.text(people::WinNithi, b))
                           + u"日" + f.text(people::WinRaceNo, b) + u"Ｒ" + winGradeText(f.text(people::WinGrade, b)));
        OmonaY[w]->setText(f.text(people::WinRaceName, b));
        OmonaZ[w]->setText(f.text(people::WinHorse, b));
    }
    // A trainer has no figures by distance: those of the last jockey shown stay kept.
    std::array<Year, 2> years = m_years.value_or(std::array<Year, 2>{});
    years[0].courses = courseFigures(f, *record, layout.thisYearCourses);
    years[1].courses = courseFigures(f, *record, layout.lastYearCourses);
    if (!trainer) {
        years[0].distances = distanceFigures(f, *record, layout.thisYearDistances);
        years[1].distances = distanceFigures(f, *record, layout.lastYearDistances);
    }
    m_years = years;
    // Both tables show this year, whatever year the captions name.
    showCourses(0);
    showDistances(0);
}

void Form5::showCourses(int year)
{
    for (std::size_t k = 0; k < courses.size(); ++k)
        if (m_years)
            courses[k].show((*m_years)[std::size_t(year)].courses[k]);
        else
            courses[k].clear();
}

void Form5::showDistances(int year)
{
    for (std::size_t k = 0; k < distances.size(); ++k)
        if (!m_years)
            distances[k].clear();
        else if (m_trainer) // trainers have no figures by distance
            distances[k].showDashes();
        else
            distances[k].show((*m_years)[std::size_t(year)].distances[k]);
}

} // namespace ts
