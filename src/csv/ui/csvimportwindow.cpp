#include "csv/ui/csvimportwindow.h"

#include "csv/in/columns.h"

#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/help.h"
#include "platform/writerlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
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

// The text shown for a column that is not read.
QString notRead() { return u8("（読まない）"); }

QComboBox* fieldChooser(const QString& current, bool allowNone)
{
    auto* c = new QComboBox;
    if (allowNone)
        c->addItem(notRead(), QString());
    for (const QString& f : fieldNames())
        c->addItem(f, f);
    const int at = c->findData(fieldName(current));
    c->setCurrentIndex(at >= 0 ? at : 0);
    return c;
}

QString dateText(int d)
{
    return u"%1/%2/%3"_s.arg(d / 10000).arg(d / 100 % 100, 2, 10, QChar(u'0')).arg(d % 100, 2, 10, QChar(u'0'));
}

// "2024/11/03～2024/11/10", or the one date.
QString dateRange(int first, int last)
{
    if (first <= 0)
        return {};
    return first == last ? dateText(first) : dateText(first) + u8("～") + dateText(last);
}

} // namespace

CsvImportWindow::CsvImportWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"CsvImportWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8("CSV取り込み (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
    setFont(ui::font(ui::Gothic, 10.5));
    resize(900, 700);

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(u8("取り込む CSV ﾌｧｲﾙ (成績・レース・オッズ・払戻、UTF-8 か CP932)")));
    auto* fileRow = new QHBoxLayout;
    files = new QListWidget;
    files->setObjectName(u"files"_s);
    files->setMaximumHeight(fontMetrics().height() * 4 + 8);
    fileRow->addWidget(files, 1);
    auto* fileButtons = new QVBoxLayout;
    addButton = button("add", "ﾌｧｲﾙを追加…");
    removeButton = button("remove", "取り除く");
    fileButtons->addWidget(addButton);
    fileButtons->addWidget(removeButton);
    fileButtons->addStretch();
    fileRow->addLayout(fileButtons);
    top->addLayout(fileRow);

    // The shown file's columns and its constants, side by side.
    auto* mapRow = new QHBoxLayout;
    auto* columnsBox = new QVBoxLayout;
    columnsBox->addWidget(new QLabel(u8("列と読む項目 (選んだﾌｧｲﾙ。項目は選び直せます)")));
    columns = new QTableWidget(0, 3);
    columns->setObjectName(u"columns"_s);
    columns->setHorizontalHeaderLabels({u8("列"), u8("最初の行"), u8("項目")});
    columns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    columns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    columns->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    columns->verticalHeader()->hide();
    columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    columnsBox->addWidget(columns);
    mapRow->addLayout(columnsBox, 3);
    auto* constantsBox = new QVBoxLayout;
    constantsBox->addWidget(new QLabel(u8("ﾌｧｲﾙにない項目の値 (全部の行に)")));
    constants = new QTableWidget(0, 2);
    constants->setObjectName(u"constants"_s);
    constants->setHorizontalHeaderLabels({u8("項目"), u8("値")});
    constants->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    constants->horizontalHeader()->setStretchLastSection(true);
    constants->setColumnWidth(0, fontMetrics().horizontalAdvance(u8("開催日数(回) ▼")) * 3 / 2);
    constants->verticalHeader()->hide();
    constantsBox->addWidget(constants);
    auto* constantButtons = new QHBoxLayout;
    addConstant = button("addConstant", "値を追加");
    removeConstant = button("removeConstant", "値を削除");
    constantButtons->addWidget(addConstant);
    constantButtons->addWidget(removeConstant);
    constantButtons->addStretch();
    constantsBox->addLayout(constantButtons);
    mapRow->addLayout(constantsBox, 2);
    top->addLayout(mapRow, 2);
    mapStatus = new QLabel;
    mapStatus->setObjectName(u"mapStatus"_s);
    mapStatus->setWordWrap(true);
    top->addWidget(mapStatus);

    preview = new QLabel(u8("ﾌｧｲﾙを選ぶと、取り込む内容をここに示します。"));
    preview->setObjectName(u"preview"_s);
    preview->setWordWrap(true);
    top->addWidget(preview);
    sample = new QTableWidget(0, int(sampleHeader().size()));
    sample->setObjectName(u"sample"_s);
    sample->setHorizontalHeaderLabels(sampleHeader());
    sample->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sample->verticalHeader()->hide();
    sample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(sample, 2);
    problems = new QPlainTextEdit;
    problems->setObjectName(u"problems"_s);
    problems->setReadOnly(true);
    problems->setMaximumHeight(90);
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
    status->setWordWrap(true);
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

    connect(files, &QListWidget::currentRowChanged, this, [this](int row) {
        m_shown = row;
        showColumns();
    });
    connect(addConstant, &QPushButton::clicked, this, [this] {
        m_filling = true;
        const int row = constants->rowCount();
        constants->insertRow(row);
        auto* chooser = fieldChooser(u"日付"_s, false);
        constants->setCellWidget(row, 0, chooser);
        constants->setItem(row, 1, new QTableWidgetItem);
        connect(chooser, &QComboBox::currentIndexChanged, this, &CsvImportWindow::choicesChanged);
        m_filling = false;
        constants->setCurrentCell(row, 1);
        constants->editItem(constants->item(row, 1));
    });
    connect(removeConstant, &QPushButton::clicked, this, [this] {
        if (constants->currentRow() >= 0) {
            constants->removeRow(constants->currentRow());
            choicesChanged();
        }
    });
    connect(constants, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            choicesChanged();
    });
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
    const QStringList chosen = QFileDialog::getOpenFileNames(this, u8("CSV ﾌｧｲﾙを選ぶ"), QString(),
                                                             u8("CSV ﾌｧｲﾙ (*.csv *.tsv *.txt);;すべてのﾌｧｲﾙ (*)"));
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

