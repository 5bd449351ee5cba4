#include "csv/ui/csvimportwindow.h"

#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/help.h"
#include "platform/writerlock.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

QPushButton* button(const char* name, const char* text)
{
    auto* b = new QPushButton(u8(text));
    b->setObjectName(u8(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

CsvImportWindow::CsvImportWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"CsvImportWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8("CSV取り込み (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
    setFont(ui::font(ui::Gothic, 10.5));
    resize(720, 520);

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(u8("取り込む CSV ファイル (成績と払戻、UTF-8 か CP932)")));
    auto* fileRow = new QHBoxLayout;
    files = new QListWidget;
    files->setObjectName(u"files"_s);
    fileRow->addWidget(files, 1);
    auto* fileButtons = new QVBoxLayout;
    addButton = button("add", "ファイルを追加…");
    removeButton = button("remove", "取り除く");
    fileButtons->addWidget(addButton);
    fileButtons->addWidget(removeButton);
    fileButtons->addStretch();
    fileRow->addLayout(fileButtons);
    top->addLayout(fileRow, 1);

    preview = new QLabel(u8("ファイルを選ぶと、取り込む内容をここに示します。"));
    preview->setObjectName(u"preview"_s);
    top->addWidget(preview);
    problems = new QPlainTextEdit;
    problems->setObjectName(u"problems"_s);
    problems->setReadOnly(true);
    problems->setPlaceholderText(u8("問題のある行はありません"));
    top->addWidget(problems, 1);
    skipBad = new QCheckBox(u8("読めない行を除いて取り込む"));
    skipBad->setObjectName(u"skipBadRows"_s);
    top->addWidget(skipBad);

    auto* bottom = new QHBoxLayout;
    progress = new QProgressBar;
    progress->setObjectName(u"progress"_s);
    progress->setRange(0, 1000);
    progress->setValue(0);
    progress->setTextVisible(false);
    status = new QLabel;
    status->setObjectName(u"status"_s);
    importButton = button("import", "取り込む");
    stopButton = button("stop", "中止");
    closeButton = button("close", "閉じる");
    importButton->setEnabled(false);
    stopButton->setEnabled(false);
    bottom->addWidget(progress, 1);
    bottom->addWidget(importButton);
    bottom->addWidget(stopButton);
    bottom->addWidget(closeButton);
    bottom->addWidget(ui::helpButton(this, [this] { Q_EMIT helpRequested(); }));
    top->addLayout(bottom);
    top->addWidget(status);

    connect(addButton, &QPushButton::clicked, this, &CsvImportWindow::chooseFiles);
    connect(removeButton, &QPushButton::clicked, this, [this] {
        QStringList left;
        for (int i = 0; i < files->count(); ++i)
            if (!files->item(i)->isSelected())
                left << files->item(i)->data(Qt::UserRole).toString();
        setFiles(left);
    });
    connect(importButton, &QPushButton::clicked, this, &CsvImportWindow::start);
    connect(stopButton, &QPushButton::clicked, this, [this] {
        *m_stop = true;
        status->setText(u8("中止しています…"));
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(skipBad, &QCheckBox::toggled, this, [this] { importButton->setEnabled(files->count() > 0 && (m_badRows == 0 || skipBad->isChecked())); });
}

CsvImportWindow::~CsvImportWindow()
{
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        *m_stop = true;
        m_thread->wait();
    }
}

void CsvImportWindow::chooseFiles()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, u8("CSV ファイルを選ぶ"), QString(),
                                                             u8("CSV ファイル (*.csv *.txt);;すべてのファイル (*)"));
    if (chosen.isEmpty())
        return;
    QStringList all;
    for (int i = 0; i < files->count(); ++i)
        all << files->item(i)->data(Qt::UserRole).toString();
    for (const QString& c : chosen)
        if (!all.contains(c))
            all << c;
    setFiles(all);
}

void CsvImportWindow::setFiles(const QStringList& paths)
{
    if (m_thread)
        return;
    files->clear();
    for (const QString& p : paths) {
        auto* item = new QListWidgetItem(QFileInfo(p).fileName(), files);
        item->setData(Qt::UserRole, p);
        item->setToolTip(p);
    }
    importButton->setEnabled(false);
    problems->clear();
    if (paths.isEmpty()) {
        preview->setText(u8("ファイルを選ぶと、取り込む内容をここに示します。"));
        return;
    }
    preview->setText(u8("ファイルを読んでいます…"));
    auto result = std::make_shared<Preview>();
    auto stop = m_stop;
    runInBackground([paths, result, stop, this] {
        *result = csvin::preview(paths, [this, stop](int permille) {
            QMetaObject::invokeMethod(progress, "setValue", Qt::QueuedConnection, Q_ARG(int, permille));
            return !*stop;
        });
    }, [this, result] { showPreview(*result); });
}

void CsvImportWindow::showPreview(const Preview& p)
{
    progress->setValue(0);
    if (!p.error.isEmpty()) {
        preview->setText(u8("読めません: ") + p.error);
        m_badRows = 0;
        return;
    }
    preview->setText(u8("%1 日、%2 レース、%3 行 (払戻 %4 行)、問題のある行 %5")
                         .arg(p.days)
                         .arg(p.races)
                         .arg(p.rows)
                         .arg(p.payoutRows)
                         .arg(p.badRows));
    problems->setPlainText(p.problems.join(u'\n'));
    m_badRows = p.badRows;
    importButton->setEnabled(p.rows > 0 && (p.badRows == 0 || skipBad->isChecked()));
    status->setText(p.badRows == 0 ? u8("「取り込む」で書き込みます。")
                                   : u8("問題のある行があります。除いて取り込むときは上の欄に印を付けてください。"));
}

void CsvImportWindow::start()
{
    if (m_thread || files->count() == 0)
        return;
    QStringList paths;
    for (int i = 0; i < files->count(); ++i)
        paths << files->item(i)->data(Qt::UserRole).toString();
    auto result = std::make_shared<Summary>();
    auto stop = m_stop;
    const bool skip = skipBad->isChecked();
    status->setText(u8("取り込んでいます…"));
    runInBackground([paths, result, stop, skip, this] {
        const WriterLock lock = lockDataRoot(u8("CSV取り込み"));
        if (!lock.held()) {
            result->error = lockRefusal(lock);
            return;
        }
        Options o;
        o.skipBadRows = skip;
        o.progress = [this, stop](const QString& stage, int permille) {
            QMetaObject::invokeMethod(progress, "setValue", Qt::QueuedConnection, Q_ARG(int, permille));
            QMetaObject::invokeMethod(status, "setText", Qt::QueuedConnection, Q_ARG(QString, stage + u8(" 中…")));
            return !*stop;
        };
        *result = importFiles(paths, o);
    }, [this, result] { showSummary(*result); });
}

void CsvImportWindow::showSummary(const Summary& s)
{
    progress->setValue(s.ok() ? 1000 : 0);
    QString text;
    if (s.cancelled)
        text = u8("中止しました。何も書き込んでいません。");
    else if (!s.error.isEmpty())
        text = s.error;
    else
        text = u8("取り込みました: 新しい日 %1、作り直した日 %2、レース %3、行 %4、除いた行 %5、切り詰めた値 %6")
                   .arg(s.daysNew)
                   .arg(s.daysRebuilt)
                   .arg(s.races)
                   .arg(s.rows)
                   .arg(s.rowsSkipped)
                   .arg(s.valuesCut);
    status->setText(text);
    if (!s.problems.isEmpty())
        problems->setPlainText(s.problems.join(u'\n'));
}

void CsvImportWindow::setBusy(bool busy)
{
    for (QWidget* w : {static_cast<QWidget*>(addButton), static_cast<QWidget*>(removeButton),
                       static_cast<QWidget*>(importButton), static_cast<QWidget*>(skipBad), static_cast<QWidget*>(files)})
        w->setEnabled(!busy);
    stopButton->setEnabled(busy);
}

void CsvImportWindow::runInBackground(std::function<void()> work, std::function<void()> done)
{
    *m_stop = false;
    setBusy(true);
    m_thread = QThread::create(std::move(work));
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, [this, done = std::move(done)] {
        m_thread->wait();
        delete std::exchange(m_thread, nullptr);
        setBusy(false);
        done();
    });
    m_thread->start();
}

} // namespace ts::csvin
