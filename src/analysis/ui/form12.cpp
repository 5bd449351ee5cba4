#include "analysis/ui/form12.h"

#include "analysis/ui/details.h"
#include "datastore/racecard.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

using ui::Spec;

Spec label(const QString& name, int left, int top, int width, const char* text = "", unsigned flags = 0)
{
    return {ui::Kind::Label, name, left, top, width, 315, u8(text), {}, Qt::black, Cream,
            ui::Center | ui::Opaque | flags};
}
Spec label(const char* name, int left, int top, int width, const char* text = "")
{
    return label(u8(name), left, top, width, text);
}

// Pair k sits in column (k - 1) mod 4 of line (k - 1) div 4.
constexpr int pairLeft(int k) { return 1260 * ((k - 1) % 4); }
constexpr int pairTop(int k) { return 420 * ((k - 1) / 4); }

std::vector<Spec> specs()
{
    std::vector<Spec> s = {
        label("Basho", 90, 90, 645),
        label("RaceBan", 780, 90, 645),
        label(ui::member("Label3", 0), 1470, 90, 945, "レース"),
        label("Nen1", 2520, 90, 555),
        label("Label5", 3120, 90, 405, "年"),
        label("Kai1", 3570, 90, 375),
        label("Label6", 3990, 90, 345, "回"),
        label("Niti1", 4380, 90, 375),
        label("Label9", 4800, 90, 345, "日"),
        label(ui::member("Label3", 1), 600, 420, 615, "単勝"),
        label("Tan1", 1560, 420, 645),
        label(ui::member("Label3", 2), 2220, 420, 405, "番"),
        label("Tan2", 2820, 420, 645),
        label(ui::member("Label3", 3), 3450, 420, 405, "番"),
        label(ui::member("Label3", 4), 90, 750, 1245, "馬番連勝"),
    };
    for (int k = 1; k <= Form12::Pairs; ++k) {
        s.push_back(label(ui::member("Baken1", k), 120 + pairLeft(k), 1050 + pairTop(k), 345, "", ui::Border | ui::Hidden));
        s.push_back(label(ui::member("Baken2", k), 780 + pairLeft(k), 1050 + pairTop(k), 345, "", ui::Border | ui::Hidden));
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
        c.line(540 + pairLeft(k), 1200 + pairTop(k), 690 + pairLeft(k), 1200 + pairTop(k), Qt::black);
    c.setLineWidth(1);
}

QString runnerText(int runner) { return runner == prediction::NoRunner ? QString() : QString::number(runner); }

} // namespace

Form12::Form12(const RaceView& race, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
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
    const RecordFile& cardFile = openFiles().at(CardFileNo);
    const qint64 b = card::raceBase(race.race);
    Basho->setText(race.basho);
    RaceBan->setText(QString::number(race.race));
    Nen1->setText(u'\'' + cardFile.text(card::Year, b));
    Kai1->setText(cardFile.text(card::Kai, b));
    Niti1->setText(cardFile.text(card::Nithi, b));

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

namespace details {

void showTickets(const RaceView& race)
{
    static QPointer<Form12> window;
    present(single(window, race));
}

} // namespace details

} // namespace ts