QString CsvImportWindow::savedMapPath(const QStringList& header)
{
    return root::dir() + u"csvmaps/"_s + headerSignature(header) + u".map"_s;
}

void CsvImportWindow::setFiles(const QStringList& paths)
{
    if (m_thread)
        return;
    std::vector<Chosen> chosen;
    for (const QString& p : paths) {
        const auto kept = std::find_if(m_chosen.begin(), m_chosen.end(), [&](const Chosen& c) { return c.path == p; });
        if (kept != m_chosen.end()) {
            chosen.push_back(*kept);
            continue;
        }
        Chosen c{p, inspect(p, nullptr), {}, {}};
        // A map saved for files of this header is taken again.
        const QString saved = savedMapPath(c.columns.header);
        QString why;
        if (!c.columns.header.isEmpty() && fs::exists(saved)) {
            if (const auto m = ColumnMap::load(saved, &why); m && m->check({c.columns.header}, &why)) {
                c.entries = m->entries();
                for (auto& e : c.entries)
                    e.line = 0;
                c.savedFrom = saved;
                c.columns = inspect(p, &*m);
            }
        }
        chosen.push_back(std::move(c));
    }
    m_chosen = std::move(chosen);
    files->clear();
    for (const Chosen& c : m_chosen) {
        auto* item = new QListWidgetItem(QFileInfo(c.path).fileName() + (c.columns.kind.isEmpty() ? QString() : u"  (" + c.columns.kind + u')'), files);
        item->setData(Qt::UserRole, c.path);
        item->setToolTip(c.path);
    }
    m_shown = m_chosen.empty() ? -1 : 0;
    if (m_shown >= 0)
        files->setCurrentRow(0);
    showColumns();
    startPreview();
}

void CsvImportWindow::showColumns()
{
    m_filling = true;
    columns->setRowCount(0);
    constants->setRowCount(0);
    mapStatus->clear();
    if (m_shown < 0 || m_shown >= int(m_chosen.size())) {
        m_filling = false;
        return;
    }
    const Chosen& c = m_chosen[std::size_t(m_shown)];
    const FileColumns& fc = c.columns;
    const QStringList plain = fieldsOfColumns(fc.header, nullptr);
    columns->setRowCount(int(fc.header.size()));
    for (int i = 0; i < fc.header.size(); ++i) {
        columns->setItem(i, 0, new QTableWidgetItem(fc.header[i]));
        columns->setItem(i, 1, new QTableWidgetItem(fc.first.value(i)));
        auto* chooser = fieldChooser(fc.fields.value(i), true);
        chooser->setObjectName(u"field%1"_s.arg(i));
        if (fc.fields.value(i) != plain.value(i))
            chooser->setStyleSheet(u"font-weight: bold;"_s); // chosen, not recognised
        columns->setCellWidget(i, 2, chooser);
        connect(chooser, &QComboBox::currentIndexChanged, this, &CsvImportWindow::choicesChanged);
    }
    for (const ColumnMap::Entry& e : c.entries) {
        if (!e.constant())
            continue;
        const int row = constants->rowCount();
        constants->insertRow(row);
        auto* chooser = fieldChooser(e.field, false);
        constants->setCellWidget(row, 0, chooser);
        constants->setItem(row, 1, new QTableWidgetItem(e.value));
        connect(chooser, &QComboBox::currentIndexChanged, this, &CsvImportWindow::choicesChanged);
    }
    if (!c.savedFrom.isEmpty())
        mapStatus->setText(u8("この見出しのﾌｧｲﾙに前に選んだ項目を使います (%1)").arg(QDir(root::dir()).relativeFilePath(c.savedFrom)));
    else if (!fc.error.isEmpty())
        mapStatus->setText(fc.error);
    m_filling = false;
}

