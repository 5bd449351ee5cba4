// The window-building pieces every window shares: how a label lays out and draws its text, the
// borders of labels and frames, and the boxes of the persistent drawing.
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace ts;

namespace {

// ＭＳ 明朝 9.75 pt: 13 pixels a full-width character, 6.5 a half-width one.
QFont mincho() { return ui::font(ui::Mincho, 9.75, true); }

// Columns of `image` inside `area` holding a pixel darker than the light backgrounds of the tests.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 384) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

} // namespace

class TstLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void breakLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits exactly") << u8("斤量") << 26.0 << QStringList{u8("斤量")};
        QTest::newRow("Japanese between any two characters")
            << u8("１５００万以下") << 77.0 << QStringList{u8("１５００万"), u8("以下")};
        QTest::newRow("half-width katakana too")
            << u8("ﾌｧｲﾙの指定") << 40.0 << QStringList{u8("ﾌｧｲﾙの"), u8("指定")};
        QTest::newRow("one character a line, a sign among them")
            << u8("ダ|ト") << 19.0 << QStringList{u8("ダ"), u8("|"), u8("ト")};
        QTest::newRow("a word goes whole to the next line, its blank dropped")
            << u8("Ver.1.5 For Windows") << 90.0 << QStringList{u8("Ver.1.5 For"), u8("Windows")};
        QTest::newRow("a line that fills exactly before a blank drops the blank")
            << u8("Ver.1.5 For Windows") << QFontMetricsF(mincho()).horizontalAdvance(u8("Ver.1.5 For"))
            << QStringList{u8("Ver.1.5 For"), u8("Windows")};
        QTest::newRow("a word after Japanese text")
            << u8("距離1600m") << 40.0 << QStringList{u8("距離"), u8("1600m")};
        QTest::newRow("a word longer than a line breaks anywhere")
            << u8("1234567890") << 33.0 << QStringList{u8("12345"), u8("67890")};
        QTest::newRow("a character wider than the label stays on its line")
            << u8("馬名") << 5.0 << QStringList{u8("馬"), u8("名")};
        QTest::newRow("the yen sign is half-width, as the code page has it")
            << u8("¥    1230") << 58.5 << QStringList{u8("¥    1230")};
        QTest::newRow("line ends") << u8("一\r\n二") << 100.0 << QStringList{u8("一"), u8("二")};
        QTest::newRow("empty") << QString() << 100.0 << QStringList{QString()};
    }
    void breakLines()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QStringList, lines);
        QCOMPARE(ui::breakLines(text, QFontMetricsF(mincho()), width), lines);
    }

    // How a label built by the helper lays out a caption, whatever its alignment, also for a text
    // set after the window was built.
    void labelShowsTheStart_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("width"); // twips
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString padded = u8("夕月特別") + QString(26, QChar(0x3000));
        QTest::newRow("centred, padded with full-width blanks")
            << unsigned(ui::Center) << 2250 << 225 << padded << QStringList{u8("夕月特別")};
        QTest::newRow("centred, wider than the label") << unsigned(ui::Center) << 1155 << 225 << u8("１５００万以下")
                                                       << QStringList{u8("１５００万"), u8("以下")};
        QTest::newRow("right-aligned, wider than the label") << unsigned(ui::Right) << 1155 << 225 << u8("１５００万以下")
                                                             << QStringList{u8("１５００万"), u8("以下")};
        QTest::newRow("bordered: the border takes a pixel a side")
            << unsigned(ui::Center | ui::Border) << 405 << 225 << u8("斤量") << QStringList{u8("斤"), u8("量")};
        QTest::newRow("stacked down a narrow label")
            << unsigned(ui::Center | ui::Border) << 315 << 735 << u8("ダ|ト") << QStringList{u8("ダ"), u8("|"), u8("ト")};
    }
    void labelShowsTheStart()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QWidget window;
        window.setFixedSize(ui::size(3000, 1000));
        const ui::Controls c = ui::build(&window, {{ui::Kind::Label, u"L"_qs, 0, 0, width, height, {},
                                                    {ui::Mincho, 9.75, true}, Qt::black, Qt::white, flags | ui::Opaque}});
        auto* label = c.get<ui::Label>("L");
        QVERIFY(label);
        label->setText(text);
        QCOMPARE(label->captionLines(), lines);

        // Drawn as laid out: the first line whole, clear of both sides, and centred when asked; the
        // lines below the label's height are cut off.
        const QImage image = label->grab().toImage();
        const QRect inside = label->contentsRect();
        const auto [first, last] = inkColumns(image, inside);
        QVERIFY2(first > inside.left() && last < inside.right(), qPrintable(u"ink %1..%2"_qs.arg(first).arg(last)));
        if (text.endsWith(QChar(0x3000))) // centred without its padding
            QVERIFY2(std::abs((first - inside.left()) - (inside.right() - last)) <= 2,
                     qPrintable(u"ink %1..%2 in %3..%4"_qs.arg(first).arg(last).arg(inside.left()).arg(inside.right())));
    }

    // The original's fonts resolve to the monospaced IPA faces, full-width characters one em wide
    // and half-width ones half an em, at the pixel sizes the designs imply.
    void fontsHaveTheDesignedWidths_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("em"); // pixels
        QTest::newRow("Mincho 9.75 pt") << u8(ui::Mincho) << 9.75 << u"IPAMincho"_qs << 13;
        QTest::newRow("Mincho 9 pt") << u8(ui::Mincho) << 9.0 << u"IPAMincho"_qs << 12;
        QTest::newRow("Gothic 10.5 pt") << u8(ui::Gothic) << 10.5 << u"IPAGothic"_qs << 14;
        QTest::newRow("System: its one size") << u8(ui::SystemFont) << 13.5 << u"IPAGothic"_qs << 16;
    }
    void fontsHaveTheDesignedWidths()
    {
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QString, face);
        QFETCH(int, em);
        for (const bool bold : {false, true}) {
            const QFont f = ui::font(family.toUtf8().constData(), points, bold);
            QCOMPARE(QFontInfo(f).family(), face);
            const QFontMetricsF fm(f);
            for (const QChar full : u8("光㎏５斤"))
                QCOMPARE(fm.horizontalAdvance(full), qreal(em));
            for (const QChar half : u8("0ﾌ "))
                QCOMPARE(fm.horizontalAdvance(half), em / 2.0);
        }
    }

    // A line taller than its label shows from the label's top, centred or not: the frame numbers at
    // System 13.5 pt in a row 225 twips high lose only the bottom of their glyphs, as in a label
    // tall enough for the whole line.
    void tallLineShowsFromTheTop()
    {
        QWidget window;
        window.setFixedSize(ui::size(3000, 1000));
        const ui::Look look{{ui::SystemFont, 13.5}, Qt::black, Qt::white, ui::Opaque | ui::Center};
        const ui::Controls c = ui::build(&window, {ui::label(u"Row"_qs, 0, 0, 255, 225, u"8"_qs, look),
                                                   ui::label(u"Tall"_qs, 300, 0, 255, 600, u"8"_qs, look)});
        auto* row = c.get<ui::Label>("Row");
        row->setAlignment(row->alignment() | Qt::AlignVCenter); // as the detail windows set them
        QVERIFY(QFontMetricsF(row->font()).height() > row->contentsRect().height());
        const QImage shown = row->grab().toImage();
        const QImage whole = c.get<ui::Label>("Tall")->grab().toImage().copy(row->rect());
        QCOMPARE(shown, whole);
    }

    // A single border is black, whatever the text colour, on labels and frames alike, one pixel
    // wide on every side: at twice the pixel ratio two device pixels on every side.
    void bordersAreBlack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("label, purple text") << int(ui::Kind::Label) << QColor(255, 0, 255) << QColor(255, 255, 224);
        QTest::newRow("label, white text on black") << int(ui::Kind::Label) << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("frame, blue text") << int(ui::Kind::Frame) << QColor(Qt::blue) << QColor(192, 192, 192);
    }
    void bordersAreBlack()
    {
        QFETCH(int, kind);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QWidget window;
        window.setFixedSize(ui::size(1500, 1500));
        const ui::Controls c = ui::build(&window, {{ui::Kind(kind), u"B"_qs, 150, 150, 600, 300, u"88"_qs, {}, text,
                                                    background, ui::Border | ui::Opaque}});
        QWidget* w = c.widget(u"B"_qs);
        const QImage image = w->grab().toImage();
        const int ratio = int(image.devicePixelRatio()), width = image.width(), height = image.height();
        QCOMPARE(image.size(), w->size() * ratio);
        for (int k = 0; k < ratio; ++k) {
            const QPoint edges[] = {{k, height / 2}, {width - 1 - k, height / 2}, {width / 2, k}, {width / 2, height - 1 - k},
                                    {k, k}, {width - 1 - k, height - 1 - k}};
            for (const QPoint& p : edges)
                QVERIFY2(image.pixelColor(p) == QColor(Qt::black), qPrintable(u"at %1, %2"_qs.arg(p.x()).arg(p.y())));
        }
        QCOMPARE(image.pixelColor(ratio, ratio).rgb(), background.rgb());
        QCOMPARE(image.pixelColor(width - 1 - ratio, height - 1 - ratio).rgb(), background.rgb());
    }

    // A box covers the pixels from its first corner to its second, the outline on the corners,
    // as lines drawn between them lie, at every line width.
    void boxesRunCornerToCorner_data()
    {
        QTest::addColumn<int>("lineWidth");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void boxesRunCornerToCorner()
    {
        QFETCH(int, lineWidth);
        QWidget boxed, lined;
        for (QWidget* w : {&boxed, &lined})
            w->setFixedSize(ui::size(600, 600));
        ui::Canvas box(&boxed, Qt::white), lines(&lined, Qt::white);
        for (ui::Canvas* c : {&box, &lines}) {
            c->setLineWidth(lineWidth);
            c->setFillColor(Qt::yellow);
        }
        const int x1 = 150, y1 = 150, x2 = 450, y2 = 375;
        box.box(x2, y2, x1, y1); // corners in either order
        lines.line(x1, y1, x2, y1, Qt::black);
        lines.line(x2, y1, x2, y2, Qt::black);
        lines.line(x2, y2, x1, y2, Qt::black);
        lines.line(x1, y2, x1, y1, Qt::black);

        const QImage b = box.pixmap().toImage(), l = lines.pixmap().toImage();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const bool inside = x > ui::px(x1) && x < ui::px(x2) && y > ui::px(y1) && y < ui::px(y2);
                if (l.pixelColor(x, y) == QColor(Qt::black) || !inside)
                    QVERIFY2(b.pixelColor(x, y) == l.pixelColor(x, y), qPrintable(u"at %1, %2"_qs.arg(x).arg(y)));
            }
        if (lineWidth == 1) {
            QCOMPARE(b.pixelColor(ui::px(x2), ui::px(y2)), QColor(Qt::black));
            QCOMPARE(b.pixelColor(ui::px(x2) - 1, ui::px(y2) - 1), QColor(Qt::yellow));
        }
    }

    // At twice the pixel ratio the drawing is painted anew, not scaled up: lines and boxes of every
    // width, upright, cover the very pixels the 1x drawing scaled up covers, while text (and a
    // circle's rim, a slanting line) gets the detail of the finer pixels, in the same place.
    void sharpAtTwiceTheRatio_data() { boxesRunCornerToCorner_data(); }
    void sharpAtTwiceTheRatio()
    {
        QFETCH(int, lineWidth);
        const auto twice = [](const QImage& i) { return i.scaled(i.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation); };
        const auto sameImage = [](const QImage& a, const QImage& b) {
            return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
        };
        QWidget ruled, lettered;
        for (QWidget* w : {&ruled, &lettered})
            w->setFixedSize(ui::size(900, 600));
        ui::Canvas rules(&ruled, Qt::white), letters(&lettered, Qt::white);
        rules.setLineWidth(lineWidth);
        rules.setFillColor(Qt::yellow);
        rules.box(150, 150, 450, 375);
        rules.line(600, 90, 600, 510, Qt::blue);
        rules.line(90, 480, 810, 480, Qt::red);
        const QImage one = rules.pixmap(1).toImage(), two = rules.pixmap(2).toImage();
        QCOMPARE(two.size(), one.size() * 2);
        QVERIFY(sameImage(two, twice(one)));
        QCOMPARE(rules.pixmap(1).toImage(), one); // painting at 2 leaves the 1x drawing as it was

        letters.setLineWidth(lineWidth);
        letters.text(60, 60, u"TURF 競馬"_qs, ui::font(ui::Mincho, 12, true), Qt::black);
        letters.setFillColor(Qt::yellow);
        letters.circle(600, 400, 120);
        letters.line(480, 90, 840, 300, Qt::black);
        const QImage textOne = letters.pixmap(1).toImage(), textTwo = letters.pixmap(2).toImage();
        QVERIFY(!sameImage(textTwo, twice(textOne)));
        const QRect area(QPoint(0, 0), ui::size(450, 300) * 2);
        const auto [first, last] = inkColumns(textTwo, area);
        const auto [firstScaled, lastScaled] = inkColumns(twice(textOne), area);
        QVERIFY2(std::abs(first - firstScaled) <= 2 && std::abs(last - lastScaled) <= 4,
                 qPrintable(u"ink %1..%2, scaled up %3..%4"_qs.arg(first).arg(last).arg(firstScaled).arg(lastScaled)));
    }

    // A window's design: its client area keeps the designed size, and the window as a whole (a
    // main window with its menu bar) stands where its placement puts it.
    void windowPlacedWhole_data()
    {
        QTest::addColumn<bool>("main");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("window, centred") << false << 2.0 << 2.0;
        QTest::newRow("main window with a menu bar, centred") << true << 2.0 << 2.0;
        QTest::newRow("window, upper left") << false << 1.375 << 4.0;
    }
    void windowPlacedWhole()
    {
        QFETCH(bool, main);
        QFETCH(double, x);
        QFETCH(double, y);
        std::unique_ptr<QWidget> w;
        if (main) {
            auto* m = new QMainWindow;
            m->menuBar()->addMenu(u"File"_qs);
            w.reset(m);
        } else {
            w = std::make_unique<QWidget>();
        }
        w->setAttribute(Qt::WA_DontShowOnScreen);
        const ui::WindowParts parts =
            ui::setUp(w.get(), {u"Form99"_qs, u"caption"_qs, 3000, 1500, {}, {}, {}, {}, false, {x, y}});
        QCOMPARE(parts.client->size(), ui::size(3000, 1500));
        QCOMPARE(parts.client == w.get(), !main);
        if (main)
            QVERIFY(w->height() > parts.client->height());
        const QRect avail = w->screen()->availableGeometry();
        QCOMPARE(w->pos(), QPoint(avail.left() + int((avail.width() - w->width()) / x),
                                  avail.top() + int((avail.height() - w->height()) / y)));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w->windowTitle(), u"caption"_qs);
    }

    // A control asked for by a name its window's table does not hold, or as another class, stops
    // the program with a message naming the window and the control. Run in a child process, this
    // test binary again with the case's name in the environment.
    void missingControlStops_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("message");
        QTest::newRow("misspelt") << u"misspelt"_qs << u"Form99: no control Lable1 of class QLabel"_qs;
        QTest::newRow("other class") << u"class"_qs << u"Form99: no control Label1 of class QPushButton"_qs;
        QTest::newRow("misspelt parent") << u"parent"_qs << u"Form99: no control Fram1 of class QWidget"_qs;
    }
    void missingControlStops()
    {
        QFETCH(QString, ask);
        QFETCH(QString, message);
        if (const QString inChild = qEnvironmentVariable("TS_ASK_CONTROL"); !inChild.isEmpty()) {
            QWidget window;
            window.setObjectName(u"Form99"_qs);
            std::vector<ui::Spec> specs = {{ui::Kind::Frame, u"Frame1"_qs, 0, 0, 600, 600},
                                           {ui::Kind::Label, u"Label1"_qs, 0, 0, 300, 300, {}, {}, {}, {}, 0, u"Frame1"_qs}};
            if (inChild == u"parent")
                specs.push_back({ui::Kind::Label, u"Label2"_qs, 0, 0, 300, 300, {}, {}, {}, {}, 0, u"Fram1"_qs});
            const ui::Controls c = ui::build(&window, specs);
            if (inChild == u"misspelt")
                c.get<QLabel>("Lable1");
            else if (inChild == u"class")
                c.get<QPushButton>("Label1");
            return; // not reached
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TS_ASK_CONTROL"_qs, ask);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"missingControlStops:"_qs + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(child.readAllStandardError() + child.readAllStandardOutput());
        QVERIFY2(err.contains(message), qPrintable(err));
    }
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
