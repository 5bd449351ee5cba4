// The README's backtest examples are the tool's real output on a fresh demo data root: the console
// block line for line, and the figures of the JSON block.
//
// After a deliberate change of the backtest's output, write the new output into the README with
//   TURFSCAN_BLESS=1 build/bin/tst_readme
// then review the diff of README.md.
#include "platform/text.h"
#include "model/demodata.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ts;

namespace {

const QString ReadmePath = u8(TS_SOURCE_DIR) + u"/README.md";
const QString ConsoleStart = u"```console\n$ build/bin/turfscan-cli backtest --root build/demo-root\n"_qs;

bool blessing() { return qEnvironmentVariableIsSet("TURFSCAN_BLESS"); }

QString readReadme()
{
    QFile f(ReadmePath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeReadme(const QString& text)
{
    QFile f(ReadmePath);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The output of `turfscan-cli backtest` with `extra` on a demo data root written for the test.
class DemoBacktest {
public:
    DemoBacktest()
    {
        QString error;
        m_ok = m_dir.isValid() && model::writeDemoRoot(m_dir.path(), model::DefaultSeed, &error);
        if (!m_ok)
            qWarning("demo data root: %s", qPrintable(error));
    }
    bool ok() const { return m_ok; }
    QString run(const QStringList& extra) const
    {
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"backtest"_qs, u"--root"_qs, m_dir.path()} + extra);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace

class TstReadme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backtestConsoleExample()
    {
        const DemoBacktest demo;
        QVERIFY(demo.ok());
        const QString output = demo.run({});
        QVERIFY(!output.isEmpty());

        QString readme = readReadme();
        const qsizetype start = readme.indexOf(ConsoleStart);
        QVERIFY2(start >= 0, "README.md has no console block of the backtest on the demo root");
        const qsizetype body = start + ConsoleStart.size();
        const qsizetype end = readme.indexOf(u"```\n"_qs, body);
        QVERIFY(end > body);
        if (blessing()) {
            readme.replace(body, end - body, output);
            QVERIFY(writeReadme(readme));
            return;
        }
        QCOMPARE(readme.mid(body, end - body), output);
    }

    // The JSON example elides most groups ("…"); the figures it does show are the real ones.
    void backtestJsonExample()
    {
        const DemoBacktest demo;
        QVERIFY(demo.ok());
        const QJsonObject o = QJsonDocument::fromJson(demo.run({u"--json"_qs}).toUtf8()).object();
        QVERIFY(!o.isEmpty());
        const auto ints = [](const QJsonObject& g, std::initializer_list<const char*> keys) {
            QList<int> v;
            for (const char* k : keys)
                v << g.value(QString::fromUtf8(k)).toInt(-1);
            return v;
        };
        const QJsonObject marks = o.value(u"marks"_qs).toObject();
        const struct {
            const char* pattern;
            QList<int> values;
        } figures[] = {
            {R"("days": (\d+), "races": (\d+))", ints(o, {"days", "races"})},
            {R"("◎": \{"runners": (\d+), "wins": (\d+), "top2": (\d+), "top3": (\d+)\})",
             ints(marks.value(u8("◎")).toObject(), {"runners", "wins", "top2", "top3"})},
            {R"("win":\s*\{"tickets": (\d+),\s*"hits": (\d+),\s*"stake": (\d+),\s*"return": (\d+)[,}])",
             ints(o.value(u"win"_qs).toObject(), {"tickets", "hits", "stake", "return"})},
            {R"("quinella":\s*\{"tickets": (\d+),\s*"hits": (\d+),\s*"stake": (\d+),\s*"return": (\d+)[,}])",
             ints(o.value(u"quinella"_qs).toObject(), {"tickets", "hits", "stake", "return"})},
        };

        QString readme = readReadme();
        const qsizetype start = readme.indexOf(u"```json\n{\n  \"days\""_qs);
        QVERIFY2(start >= 0, "README.md has no JSON block of the backtest");
        for (const auto& f : figures) {
            const qsizetype end = readme.indexOf(u"```\n"_qs, start + 8); // again: blessing moves it
            QVERIFY(end > start);
            const QRegularExpression re(QString::fromUtf8(f.pattern));
            QVERIFY(re.isValid());
            const QRegularExpressionMatch m = re.match(readme.mid(start, end - start));
            QVERIFY2(m.hasMatch(), f.pattern);
            QCOMPARE(m.lastCapturedIndex(), int(f.values.size()));
            // Replaced from the last figure back, so the earlier offsets stay right.
            for (int i = int(f.values.size()); i >= 1; --i) {
                if (blessing())
                    readme.replace(start + m.capturedStart(i), m.capturedLength(i), QString::number(f.values[i - 1]));
                else
                    QCOMPARE(m.captured(i).toInt(), f.values[i - 1]);
            }
        }
        if (blessing())
            QVERIFY(writeReadme(readme));
    }
};

QTEST_GUILESS_MAIN(TstReadme)
#include "tst_readme.moc"
