// Whole runs of the installer with its dialogs, answered by the test as a user would answer them,
// and the messages they give, in order.
#include "dialogs.h"
#include "directory.h"
#include "installer.h"
#include "installertest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace ts::installer;
using namespace ts::installer::test;

namespace {

// The tests replace %1 with the kilobytes to ask for. InitDir is the text that SETUPDLG offers at
// first.
const char* const Environ = "[Environ]\nAppName=ターフスキャン\nInitDir=~/turfscan\nFreeSize=%1\n";

// Logs every dialog as it opens, beside the messages, and answers it with the next step given.
class Answers : public QObject {
public:
    using Step = std::function<void(TemplateDialog*)>;
    // The filter sits on the application, so it also sees dialogs the installer creates itself.
    // The log is not owned and must outlive this object.
    explicit Answers(QStringList* log) : m_log(log) { qApp->installEventFilter(this); }
    // Steps queue up under the dialog's object name, and each showing uses up one.
    void add(const QString& dialog, Step step) { m_steps[dialog] << step; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<TemplateDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            m_log->append(QStringLiteral("dialog: ") + dialog->objectName());
            // A dialog without steps left, such as WAITDLG in these tests, is logged but not
            // answered.
            QList<Step>& steps = m_steps[dialog->objectName()];
            // The step runs from the event loop, after the show event has been handled. With the
            // dialog as context, it is dropped if the dialog is destroyed first.
            if (!steps.isEmpty())
                QTimer::singleShot(0, dialog, [dialog, step = steps.takeFirst()] { step(dialog); });
        }
        return false;
    }

private:
    QStringList* m_log;
    QHash<QString, QList<Step>> m_steps;
};

// The id must belong to a push button, as the cast is not checked. In both dialogs 1 goes on and 2
// gives up.
void click(TemplateDialog* dialog, int id)
{
    QTest::mouseClick(static_cast<QPushButton*>(dialog->control(id)), Qt::LeftButton);
}

} // namespace

class TestFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runs_data();
    void runs();
    void setupDialog();
    void changeDialog();
    void textsShowAsWritten();
};

