// The application shell: start-up, the main window, the version window, the directory settings
// window, the help viewer and the program's command line.
#include "analysis/ui/backtestwindow.h"
#include "analysis/ui/ledgerwindow.h"
#include "analysis/ui/ownmarkswindow.h"
#include "analysis/ui/standardtimeswindow.h"
#include "csv/ui/csvimportwindow.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/ui/geometry.h"
#include "platform/ui/help.h"
#include "platform/ui/language.h"
#include "platform/ui/layout.h"
#include "platform/ui/messages.h"
#include "shell/ui/form1.h"
#include "shell/ui/form13.h"
#include "shell/ui/form16.h"
#include "shell/ui/form17.h"
#include "shell/ui/runningcopy.h"
#include "shell/ui/windowflow.h"
#include "support/ui/windows.h"
#include "model/writers.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTranslator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <QTextBrowser>
#include <QTimer>

#include <memory>
#include <csignal>
#include <optional>

using namespace ts;
using ts::shell::Form1;
using ts::shell::Form13;
using ts::shell::Form16;

namespace {

using fixture::closeWindowsExcept;
using fixture::topLevel;
using fixture::windowsExcept;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray iniLine(const QString& text, int padding)
{
    return cp932::encode(text) + QByteArray(padding, ' ') + "\r\n";
}

// A settings file's bytes and modification time, to tell "left untouched" from "rewritten alike".
struct FileState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const QString& path) { return {readAll(path), QFileInfo(path).lastModified()}; }

QString padded(const QString& s) { return s.leftJustified(40, u' '); }

// Calls `shown` when a window of that name is first shown, as it happens.
class ShowWatch : public QObject {
public:
    ShowWatch(QString name, std::function<void()> shown) : m_name(std::move(name)), m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_shown && watched->objectName() == m_name) {
            m_shown();
            m_shown = nullptr;
        }
        return false;
    }

private:
    QString m_name;
    std::function<void()> m_shown;
};

} // namespace

