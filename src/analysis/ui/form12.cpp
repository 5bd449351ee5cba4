#include "analysis/ui/form12.h"

#include "datastore/digits.h"
#include "datastore/racecard.h"
#include "platform/text.h"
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

const ui::Look Cell{{}, Black, Cream, ui::Center | ui::Opaque};

// Pair k sits in column (k - 1) mod 4 of line (k - 1) div 4.
constexpr int pairLeft(int k) { return 1260 * ((k - 1) % 4); }
constexpr int pairTop(int k) { return 420 * ((k - 1) / 4); }

std::vector<Spec> specs()
{
    std::vector<Spec> s = {
        ui::label(u"Basho"_s, 90, 90, 645, 315, {}, Cell),
        ui::label(u"RaceBan"_s, 780, 90, 645, 315, {}, Cell),
        ui::label(ui::member("Label3", 0), 1470, 90, 945, 315, u"レース"_s, Cell),
        ui::label(u"Nen1"_s, 2520, 90, 555, 315, {}, Cell),
        ui::label(u"Label5"_s, 3120, 90, 405, 315, u"年"_s, Cell),
        ui::label(u"Kai1"_s, 3570, 90, 375, 315, {}, Cell),
        ui::label(u"Label6"_s, 3990, 90, 345, 315, u"回"_s, Cell),
        ui::label(u"Niti1"_s, 4380, 90, 375, 315, {}, Cell),
        ui::label(u"Label9"_s, 4800, 90, 345, 315, u"日"_s, Cell),
        ui::label(ui::member("Label3", 1), 600, 420, 615, 315, u"単勝"_s, Cell),
        ui::label(u"Tan1"_s, 1560, 420, 645, 315, {}, Cell),
        ui::label(ui::member("Label3", 2), 2220, 420, 405, 315, u"番"_s, Cell),
        ui::label(u"Tan2"_s, 2820, 420, 645, 315, {}, Cell),
        ui::label(ui::member("Label3", 3), 3450, 420, 405, 315, u"番"_s, Cell),
        ui::label(ui::member("Label3", 4), 90, 750, 1245, 315, u"馬番連勝"_s, Cell),
    };
    for (int k = 1; k <= Form12::Pairs; ++k) {
        s.push_back(ui::label(ui::member("Baken1", k), 120 + pairLeft(k), 1050 + pairTop(k), 345, 315, {},
                              Cell.with(ui::Border | ui::Hidden)));
        s.push_back(ui::label(ui::member("Baken2", k), 780 + pairLeft(k), 1050 + pairTop(k), 345, 315, {},
                              Cell.with(ui::Border | ui::Hidden)));
    }
    return s;
}

void drawBackground(ui::Canvas& c)
{
    const QFont big = ui::font(ui::Mincho, 30, true);
    for (const QPoint at : {QPoint(300, 20), QPoint(2500, 820), QPoint(300, 1620), QPoint(2500, 2420)})
        c.text(at.x(), at.y(), u"TURFSCAN"_s, big, PaleGreen);
    c.setLineWidth(3);
    for (int k = 1; k <= Form12::Pairs; ++k)
        c.line(540 + pairLeft(k), 1200 + pairTop(k), 690 + pairLeft(k), 1200 + pairTop(k), Black);
    c.setLineWidth(1);
}

QString runnerText(int runner) { return runner == prediction::NoRunner ? QString() : QString::number(runner); }

} // namespace

Form12::Form12(const FileTable& files, const RaceView& race, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    drawBackground(*ui::setUp(this, {u"Form12"_s, u"推奨馬券 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s, 5100, 2445, {ui::Mincho, 13.5, true},
                                     PaleGreen, Cream, {}, true})
                        .canvas);

    const ui::Controls c = ui::build(this, specs());
    Basho = c.get<QLabel>("Basho");
    RaceBan = c.get<QLabel>("RaceBan");
    Nen1 = c.get<QLabel>("Nen1");
    Kai1 = c.get<QLabel>("Kai1");
    Niti1 = c.get<QLabel>("Niti1");
    Tan1 = c.get<QLabel>("Tan1");
    Tan2 = c.get<QLabel>("Tan2");
    for (int k = 1; k <= Pairs; ++k) {
        Baken1[k] = c.get<QLabel>("Baken1", k);
        Baken2[k] = c.get<QLabel>("Baken2", k);
    }
    fill(race);
}

void Form12::fill(const RaceView& race)
{
    const RecordFile& cardFile = m_files.at(CardFileNo);
    const qint64 b = card::raceBase(race.race);
    Basho->setText(race.basho);
    RaceBan->setText(QString::number(race.race));
    Nen1->setText(u'\'' + cardFile.text(card::Year, b));
    Kai1->setText(dayNumberText(cardFile.text(card::Kai, b)));
    Niti1->setText(dayNumberText(cardFile.text(card::Nithi, b)));

    const auto& order = race.prediction.recommended;
    Tan1->setText(runnerText(order[1]));
    Tan2->setText(runnerText(order[2]));

    const int field = card::runnersOf(cardFile, race.race);
    for (const tickets::Pair& pair : tickets::quinella(order, field)) {
        Baken1[pair.k]->setText(QString::number(pair.first));
        Baken2[pair.k]->setText(QString::number(pair.second));
        Baken1[pair.k]->show();
        Baken2[pair.k]->show();
    }
}

} // namespace ts