void TestFlow::runs_data()
{
    QTest::addColumn<QByteArray>("script");    // UTF-8; "<S>" the test's folder; empty: no script
    QTest::addColumn<QString>("directory");    // typed into SETUPDLG; "<T>" the target; empty: 終了
    QTest::addColumn<QStringList>("diskSteps"); // in CHANGEDLG: ok, insert (the proof file), cancel
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("installed");

    // With FreeSize=0 the space check passes, so these rows test something else.
    const QByteArray environ = QByteArray(Environ).replace("%1", "0");
    // The proof file of the second disk is missing until an "insert" step writes it. The folder
    // "after" is made by the last command, so its presence shows that the script ran to its end.
    const QByteArray commands = "[Install]\ncopy prog %SETUP%\nCHANGEFD <S>disk2/DISK2 ディスク２\nmakedir %SETUP%after\n";
    const QString dialogs[] = {QStringLiteral("dialog: WAITDLG"), QStringLiteral("dialog: SETUPDLG")};
    const QString aborted = QString::fromUtf8("stop: インストールは中断しました");
    const QString completed = QString::fromUtf8("info: インストールを終了しました");

    // The second command spells the variable in lower case, which has to expand just the same. The
    // target ends in a slash, so %setup%after names the folder "after" inside it.
    QTest::newRow("completed") << QByteArray(environ + "[Install]\ncopy prog %SETUP%\nmakedir %setup%after\n")
                               << QStringLiteral("<T>") << QStringList()
                               << QStringList{dialogs[0], dialogs[1], completed} << true;
    // The installer works from its disk folder, so "../target" leads from there to the same target
    // that "<T>" names.
    QTest::newRow("relative directory, from the installer's own")
        << QByteArray(environ + "[Install]\ncopy prog %SETUP%\nmakedir %SETUP%after\n") << QStringLiteral("../target")
        << QStringList() << QStringList{dialogs[0], dialogs[1], completed} << true;
    // The first "ok" finds no proof file and brings up the question; the second finds it.
    // CHANGEDLG is logged once because it stays open in between.
    QTest::newRow("wrong disk, then the right one")
        << QByteArray(environ + commands) << QStringLiteral("<T>")
        << QStringList{QStringLiteral("ok"), QStringLiteral("insert"), QStringLiteral("ok")}
        << QStringList{dialogs[0], dialogs[1], QStringLiteral("dialog: CHANGEDLG"),
                       QString::fromUtf8("question: ディスクが違います"), completed}
        << true;
    QTest::newRow("disk change cancelled")
        << QByteArray(environ + commands) << QStringLiteral("<T>") << QStringList{QStringLiteral("cancel")}
        << QStringList{dialogs[0], dialogs[1], QStringLiteral("dialog: CHANGEDLG"), QString::fromUtf8("info: 中断しました"),
                       aborted}
        << false;
    QTest::newRow("終了 in SETUPDLG") << QByteArray(environ + commands) << QString() << QStringList()
                                     << QStringList{dialogs[0], dialogs[1], aborted} << false;
    // The largest 32-bit value, 2147483647 kilobytes, asks for about 2 TB. On a drive with that
    // much free, runs() skips this row.
    QTest::newRow("too little space")
        << QByteArray(QByteArray(Environ).replace("%1", QByteArray::number(std::numeric_limits<qint32>::max())) + commands)
        << QStringLiteral("<T>") << QStringList()
        << QStringList{dialogs[0], dialogs[1], QString::fromUtf8("stop: 空き容量が足りません"), aborted} << false;
    // A size that cannot be read stops the run as too little space does; it does not count as
    // zero.
    QTest::newRow("FreeSize not a number")
        << QByteArray(QByteArray(Environ).replace("%1", "many") + commands) << QStringLiteral("<T>") << QStringList()
        << QStringList{dialogs[0], dialogs[1], QString::fromUtf8("stop: 空き容量が足りません"), aborted} << false;
    // The missing script is noticed before SETUPDLG, so that dialog is absent from the log.
    QTest::newRow("no script") << QByteArray() << QStringLiteral("<T>") << QStringList()
                               << QStringList{dialogs[0], QString::fromUtf8("stop: INSTALL.INIが読み込めないか，内容が不正です"), aborted}
                               << false;
    const QString onTheDisk = QString::fromUtf8("stop: インストール元のディレクトリィとその中にはインストール出来ません");
    // The trailing "/." spells the same folder differently, so comparing the typed text alone
    // would not catch it.
    QTest::newRow("the installer's own directory")
        << QByteArray(environ + commands) << QStringLiteral("<S>disk/.") << QStringList()
        << QStringList{dialogs[0], dialogs[1], onTheDisk, aborted} << false;
    QTest::newRow("a folder in the installer's own directory")
        << QByteArray(environ + "[Install]\ncopy prog %SETUP%\nmakedir %SETUP%after\n") << QStringLiteral("<S>disk/sub")
        << QStringList()
        << QStringList{dialogs[0], dialogs[1], onTheDisk, aborted} << false;
    // The message quotes the command with %SETUP% already expanded. The makedir after the failed
    // copy must not run, hence no installation.
    QTest::newRow("a command fails")
        << QByteArray(environ + "[Install]\ncopy missing %SETUP%\nmakedir %SETUP%after\n") << QStringLiteral("<T>")
        << QStringList()
        << QStringList{dialogs[0], dialogs[1],
                       QString::fromUtf8("stop: コマンドcopy missing <T>\nでエラーが発生しました\nファイルmissingがありません"), aborted}
        << false;
}