class TstShell : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::optional<fixture::MessageLog> m_log;

    QString kishuIni() const { return m_root->filePath(QStringLiteral("Kishu.ini")); }
    QString chouIni() const { return m_root->filePath(QStringLiteral("Chou.ini")); }

    // Writes a settings file dated an hour back, so that a rewrite shows in its time.
    void writeIni(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(model::writeBytes(path, bytes));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    Form1* mainWindow()
    {
        fixture::flow().showMainWindow();
        auto* f = qobject_cast<Form1*>(topLevel(QStringLiteral("Form1")));
        if (!f || !QTest::qWaitForWindowExposed(f))
            return nullptr;
        f->activateWindow();
        return QTest::qWaitForWindowActive(f) ? f : nullptr;
    }

    QStringList messageTexts() const
    {
        QStringList out;
        for (const ui::Message& m : m_log->seen)
            out << m.text;
        return out;
    }

private Q_SLOTS:
    void initTestCase() { m_log.emplace(); }

    // A fresh data root for every test: lzh/, both settings files and the help file.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("lzh")));
        QVERIFY(root::set(m_root->path()));
        writeIni(kishuIni(), model::settingsIni(QStringLiteral("kishu.dat"), 56));
        writeIni(chouIni(), model::settingsIni(QStringLiteral("chou.dat"), 50));
        const QString help = QString::fromUtf8(TS_SOURCE_DIR "/data/") + QString::fromUtf8(HelpFileName);
        QVERIFY(QFile::copy(help, m_root->filePath(QString::fromUtf8(HelpFileName))));
        m_log->seen.clear();
        fixture::startFlow();
    }

    void cleanup() { fixture::endFlow(); }

    void startUp()
    {
        // The moment the main window is shown, and whether the splash window was still there then.
        QPointer<QWidget> splash;
        qint64 shownAfter = -1;
        bool splashUntilThen = false;
        QElapsedTimer clock;
        ShowWatch watch(QStringLiteral("Form1"), [&] {
            shownAfter = clock.elapsed();
            splashUntilThen = splash && splash->isVisible();
        });
        clock.start();
        fixture::flow().start();
        QVERIFY(fs::folderExists(root::kaisai()));
        QVERIFY(fs::folderExists(root::seiseki()));

        splash = topLevel(QStringLiteral("Form17"));
        QVERIFY(splash);
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->size(), QSize(417, 94));
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("Label1(0)"))->text(), QString::fromUtf8("ターフスキャン　Ver.1.5"));
        QVERIFY(!splash->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());

        QTRY_VERIFY_WITH_TIMEOUT(shownAfter >= 0, 5000);
        QVERIFY2(shownAfter >= shell::Form17::DelayMs, qPrintable(QString::number(shownAfter)));
        QVERIFY(splashUntilThen);
        QTRY_VERIFY(!splash);
        QVERIFY(topLevel(QStringLiteral("Form1")));
        QVERIFY(messageTexts().isEmpty());
    }

    void startUpKeepsExistingFolders()
    {
        const QString filed = root::racecourse(QString::fromUtf8("東京"));
        QVERIFY(QDir().mkpath(filed));
        fixture::flow().start();
        QVERIFY(fs::folderExists(filed));
        QVERIFY(fs::folderExists(root::seiseki()));
    }

    void mainWindowCard()
    {
        Form1* f = mainWindow();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QString::fromUtf8("ﾀｰﾌｽｷｬﾝ Ver.1.5"));
        QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f->minimumSize(), f->maximumSize());
        // The menu bar comes on top of the designed client area, which keeps its whole size.
        QCOMPARE(f->client()->size(), QSize(504, 337));
        QCOMPARE(f->size().height(), 337 + f->menuBar()->height());
        QCOMPARE(f->client()->font().family(), QString::fromUtf8("ＭＳ 明朝"));
        QVERIFY(f->client()->font().bold());

        // The visible column reads top to bottom as designed; Kaitou2 covers Kankyou.
        const QStringList column = {QString::fromUtf8("予想"), QString::fromUtf8("競争解凍"), QString::fromUtf8("成績解凍"),
                                    QString::fromUtf8("環境設定"), QString::fromUtf8("終了")};
        const int panelMiddles[] = {675, 1665, 2655, 3580, 4450};
        for (int i = 0; i < 5; ++i) {
            auto* b = qobject_cast<QPushButton*>(f->client()->childAt(ui::pt(6500, panelMiddles[i])));
            QVERIFY2(b, qPrintable(column[i]));
            QCOMPARE(b->text(), column[i]);
        }
        QCOMPARE(f->client()->childAt(f->Kankyou->geometry().center()), f->Kaitou2);

        // The title card as a user sees it, buttons and all.
        const QImage shot = f->client()->grab().toImage();
        auto at = [&](int x, int y) { return shot.pixelColor(ui::pt(x, y)); };
        QCOMPARE(at(60, 60), QColor(192, 192, 192));     // window background
        QCOMPARE(at(5400, 4700), QColor(255, 255, 224)); // the card
        QCOMPARE(at(5580, 4830), QColor(255, 255, 0));   // its shadow
        QCOMPARE(at(7300, 300), QColor(255, 255, 224));  // the panel behind 予想
        QCOMPARE(at(150, 2500), QColor(Qt::white));      // etched frame
        QCOMPARE(at(120, 2500), QColor(Qt::black));
        // Something dark blue is written on the card (the shadowed title).
        bool blue = false;
        for (int y = ui::px(500); y < ui::px(3800) && !blue; ++y)
            for (int x = ui::px(240); x < ui::px(5520) && !blue; ++x)
                blue = shot.pixelColor(x, y) == QColor(0, 0, 192);
        QVERIFY(blue);
    }

    void mainWindowShownAgain()
    {
        QPointer<Form1> first = mainWindow();
        QVERIFY(first);
        first->close();
        QTRY_VERIFY(!first);
        Form1* again = mainWindow();
        QVERIFY(again);
        QCOMPARE(again->client()->grab().toImage().pixelColor(ui::pt(5400, 4700)), QColor(255, 255, 224));
        QCOMPARE(again->focusWidget(), again->Hiraku);
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("menuTitle");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        auto row = [](const char* menu, const char* title, const char* item, const char* caption, QKeySequence key) {
            QTest::newRow(item) << QString::fromUtf8(menu) << QString::fromUtf8(title) << QString::fromUtf8(item)
                                << QString::fromUtf8(caption) << key;
        };
        row("Yosou", "予想(&Y)", "Yosou2", "予想(F1)", Qt::Key_F1);
        row("KAIT", "解凍(&K)", "Kyousou", "競争解凍(F2)", Qt::Key_F2);
        row("KAIT", "解凍(&K)", "Seiseki", "成績解凍(F3)", Qt::Key_F3);
        row("DIRE", "ﾃﾞｨﾚｸﾄﾘｰ (&D)", "KIFA", "騎手､調教師ﾌｧｲﾙ(F4)", Qt::Key_F4);
        row("hlp", "ﾍﾙﾌﾟ(&H)", "mokuji", "目次(&H)", Qt::CTRL | Qt::Key_H);
        row("hlp", "ﾍﾙﾌﾟ(&H)", "Varjion", "ﾊﾞｰｼﾞｮﾝ情報(&A)", Qt::CTRL | Qt::Key_A);
    }
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, menuTitle);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        Form1* f = mainWindow();
        QVERIFY(f);
        auto* m = f->menuBar()->findChild<QMenu*>(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), menuTitle);
        auto* a = m->findChild<QAction*>(item);
        QVERIFY(a);
        QVERIFY(m->actions().contains(a));
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), key);
    }

    void helpMenuSeparator()
    {
        Form1* f = mainWindow();
        QVERIFY(f);
        const QList<QAction*> items = f->hlp->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnu"));
        QVERIFY(items.at(1)->isSeparator());
    }

    void tabOrder()
    {
        Form1* f = mainWindow();
        QVERIFY(f);
        QCOMPARE(QApplication::focusWidget(), f->Hiraku);
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, QString::fromUtf8("Shuuryou Kankyou Kaitou2 Kaitou Command1 Hiraku").split(u' '));

        // The covered Kankyou still works from the keyboard: the settings window, not modal.
        f->Kankyou->setFocus();
        QTest::keyClick(f->Kankyou, Qt::Key_Space);
        QTRY_VERIFY(topLevel(QStringLiteral("Form13")));
        QCOMPARE(topLevel(QStringLiteral("Form13"))->windowModality(), Qt::NonModal);
    }

    // Buttons, menu items and shortcut keys of one command leave the same windows and messages.
    void commandsAgree_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("expected"); // a window it shows ("*" when modal) or a message
        // The test root names a jockey file that is not there.
        QTest::newRow("open a race day") << "Hiraku" << "Yosou2" << QKeySequence(Qt::Key_F1)
                                         << QString::fromUtf8("騎手ﾌｧｲﾙが見つかりません");
        QTest::newRow("race-data unpacking") << "Kaitou" << "Kyousou" << QKeySequence(Qt::Key_F2) << "Form6*";
        QTest::newRow("results unpacking") << "Kaitou2" << "Seiseki" << QKeySequence(Qt::Key_F3) << "Form9*";
        QTest::newRow("settings, not modal") << "Kankyou" << "KIFA" << QKeySequence(Qt::Key_F4) << "Form13";
        QTest::newRow("settings, modal") << "Command1" << QString() << QKeySequence() << "Form13*";
        QTest::newRow("help") << QString() << "mokuji" << QKeySequence(Qt::CTRL | Qt::Key_H) << "HelpViewer";
        QTest::newRow("version") << QString() << "Varjion" << QKeySequence(Qt::CTRL | Qt::Key_A) << "Form16*";
    }
    void commandsAgree()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        QFETCH(QString, expected);
        Form1* f = mainWindow();
        QVERIFY(f);

        QList<std::function<void()>> ways;
        if (!button.isEmpty())
            ways << [&] { f->client()->findChild<QPushButton*>(button)->click(); };
        if (!action.isEmpty())
            ways << [&] { f->findChild<QAction*>(action)->trigger(); };
        if (!key.isEmpty())
            ways << [&] { QTest::keySequence(f, key); };

        QList<QStringList> outcomes;
        for (const auto& way : ways) {
            closeWindowsExcept(QStringLiteral("Form1"));
            fixture::flow().files().closeAll();
            m_log->seen.clear();
            f->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f));
            // Taken as soon as something is there, from a timer, so that a window run in its own
            // modal loop is seen and closed too.
            QStringList outcome;
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                outcome = windowsExcept(QStringLiteral("Form1")) + messageTexts();
                if (!outcome.isEmpty()) {
                    poll.stop();
                    closeWindowsExcept(QStringLiteral("Form1"));
                }
            });
            poll.start(10);
            way();
            QTRY_VERIFY(!poll.isActive());
            QVERIFY(topLevel(QStringLiteral("Form1")));
            outcomes << outcome;
        }
        for (const QStringList& o : outcomes)
            QCOMPARE(o, outcomes.first());
        QVERIFY2(outcomes.first().contains(expected), qPrintable(outcomes.first().join(u", ")));
    }

    // An open settings window is raised, never doubled.
    void settingsWindowOnce()
    {
        Form1* f = mainWindow();
        QVERIFY(f);
        f->KIFA->trigger();
        f->Command1->click();
        QCoreApplication::processEvents();
        QCOMPARE(windowsExcept(QStringLiteral("Form1")), QStringList{QStringLiteral("Form13")});
    }

    void endProgram()
    {
        Form1* f = mainWindow();
        QVERIFY(f);
        const FileState before = stateOf(kishuIni());
        f->KIFA->trigger();
        auto* settings = qobject_cast<Form13*>(topLevel(QStringLiteral("Form13")));
        QVERIFY(settings);
        settings->Text1->setText(QStringLiteral("typed but never saved"));
        QVERIFY(fixture::flow().files().open(StandardTimeFileNo, kishuIni()));

        f->Shuuryou->click();
        QTRY_COMPARE(windowsExcept({}), QStringList());
        for (int n = 1; n <= FileTable::MaxNo; ++n)
            QVERIFY(!fixture::flow().files().isOpen(n));
        QVERIFY(m_log->seen.empty());
        QCOMPARE(stateOf(kishuIni()), before);
    }

    void versionThanks_data()
    {
        QTest::addColumn<int>("label");
        QTest::newRow("Label1(0)") << 0;
        QTest::newRow("Label1(1)") << 1;
    }
    void versionThanks()
    {
        QFETCH(int, label);
        for (int opening = 0; opening < 2; ++opening) {
            fixture::flow().showVersion(nullptr);
            auto* v = qobject_cast<Form16*>(topLevel(QStringLiteral("Form16")));
            QVERIFY(v);
            QCOMPARE(v->windowTitle(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
            QCOMPARE(v->windowModality(), Qt::ApplicationModal);
            QVERIFY(QTest::qWaitForWindowExposed(v));
            QVERIFY(v->Thanks->isHidden());
            QTest::mouseClick(v->Label1[label], Qt::LeftButton);
            QVERIFY(v->Thanks->isVisible());
            QTest::mouseClick(v->Label1[label], Qt::LeftButton);
            QVERIFY(v->Thanks->isVisible());
            v->close();
            QTRY_VERIFY(!topLevel(QStringLiteral("Form16")));
        }
    }

    void settingsUnchanged()
    {
        const FileState kishu = stateOf(kishuIni()), chou = stateOf(chouIni());
        QPointer<Form13> w = new Form13(fixture::flow().files());
        QCOMPARE(w->Text1->text(), padded(QStringLiteral("kishu.dat")));
        QCOMPARE(w->Text2->text(), padded(QStringLiteral("chou.dat")));
        QVERIFY(!fixture::flow().files().isOpen(KishuIniNo) && !fixture::flow().files().isOpen(ChouIniNo));
        w->show();
        w->OK->click();
        QTRY_VERIFY(!w);
        QCOMPARE(stateOf(kishuIni()), kishu);
        QCOMPARE(stateOf(chouIni()), chou);
        QVERIFY(!fixture::flow().files().isOpen(KishuIniNo) && !fixture::flow().files().isOpen(ChouIniNo));
        QVERIFY(m_log->seen.empty());
    }

    // The three captions show whole, each on one line: System's characters are 16 px wide, the
    // longest caption (13 full-width and 4 half-width) 240 px in a label of 261.
    void settingsCaptionsShowWhole()
    {
        std::unique_ptr<Form13> w(new Form13(fixture::flow().files()));
        for (QLabel* l : {w->Label1, w->Label2, w->Label3}) {
            auto* label = qobject_cast<ts::ui::Label*>(l);
            QVERIFY(label);
            QCOMPARE(label->captionLines(), QStringList{l->text()});
        }
    }

    // What the box shows for the first 40 characters of "Kishu.ini".
    void settingsBoxText_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QString>("box");
        const QString forty = QStringLiteral("/srv/turfscan/reference/jockeys/kishu.da"); // 40 characters
        const QString wide = QString::fromUtf8("/home/競馬/データ/kishu.dat");
        QTest::newRow("short path: blanks up to 40")
            << iniLine(QStringLiteral("kishu.dat"), 56) << padded(QStringLiteral("kishu.dat"));
        QTest::newRow("40 characters: no blanks") << iniLine(forty, 56) << forty;
        QTest::newRow("full-width characters count one each") << iniLine(wide, 56) << padded(wide);
        QTest::newRow("longer path: first 40") << iniLine(forty + QStringLiteral("t.old"), 56) << forty;
        QTest::newRow("hand-written, no padding") << QByteArray("kishu.dat\r\n") << QStringLiteral("kishu.dat");
        QTest::newRow("empty file") << QByteArray("") << QString();
        QTest::newRow("no file") << QByteArray() << QString();
    }
    void settingsBoxText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, box);
        QVERIFY(QFile::remove(kishuIni()));
        if (!file.isNull())
            writeIni(kishuIni(), file);
        std::unique_ptr<Form13> w(new Form13(fixture::flow().files()));
        QCOMPARE(w->Text1->text(), box);
        QCOMPARE(w->Text2->text(), padded(QStringLiteral("chou.dat")));
    }

    void settingsTrainerOnly_data()
    {
        QTest::addColumn<QString>("trainer");
        QTest::newRow("edited in the box, its blanks kept") << padded(QStringLiteral("chou2.dat"));
        QTest::newRow("replaced, no blanks") << QStringLiteral("/srv/turf/chou.dat");
    }
    void settingsTrainerOnly()
    {
        QFETCH(QString, trainer);
        const FileState kishu = stateOf(kishuIni());
        QPointer<Form13> w = new Form13(fixture::flow().files());
        w->show();
        w->Text2->setText(trainer);
        w->OK->click();
        QTRY_VERIFY(!w);
        QCOMPARE(stateOf(kishuIni()), kishu);
        QCOMPARE(readAll(chouIni()), iniLine(trainer, 50));
        QVERIFY(m_log->seen.empty());
    }

    void settingsMissingFiles()
    {
        QVERIFY(QFile::remove(kishuIni()));
        QVERIFY(QFile::remove(chouIni()));
        QPointer<Form13> w = new Form13(fixture::flow().files());
        QCOMPARE(w->Text1->text(), QString());
        QCOMPARE(w->Text2->text(), QString());
        w->show();
        w->Text1->setText(QStringLiteral("kishu.dat"));
        w->OK->click();
        QTRY_VERIFY(!w);
        QCOMPARE(readAll(kishuIni()), iniLine(QStringLiteral("kishu.dat"), 56));
        QCOMPARE(readAll(chouIni()), iniLine(QString(), 50)); // an empty box writes blanks only
        QVERIFY(m_log->seen.empty());
    }

    void settingsLongPath()
    {
        const QString path = QStringLiteral("/home/someone/turfscan/reference/jockeys/kishu.dat"); // 50
        QPointer<Form13> w = new Form13(fixture::flow().files());
        w->show();
        w->Text1->setText(path);
        w->OK->click();
        QTRY_VERIFY(!w);
        QCOMPARE(m_log->seen.size(), 1u);
        QCOMPARE(m_log->seen.front().title, QString::fromUtf8("ターフスキャン"));
        QCOMPARE(m_log->seen.front().icon, ui::Icon::Exclamation);
        QVERIFY(m_log->seen.front().text.contains(u"40"));
        QCOMPARE(readAll(kishuIni()), iniLine(path, 56));
        std::unique_ptr<Form13> again(new Form13(fixture::flow().files()));
        QCOMPARE(again->Text1->text(), path.left(40));
    }

    void settingsCancel_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("CANCEL") << true;
        QTest::newRow("window closed") << false;
    }
    void settingsCancel()
    {
        QFETCH(bool, byButton);
        const FileState kishu = stateOf(kishuIni()), chou = stateOf(chouIni());
        QPointer<Form13> w = new Form13(fixture::flow().files());
        w->show();
        w->Text1->setText(QStringLiteral("other.dat"));
        w->Text2->clear();
        if (byButton)
            w->CANCEL->click();
        else
            w->close();
        QTRY_VERIFY(!w);
        QCOMPARE(stateOf(kishuIni()), kishu);
        QCOMPARE(stateOf(chouIni()), chou);
    }

    void settingsKeys()
    {
        const FileState kishu = stateOf(kishuIni());
        Form13* w = fixture::flow().showSettings(false);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), w->Text1);
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, QString::fromUtf8("Text2 OK CANCEL Text1").split(u' '));
        // Neither button answers Enter or Escape by itself.
        w->Text1->setText(QStringLiteral("changed.dat"));
        QTest::keyClick(w->Text1, Qt::Key_Return);
        QTest::keyClick(w->Text1, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(topLevel(QStringLiteral("Form13")));
        QCOMPARE(stateOf(kishuIni()), kishu);
    }

    // A settings file that cannot be written is reported, and the window keeps what was typed.
    void settingsWriteFailure()
    {
        QVERIFY(QFile::remove(kishuIni()));
        QVERIFY(QDir().mkdir(kishuIni()));
        QPointer<Form13> w = new Form13(fixture::flow().files());
        w->show();
        QCOMPARE(w->Text1->text(), QString());
        w->Text1->setText(QStringLiteral("kishu.dat"));
        w->OK->click();
        QCoreApplication::processEvents();
        QVERIFY(w && w->isVisible());
        QCOMPARE(m_log->seen.size(), 1u);
        QVERIFY(m_log->seen.front().text.contains(kishuIni()));
        QCOMPARE(w->Text1->text(), QStringLiteral("kishu.dat"));
        delete w;
    }

    // A character the settings file cannot hold would come back as another one: the window names
    // it, writes neither file and keeps what was typed.
    void settingsCharacters_data()
    {
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<QString>("refused"); // the character and its code point named; empty: written
        QTest::newRow("full-width, NEC special and half-width kana are written")
            << QString::fromUtf8("/srv/競馬①㎏ﾀｰﾌ/chou.dat") << QString();
        QTest::newRow("euro sign") << QString::fromUtf8("/srv/€/chou.dat") << QString::fromUtf8("「€」(U+20AC)");
        QTest::newRow("umlaut") << QString::fromUtf8("/home/jürgen/chou.dat") << QString::fromUtf8("「ü」(U+00FC)");
        QTest::newRow("beyond the BMP") << QString::fromUtf8("/srv/𠮷野家.dat") << QString::fromUtf8("「𠮷」(U+20BB7)");
        QTest::newRow("lone surrogate") << u"/srv/\xD800.dat"_qs << QString(u"「" + QChar(0xD800) + u"」(U+D800)");
    }
    void settingsCharacters()
    {
        QFETCH(QString, trainer);
        QFETCH(QString, refused);
        const FileState kishu = stateOf(kishuIni()), chou = stateOf(chouIni());
        QPointer<Form13> w = new Form13(fixture::flow().files());
        w->show();
        w->Text1->setText(QStringLiteral("other.dat"));
        w->Text2->setText(trainer);
        w->OK->click();
        if (refused.isEmpty()) {
            QTRY_VERIFY(!w);
            QCOMPARE(readAll(kishuIni()), iniLine(QStringLiteral("other.dat"), 56));
            QCOMPARE(readAll(chouIni()), iniLine(trainer, 50));
            QVERIFY(m_log->seen.empty());
            return;
        }
        QCoreApplication::processEvents();
        QVERIFY(w && w->isVisible());
        QCOMPARE(m_log->seen.size(), 1u);
        QCOMPARE(m_log->seen.front().title, QString::fromUtf8("ターフスキャン"));
        QCOMPARE(m_log->seen.front().icon, ui::Icon::Exclamation);
        QVERIFY2(m_log->seen.front().text.contains(refused), qPrintable(m_log->seen.front().text));
        QVERIFY(m_log->seen.front().text.contains(QString::fromUtf8("調教師")));
        QCOMPARE(stateOf(kishuIni()), kishu);
        QCOMPARE(stateOf(chouIni()), chou);
        QCOMPARE(w->Text2->text(), trainer);
        delete w;
    }

    // The real message box shows its text as it stands: no markup, line breaks kept.
    void messageBoxPlainText()
    {
        const ui::MessageHandler answering = ui::setMessageHandler({});
        const QString text = QStringLiteral("<b>kishu.dat</b>\nline 2");
        QString shown;
        int lines = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
                lines = label->sizeHint().height() / label->fontMetrics().lineSpacing();
            }
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        ui::warn(nullptr, text);
        ui::setMessageHandler(answering);
        QCOMPARE(shown, text);
        QCOMPARE(lines, 2);
    }

    void helpViewer()
    {
        fixture::flow().showHelp(nullptr);
        auto* v = qobject_cast<QTextBrowser*>(topLevel(QStringLiteral("HelpViewer")));
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), QString::fromUtf8("ターフスキャン Ver.1.5 ヘルプ"));
        QVERIFY(v->toPlainText().contains(QString::fromUtf8("走破指数")));
        fixture::flow().showHelp(nullptr); // raised, not doubled
        QCOMPARE(windowsExcept({}), QStringList{QStringLiteral("HelpViewer")});
        QVERIFY(m_log->seen.empty());
    }

    void helpMissing()
    {
        QVERIFY(QFile::remove(m_root->filePath(QString::fromUtf8(HelpFileName))));
        fixture::flow().showHelp(nullptr);
        QCOMPARE(windowsExcept({}), QStringList());
        QCOMPARE(m_log->seen.size(), 1u);
        QCOMPARE(m_log->seen.front().title, QString::fromUtf8("ターフスキャン"));
        QVERIFY(m_log->seen.front().text.contains(m_root->filePath(QString::fromUtf8(HelpFileName))));
    }

    // Every link inside the help file leads to a place in it.
    void helpLinks()
    {
        const QString html = QString::fromUtf8(readAll(QString::fromUtf8(TS_SOURCE_DIR "/data/") + QString::fromUtf8(HelpFileName)));
        QSet<QString> ids;
        for (const auto& m : QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(html))
            ids << m.captured(1);
        int links = 0;
        for (const auto& m : QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(html)) {
            const QString target = m.captured(1);
            QVERIFY2(target.startsWith(u'#') && ids.contains(target.mid(1)), qPrintable(target));
            ++links;
        }
        QVERIFY(links > 10);
    }

    // Qt's own dialogs speak Japanese with the program: the file dialog's labels and buttons.
    void qtTextsInJapanese()
    {
        QVERIFY2(ui::useJapanese(*qApp), "qt6-translations-l10n is not installed (scripts/deps.sh)");
        QFileDialog dialog(nullptr, QString(), m_root->path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QCoreApplication::translate("QFileDialog", "Look in:"));
        QVERIFY2(lookIn->text() != QStringLiteral("Look in:"), qPrintable(lookIn->text()));
        QVERIFY(QLocale().monthName(1) == QString::fromUtf8("1月"));
        // Back to Qt's defaults for the tests after this one.
        for (QTranslator* t : qApp->findChildren<QTranslator*>())
            QCoreApplication::removeTranslator(t);
        QLocale::setDefault(QLocale::c());
    }

    // Every window added beside the designed ones has a page of the help file, in its contents and
    // in its list of windows under its caption, and its ヘルプ button and F1 open the viewer there.
    void newWindowsHaveHelp()
    {
        const QString html = QString::fromUtf8(readAll(QString::fromUtf8(TS_SOURCE_DIR "/data/") + QString::fromUtf8(HelpFileName)));
        const auto between = [&](const QString& from, const QString& to) {
            const qsizetype start = html.indexOf(from);
            return start < 0 ? QString() : html.mid(start, html.indexOf(to, start + from.size()) - start);
        };
        const QString contents = between(QStringLiteral("<h2 id=\"contents\">"), QStringLiteral("<h3 "));
        const QString windows = between(QStringLiteral("<h3 id=\"windows\">"), QStringLiteral("</table>"));
        QVERIFY(!contents.isEmpty() && !windows.isEmpty());
        struct NewWindow {
            const char* page;
            std::function<QWidget*()> show;
        };
        const std::vector<NewWindow> added = {
            {backtest::BacktestWindow::HelpPage, [] { return fixture::flow().showBacktest(); }},
            {standardtimes::StandardTimesWindow::HelpPage, [] { return fixture::flow().showStandardTimes(); }},
            {ownmarks::OwnMarksWindow::HelpPage, [] { return fixture::flow().showOwnMarks(); }},
            {ledger::LedgerWindow::HelpPage, [] { return fixture::flow().showLedger(); }},
            {csvin::CsvImportWindow::HelpPage, [] { return fixture::flow().showCsvImport(); }},
        };
        for (const NewWindow& n : added) {
            const QString page = QString::fromUtf8(n.page);
            QVERIFY2(html.contains(u"<h2 id=\"" + page + u"\">"), n.page);
            QVERIFY2(contents.contains(u"href=\"#" + page + u'"'), n.page);
            QWidget* w = n.show();
            QVERIFY(w);
            const QString caption = w->windowTitle().section(QStringLiteral(" ("), 0, 0);
            QVERIFY2(windows.contains(u"<td>" + caption + u"</td>"), qPrintable(caption));
            w->findChild<QPushButton*>(QStringLiteral("helpButton"))->click();
            auto* v = qobject_cast<QTextBrowser*>(topLevel(QStringLiteral("HelpViewer")));
            QVERIFY(v);
            QCOMPARE(v->source().fragment(), page);
            QVERIFY2(v->verticalScrollBar()->value() > 0, n.page); // the page, not the top of the file
            v->close();
            fixture::settle();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, Qt::Key_F1);
            v = qobject_cast<QTextBrowser*>(topLevel(QStringLiteral("HelpViewer")));
            QVERIFY2(v && v->source().fragment() == page, n.page);
            v->close();
            w->close();
            fixture::settle();
        }
        QVERIFY(m_log->seen.empty());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // expected in stdout or stderr; %ROOT% is the test's data root
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--root <DIR>");
        QTest::newRow("missing root") << QStringList{QStringLiteral("--root"), QStringLiteral("%ROOT%/nowhere")} << 1
                                      << QStringLiteral("%ROOT%/nowhere");
        QTest::newRow("root without lzh") << QStringList{QStringLiteral("--root"), QStringLiteral("%ROOT%/開催場")} << 1
                                          << QStringLiteral("lzh");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QStringLiteral("bogus");
        QTest::newRow("no display") << QStringList{QStringLiteral("--root"), QStringLiteral("%ROOT%")} << 1
                                    << QStringLiteral("display");
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QVERIFY(QDir().mkpath(root::kaisai()));
        const QString bin = QString::fromUtf8(TS_BIN_DIR "/turfscan");
        QVERIFY2(QFileInfo(bin).isExecutable(), "build the turfscan target first");
        const QString rootDir = m_root->path();
        for (QString& a : args)
            a.replace(QStringLiteral("%ROOT%"), rootDir);
        output.replace(QStringLiteral("%ROOT%"), rootDir);

        // Without a display the program answers on the terminal only, never with a box waiting for a click.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TURFSCAN_ROOT"})
            env.remove(QString::fromUtf8(name));
        p.setProcessEnvironment(env);
        p.start(bin, args);
        QVERIFY(p.waitForFinished(20000));
        const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY2(all.contains(output), qPrintable(all));
    }
    // Without a runtime folder of the user's alone (none, another user's, one others may enter), the
    // lock and the socket go into a private folder of the user's cache folder: never a shared
    // folder, never the root of the file system.
    void runningCopyFolder()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), cache = qgetenv("XDG_CACHE_HOME");
        QTemporaryDir home, others, open;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"));
        QVERIFY(::chown(QFile::encodeName(others.path()).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
        QVERIFY(QFile::setPermissions(open.path(), QFile::Permissions(0x7755)));
        const QString fallback = home.path() + u"/cache/turfscan-run";
        for (const QString& dir : {QString(), others.path(), open.path()}) {
            if (dir.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
            if (dir == others.path() && ::geteuid() != 0)
                continue; // another user's folder needs root to make
            const QString socket = shell::RunningCopy::socketPath(m_root->path());
            QVERIFY2(socket.startsWith(fallback + u'/'), qPrintable(dir + u" -> " + socket));
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(fallback).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (cache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", cache);
    }

    // One running copy per user and data root: a later start hands its archive to the running copy,
    // which takes it in, and ends at once; a copy that was killed leaves its socket file behind,
    // and that stops no later start.
    void oneRunningCopy()
    {
        QTemporaryDir runtime; // made 0700, as the runtime folder must be
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TURFSCAN_ROOT"));
        const QString bin = QString::fromUtf8(TS_BIN_DIR "/turfscan");
        const QString socket = shell::RunningCopy::socketPath(m_root->path());
        QVERIFY(socket.startsWith(runtime.path() + u'/'));
        const auto start = [&](QProcess& p, const QStringList& more = {}) {
            p.setProcessEnvironment(env);
            p.start(bin, QStringList{QStringLiteral("--root"), m_root->path()} + more);
            return p.waitForStarted();
        };
        // Listening: a connection is taken (and, with nothing sent, ignored).
        const auto listening = [&] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(200);
        };

        QProcess killed;
        QVERIFY(start(killed));
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY2(!(QFileInfo(socket).permissions() & others), "the socket is the user's alone");
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(5000));
        QVERIFY2(QFileInfo::exists(socket), "the killed copy's socket file stays");

        QProcess running;
        QVERIFY(start(running));
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 20000);

        QTemporaryDir downloads;
        // A name is handed over as it is, also one that reads as an escape ("%41" is no "A").
        for (const QString name : {QStringLiteral("96101903.lzh"), QStringLiteral("96101903%41.lzh")}) {
            const QString archive = downloads.filePath(name);
            QVERIFY(model::writeBytes(archive, "race data"));
            QProcess later;
            QVERIFY(start(later, {archive}));
            QVERIFY(later.waitForFinished(15000));
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
            // The running copy took it in as at its own start: copied into lzh/.
            QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(root::lzh() + name), qPrintable(name), 10000);
            QCOMPARE(running.state(), QProcess::Running);
        }

        running.terminate();
        QVERIFY(running.waitForFinished(10000));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The completion of turfscan offers every option --help lists, a folder after --root and
    // archives otherwise.
    void completion()
    {
        const QString bin = QString::fromUtf8(TS_BIN_DIR "/turfscan");
        const auto run = [&](const QStringList& args) {
            QProcess p;
            p.start(bin, args);
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        QStringList listed;
        for (const auto& m : QRegularExpression(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*")).globalMatch(run({QStringLiteral("--help")})))
            if (!listed.contains(m.captured()))
                listed << m.captured();
        listed.sort();
        QStringList offered = run({QStringLiteral("--complete"), QStringLiteral("1"), QStringLiteral("turfscan"), QStringLiteral("--")})
                                  .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(offered.takeFirst(), QStringLiteral("words"));
        offered.sort();
        QCOMPARE(offered, listed);
        QCOMPARE(run({QStringLiteral("--complete"), QStringLiteral("2"), QStringLiteral("turfscan"), QStringLiteral("--root"), QString()}),
                 QStringLiteral("dirs\n"));
        QCOMPARE(run({QStringLiteral("--complete"), QStringLiteral("1"), QStringLiteral("turfscan"), QString()}),
                 QStringLiteral("archives\n"));
    }
};

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