void CsvImportWindow::choicesChanged()
{
    if (m_filling || m_shown < 0 || m_shown >= int(m_chosen.size()))
        return;
    Chosen& c = m_chosen[std::size_t(m_shown)];
    const QStringList plain = fieldsOfColumns(c.columns.header, nullptr);
    std::vector<ColumnMap::Entry> entries;
    for (int i = 0; i < columns->rowCount(); ++i) {
        const auto* chooser = qobject_cast<QComboBox*>(columns->cellWidget(i, 2));
        const QString field = chooser ? chooser->currentData().toString() : QString();
        if (!field.isEmpty() && field != plain.value(i))
            entries.push_back({0, c.columns.header[i], field, {}});
    }
    for (int i = 0; i < constants->rowCount(); ++i) {
        const auto* chooser = qobject_cast<QComboBox*>(constants->cellWidget(i, 0));
        const QString value = constants->item(i, 1) ? constants->item(i, 1)->text().trimmed() : QString();
        if (chooser && !value.isEmpty())
            entries.push_back({0, {}, chooser->currentData().toString(), value});
    }
    c.entries = entries;
    c.savedFrom.clear();
    QString why;
    if (const auto m = ColumnMap::of(entries, &why)) {
        // Columns the choice leaves unread show so; the constants stay as they are being edited.
        c.columns = inspect(c.path, &*m);
        const QStringList plain = fieldsOfColumns(c.columns.header, nullptr);
        for (int i = 0; i < columns->rowCount(); ++i) {
            auto* chooser = qobject_cast<QComboBox*>(columns->cellWidget(i, 2));
            if (!chooser)
                continue;
            const QSignalBlocker quiet(chooser);
            const int at = chooser->findData(fieldName(c.columns.fields.value(i)));
            chooser->setCurrentIndex(at >= 0 ? at : 0);
            chooser->setStyleSheet(c.columns.fields.value(i) != plain.value(i) ? u"font-weight: bold;"_s : QString());
        }
        mapStatus->setText(c.columns.error);
        // The kind the file is now read as.
        if (QListWidgetItem* item = files->item(m_shown))
            item->setText(QFileInfo(c.path).fileName() + (c.columns.kind.isEmpty() ? QString() : u"  (" + c.columns.kind + u')'));
    } else {
        mapStatus->setText(why);
    }
    startPreview();
}

std::vector<std::shared_ptr<const ColumnMap>> CsvImportWindow::maps(QString* problem) const
{
    std::vector<std::shared_ptr<const ColumnMap>> out;
    for (const Chosen& c : m_chosen) {
        if (c.entries.empty()) {
            out.push_back(nullptr);
            continue;
        }
        QString why;
        const auto m = ColumnMap::of(c.entries, &why);
        if (!m) {
            *problem = QFileInfo(c.path).fileName() + u": " + why;
            return {};
        }
        out.push_back(std::make_shared<const ColumnMap>(*m));
    }
    return out;
}

void CsvImportWindow::startPreview()
{
    if (m_thread) { // a preview of earlier choices is running: this one follows it
        m_previewAgain = true;
        return;
    }
    importButton->setEnabled(false);
    problems->clear();
    problems->setPlaceholderText(QString());
    sample->setRowCount(0);
    if (m_chosen.empty()) {
        preview->setText(u8("ﾌｧｲﾙを選ぶと、取り込む内容をここに示します。"));
        return;
    }
    QString why;
    const auto chosenMaps = maps(&why);
    if (!why.isEmpty()) {
        preview->setText(u8("項目の選び方が取り込めません: ") + why);
        return;
    }
    QStringList paths;
    for (const Chosen& c : m_chosen)
        paths << c.path;
    preview->setText(u8("ﾌｧｲﾙを読んでいます…"));
    auto result = std::make_shared<Preview>();
    auto stop = m_stop;
    runInBackground([paths, chosenMaps, result, stop, this] {
        *result = csvin::preview(paths, [this, stop](int permille) {
            QMetaObject::invokeMethod(progress, "setValue", Qt::QueuedConnection, Q_ARG(int, permille));
            return !*stop;
        }, chosenMaps);
    }, [this, result] { showPreview(*result); });
}