void TestFlow::runs()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, directory);
    QFETCH(QStringList, diskSteps);
    QFETCH(QStringList, log);
    QFETCH(bool, installed);
    Setup s;
    // Free space that cannot be found out counts as 0 here, so the row is then still run.
    if (qstrcmp(QTest::currentDataTag(), "too little space") == 0
        && freeKilobytes(s.target).value_or(0) >= std::numeric_limits<qint32>::max())
        QSKIP("more free space than FreeSize can ask for");
    // The script gets the folder's name in the bytes the file system uses.
    const QByteArray folder = QFile::encodeName(s.path());
    // The replacement changes script itself, and the comparison with the file on the disk at the
    // end relies on that.
    if (!script.isEmpty())
        QVERIFY(s.writeScript(script.replace("<S>", folder).constData()));
    QVERIFY(writeFile(s.disk + QStringLiteral("prog"), "program"));
    QDir(s.target).removeRecursively(); // the installation makes it
    const QString target = s.path() + QStringLiteral("target/");

    QStringList actual;
    MessageLog messages(&actual);
    Answers answers(&actual);
    answers.add(QStringLiteral("SETUPDLG"), [&](TemplateDialog* d) {
        if (directory.isEmpty())
            return click(d, 2);
        auto* field = static_cast<QLineEdit*>(d->control(301));
        // The offered directory is selected, so typing replaces it instead of adding to it. A
        // failed check leaves only this lambda, though Qt Test still records it.
        QCOMPARE(field->selectedText(), QStringLiteral("~/turfscan"));
        QTest::keyClicks(field, QString(directory).replace(QStringLiteral("<T>"), target).replace(QStringLiteral("<S>"), s.path()));
        QTest::keyClick(field, Qt::Key_Return);
    });
    // All the steps are carried out during one showing of the dialog, in the order of the row.
    answers.add(QStringLiteral("CHANGEDLG"), [&](TemplateDialog* d) {
        for (const QString& step : diskSteps) {
            if (step == u"insert")
                QVERIFY(writeFile(s.path() + QStringLiteral("disk2/DISK2"), "disk 2"));
            else
                click(d, step == u"ok" ? 1 : 2);
        }
    });

    const QString before = QDir::currentPath();
    int exitCode = -1;
    {
        // The inner block destroys the installer before the checks below, which expect the
        // starting directory to be restored by then.
        Installer installer({s.disk, QStringLiteral(TS_INSTALLER_BIN_DIR), std::nullopt});
        // The spy has to be connected before the start, or an early signal would be missed.
        QSignalSpy ended(&installer, &Installer::ended);
        QVERIFY(installer.start());
        // start() has already changed to the disk folder. The canonical path is needed because the
        // current directory may be reported with symbolic links resolved.
        QCOMPARE(QDir::currentPath() + u'/', QDir(s.disk).canonicalPath() + u'/');
        QCOMPARE(installer.mainWindow()->windowTitle(), QStringLiteral("Install"));
        QVERIFY(installer.mainWindow()->isMinimized());
        // The wait runs the event loop in which the dialogs open and are answered. It gives up
        // after 20 seconds.
        QVERIFY(ended.wait(20000));
        exitCode = ended.front().front().toInt();
    }
    QCOMPARE(QDir::currentPath(), before); // the starting directory again
    // With dialogs, stopped runs end with 0 too; only the log and the target tell them from
    // completed ones.
    QCOMPARE(exitCode, 0);
    // Messages and dialogs share one list, so this checks their order against each other as well.
    QCOMPARE(actual, log.replaceInStrings(QStringLiteral("<T>"), target));
    QCOMPARE(QFileInfo(target + QStringLiteral("after")).isDir(), installed);
    if (installed) {
        QCOMPARE(readFile(target + QStringLiteral("prog")), QByteArray("program"));
        QVERIFY(QFileInfo(target + QStringLiteral("install.ini")).isFile()); // the expanded copy stays
    }
    // The name is qualified because the local variable script hides the function.
    if (!script.isEmpty()) // the script on the disk is never touched
        QCOMPARE(readFile(s.disk + QStringLiteral("INSTALL.INI")), test::script(script.constData()));
    // Nor is anything written onto the disk.
    QCOMPARE(QDir(s.disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             script.isEmpty() ? QStringList(QStringLiteral("prog")) : QStringList({QStringLiteral("INSTALL.INI"), QStringLiteral("prog")}));
}

