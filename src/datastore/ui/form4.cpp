#include "datastore/ui/form4.h"

#include "datastore/openday.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/busy.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <QEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts::selection {

namespace {
using namespace ui::colors;
using namespace ts::ui;

constexpr int Meetings = 10;

QString meetingButton(int k) { return u"Kai" + QString::number(k); }

// "１回" ... "９回" in full-width digits, then "10回".
QString meetingCaption(int k)
{
    return (k < 10 ? QString(QChar(0xFF10 + k)) : QString::number(k)) + u"回"_s;
}

std::vector<Spec> controlTable()
{
    const FontSpec big{Mincho, 12.75, true};
    const FontSpec small{Mincho, 10.5, true};
    std::vector<Spec> specs = {
        {Kind::List, u"File1"_s, 240, 240, 1695, 2190, {}, {Mincho, 10.5}},
        {Kind::Button, u"Sentaku"_s, 240, 2760, 1095, 465, u"選択"_s, big, {}, {}, Disabled},
        {Kind::Button, u"Modoru"_s, 1320, 2760, 615, 465, u"戻る"_s, big},
        {Kind::Group, u"Frame2"_s, 2280, 240, 975, 3015, u"Frame2"_s},
    };
    // Odd meetings in the left column, even ones in the right; Kai2 and Kai3 sit slightly apart.
    for (int k = 1; k <= Meetings; ++k) {
        const bool right = k % 2 == 0;
        const int left = k == 2 ? 510 : right ? 480 : 0;
        const int top = k == 3 ? 630 : (k - 1) / 2 * 600;
        const int width = k == 2 ? 465 : 495;
        const int height = k == 3 ? 585 : 615;
        specs.push_back({Kind::Button, meetingButton(k), left, top, width, height, meetingCaption(k), small, {}, {},
                         Disabled, u"Frame2"_s});
    }
    specs.push_back({Kind::Group, u"Frame1"_s, 3600, 240, 1215, 3015, u"Frame1"_s});
    // Code order runs left, right, left, ...: 札幌 函館 / 福島 新潟 / ...
    for (std::size_t i = 0; i < racecourses().size(); ++i) {
        const Racecourse& r = racecourses()[i];
        specs.push_back({Kind::Button, u8(r.button), i % 2 ? 600 : 0, int(i / 2) * 600, 615, 615,
                         u8(r.name), small, {}, {}, 0, u"Frame1"_s});
    }
    return specs;
}

// A white outline: left and top edges drawn 30 twips inside, bottom and right on the edge.
void outline(Canvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.line(x1 + 30, y1, x1 + 30, y2 - 30, White);
    canvas.line(x1 + 30, y1 + 30, x2 - 30, y1 + 30, White);
    canvas.line(x1, y2, x2, y2, White);
    canvas.line(x2, y2, x2, y1, White);
}
} // namespace

Form4::Form4(FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_table(files)
{
    Canvas* canvas = setUp(this, {u"Form4"_s, u"ﾌｧｲﾙ選択 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s, 5025, 3450, {}, {}, {}, {}, true, {}, DarkGreen}).canvas;
    outline(*canvas, 120, 120, 2070, 2550);
    outline(*canvas, 120, 2640, 2070, 3390);
    outline(*canvas, 2160, 120, 3390, 3390);
    outline(*canvas, 3480, 120, 4950, 3390);

    const Controls c = build(this, controlTable());
    File1 = c.get<QListWidget>("File1");
    Sentaku = c.get<QPushButton>("Sentaku");
    Modoru = c.get<QPushButton>("Modoru");
    Frame1 = c.get<QGroupBox>("Frame1");
    Frame2 = c.get<QGroupBox>("Frame2");
    m_files = FileList(File1, u"*.dat"_s, openday::dayOrder); // the days of 2000 on after those of the 1990s

    for (int k = 1; k <= Meetings; ++k) {
        Kai[std::size_t(k)] = c.get<QPushButton>(meetingButton(k));
        Kai[std::size_t(k)]->installEventFilter(this);
        connect(Kai[std::size_t(k)], &QPushButton::clicked, this, [this, k] { meetingChosen(k); });
    }
    for (std::size_t i = 0; i < courses.size(); ++i) {
        courses[i] = c.get<QPushButton>(racecourses()[i].button);
        courses[i]->installEventFilter(this);
        connect(courses[i], &QPushButton::clicked, this, [this, i] { racecourseChosen(int(i)); });
    }
    File1->installEventFilter(this);
    connect(File1, &QListWidget::itemClicked, this, [this] { Sentaku->setEnabled(true); });
    connect(File1, &QListWidget::itemDoubleClicked, this, &Form4::openChosenDay);
    connect(Sentaku, &QPushButton::clicked, this, &Form4::openChosenDay);
    connect(Modoru, &QPushButton::clicked, this, &Form4::back);
}

void Form4::offerRacecourses()
{
    for (std::size_t i = 0; i < courses.size(); ++i) {
        const QString folder = root::racecourse(u8(racecourses()[i].name));
        const bool exists = fs::folderExists(folder);
        courses[i]->setEnabled(exists);
        // The list ends on the last racecourse folder, which holds meeting folders only.
        if (exists)
            m_files.setFolder(folder);
    }
}

bool Form4::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        Sentaku->setEnabled(watched == File1);
    return QWidget::eventFilter(watched, event);
}

void Form4::racecourseChosen(int index)
{
    m_course = u8(racecourses()[std::size_t(index)].name);
    for (int k = 1; k <= Meetings; ++k)
        Kai[std::size_t(k)]->setEnabled(fs::folderExists(root::meeting(m_course, QString::number(k))));
    m_files.setFolder(root::racecourse(m_course));
}

void Form4::meetingChosen(int k)
{
    m_files.setFolder(root::meeting(m_course, QString::number(k)));
}

void Form4::openChosenDay()
{
    // A step 1 that failed while this window stayed open has closed the reference files.
    const openday::ReferenceResult ref = openday::ensureReferenceFiles(m_table);
    if (ref != openday::ReferenceResult::Opened) {
        warn(this, openday::message(ref));
        return;
    }
    BusyCursor busy;
    // The day is taken from the folder the list shows, so card and horse file come from one place.
    switch (openday::openDay(m_table, m_files.folder(), m_files.selectedName())) {
    case openday::DayResult::NoCardFile:
        Sentaku->setEnabled(false);
        return;
    case openday::DayResult::NoHorseFile:
        return;
    case openday::DayResult::Opened:
        break;
    }
    Q_EMIT dayOpened();
    close();
}

void Form4::back()
{
    m_table.closeAll();
    close();
}

} // namespace ts::selection