void CsvImportWindow::showPreview(const Preview& p)
{
    progress->setValue(0);
    if (std::exchange(m_previewAgain, false)) {
        startPreview();
        return;
    }
    if (!p.error.isEmpty()) {
        preview->setText(u8("読めません: ") + p.error);
        m_badRows = 0;
        return;
    }
    QString text = u8("%1 日、%2 レース、%3 行 (払戻 %4 行)、問題のある行 %5")
                       .arg(p.days)
                       .arg(p.races)
                       .arg(p.rows)
                       .arg(p.payoutRows)
                       .arg(p.badRows);
    if (p.firstDate > 0)
        text += u8("、期間 ") + dateRange(p.firstDate, p.lastDate);
    if (!p.derivedMeetings.empty())
        text += u8("、開催回・日を日付から決める日 %1").arg(p.derivedMeetings.size());
    preview->setText(text);
    sample->setRowCount(int(p.sample.size()));
    for (int r = 0; r < p.sample.size(); ++r)
        for (int c = 0; c < p.sample[r].size(); ++c)
            sample->setItem(r, c, new QTableWidgetItem(p.sample[r][c]));
    problems->setPlaceholderText(u8("問題のある行はありません"));
    problems->setPlainText((p.notes + p.problems).join(u'\n'));
    m_badRows = p.badRows;
    importButton->setEnabled(p.rows > 0 && (p.badRows == 0 || skipBad->isChecked()));
    status->setText(p.badRows == 0 ? u8("「取り込む」で書き込みます。")
                                   : u8("問題のある行があります。除いて取り込むときは上の欄に印を付けてください。"));
}

void CsvImportWindow::saveMaps(QStringList* saved)
{
    for (Chosen& c : m_chosen) {
        QString why;
        const auto m = ColumnMap::of(c.entries, &why);
        if (c.entries.empty() || !m || c.columns.header.isEmpty())
            continue;
        const QString path = savedMapPath(c.columns.header);
        if (fs::createFolder(root::dir() + u"csvmaps/"_s) && fs::writeAtomically(path, m->text()))
            *saved << QDir(root::dir()).relativeFilePath(path);
    }
}

void CsvImportWindow::start()
{
    if (m_thread || files->count() == 0)
        return;
    QStringList paths;
    for (const Chosen& c : m_chosen)
        paths << c.path;
    QString why;
    const auto chosenMaps = maps(&why);
    if (!why.isEmpty())
        return;
    auto result = std::make_shared<Summary>();
    auto stop = m_stop;
    const bool skip = skipBad->isChecked();
    status->setText(u8("取り込んでいます…"));
    runInBackground([paths, chosenMaps, result, stop, skip, this] {
        const WriterLock lock = lockDataRoot(u8("CSV取り込み"));
        if (!lock.held()) {
            result->error = lockRefusal(lock);
            return;
        }
        Options o;
        o.skipBadRows = skip;
        o.maps = chosenMaps;
        o.progress = [this, stop](const QString& stage, int permille) {
            QMetaObject::invokeMethod(progress, "setValue", Qt::QueuedConnection, Q_ARG(int, permille));
            QMetaObject::invokeMethod(status, "setText", Qt::QueuedConnection, Q_ARG(QString, stage + u8("中…")));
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
        text = u8("取り込みました: 新しい日 %1、作り直した日 %2、レース %3、行 %4、除いた行 %5、ﾌｧｲﾙの桁に収まらず縮めた値 %6")
                   .arg(s.daysNew)
                   .arg(s.daysRebuilt)
                   .arg(s.races)
                   .arg(s.rows)
                   .arg(s.rowsSkipped)
                   .arg(s.valuesCut);
    if (s.ok() && s.firstDate > 0)
        text += u8("、期間 ") + dateRange(s.firstDate, s.lastDate);
    if (s.ok()) {
        QStringList saved;
        saveMaps(&saved);
        if (!saved.isEmpty())
            text += u8("。選んだ項目を %1 に保存しました").arg(saved.join(u8("、")));
    }
    status->setText(text);
    if (!s.problems.isEmpty())
        problems->setPlainText(s.problems.join(u'\n'));
}

void CsvImportWindow::setBusy(bool busy)
{
    for (QWidget* w : {static_cast<QWidget*>(addButton), static_cast<QWidget*>(removeButton),
                       static_cast<QWidget*>(importButton), static_cast<QWidget*>(skipBad), static_cast<QWidget*>(files),
                       static_cast<QWidget*>(columns), static_cast<QWidget*>(constants), static_cast<QWidget*>(addConstant),
                       static_cast<QWidget*>(removeConstant)})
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