void TestFlow::setupDialog()
{
    SetupDialog dialog(QString::fromUtf8("ターフスキャン"), QStringLiteral("~/turfscan"), QStringLiteral("2450"), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.objectName(), QStringLiteral("SETUPDLG"));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ターフスキャンインストール"));
    QCOMPARE(static_cast<QLabel*>(dialog.control(300))->text(), QString::fromUtf8("ターフスキャンのインストールを開始します"));
    // The size is given as text and goes into the sentence unchanged.
    QCOMPARE(static_cast<QLabel*>(dialog.control(302))->text(), QString::fromUtf8("インストールには 2450 Ｋバイト必要です"));
    auto* field = static_cast<QLineEdit*>(dialog.control(301));
    QCOMPARE(dialog.focusWidget(), field);
    QCOMPARE(field->selectedText(), QStringLiteral("~/turfscan"));
    // Laid out in dialog units: every control inside the dialog, the buttons side by side below.
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(dialog.rect().contains(w->geometry()), w->metaObject()->className());
    auto* ok = static_cast<QPushButton*>(dialog.control(1));
    auto* cancel = static_cast<QPushButton*>(dialog.control(2));
    QCOMPARE(ok->text(), QString::fromUtf8("継続"));
    QCOMPARE(cancel->text(), QString::fromUtf8("終了"));
    QVERIFY(ok->geometry().right() < cancel->geometry().left() && ok->y() == cancel->y());
    QVERIFY(field->geometry().bottom() < static_cast<QLabel*>(dialog.control(302))->y());
    // Without a default button, what Enter does depends on the focus: in the field it continues,
    // as runs() uses it, and on 終了 it rejects.
    QVERIFY(!ok->isDefault() && !cancel->isDefault());
    // The field is no tab stop: Tab goes from button to button.
    ok->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(dialog.focusWidget(), cancel);
    // The two buttons are the only tab stops, so the second Tab comes round to the first button.
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(dialog.focusWidget(), ok);
    // Enter on a focused button presses that button.
    cancel->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestFlow::changeDialog()
{
    QTemporaryDir dir;
    // The folder is still empty, so the first Enter must fail to find the file.
    const QString proof = dir.filePath(QStringLiteral("DISK2"));
    ChangeDialog dialog(QString::fromUtf8("ターフスキャン"), QString::fromUtf8("ディスク２"), proof, nullptr);
    QStringList log;
    MessageLog messages(&log);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ターフスキャンインストール"));
    QCOMPARE(static_cast<QLabel*>(dialog.control(303))->text(), QString::fromUtf8("ディスクを［ディスク２］に"));
    QTest::keyClick(&dialog, Qt::Key_Return); // Enter is 了解
    QCOMPARE(log, QStringList{QString::fromUtf8("question: ディスクが違います")});
    QVERIFY(dialog.isVisible());
    // The content does not matter: "2" is accepted here and "disk 2" in runs().
    QVERIFY(writeFile(proof, "2"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Still the one question from the first try: accepting the right disk adds no message.
    QCOMPARE(log.size(), 1);
}

void TestFlow::textsShowAsWritten()
{
    // Names from the script and the disk go into the texts: markup in them is shown, not obeyed.
    const QString text = QString::fromUtf8("コマンドcopy <b>a</b>\nでエラーが発生しました\nファイル<b>a</b>がありません");
    QString shown;
    int lines = 0;
    // tell() blocks while its box is open, so the checks are queued beforehand and run in the
    // box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString::fromUtf8("インストール"));
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        shown = label->text();
        // Dividing the label's height by the line spacing gives the number of lines shown. The
        // text has two line breaks, so 3 are expected; fewer would mean the breaks were lost.
        lines = qRound(double(label->sizeHint().height()) / label->fontMetrics().lineSpacing());
        box->accept();
    });
    // This returns once the queued step has accepted the box, so shown and lines are filled in
    // afterwards.
    tell(text, Icon::Stop);
    QCOMPARE(shown, text);
    QCOMPARE(lines, 3);

    // The dialog is never shown: its controls and their texts are there once it is constructed.
    ChangeDialog dialog(QString::fromUtf8("<i>ターフスキャン</i>"), QStringLiteral("<b>DISK2</b>"), QString(), nullptr);
    const auto* label = static_cast<QLabel*>(dialog.control(303));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString::fromUtf8("ディスクを［<b>DISK2</b>］に"));
}

// The dialogs are widgets and need a full QApplication, which this main creates before the tests
// run.
QTEST_MAIN(TestFlow)
#include "tst_installer_flow.moc"
