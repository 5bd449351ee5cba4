#include "import/filing.h"

#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/recordfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace ts::import {

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// A member the module leaves in the working directory and the suffix of its filed name.
struct Member {
    const char* extracted;
    const char* suffix;
};

struct Design {
    const char* pattern;
    std::vector<Member> members; // the day's identity is read from the first
    Field course, year, kai, nithi;
    const char* foreign; // the message for an archive that does not yield the members
};

const Design& design(Kind kind)
{
    static const Design raceData = {
        "9*.lzh",
        {{"jra#den1.dat", ".dat"}, {"jra#umaj.dat", ".ddt"}},
        card::Course, card::Year, card::Kai, card::Nithi,
        "%1 から jra#den1.dat と jra#umaj.dat を取り出せませんでした。"
        "壊れているか、競走馬データのアーカイブではありません。",
    };
    static const Design results = {
        "s*.lzh",
        {{"jra#sei1.dat", ".sei"}},
        results::Course, results::Year, results::Kai, results::Nithi,
        "%1 から jra#sei1.dat を取り出せませんでした。壊れているか、成績データのアーカイブではありません。",
    };
    return kind == Kind::RaceData ? raceData : results;
}

QString statusText(Status s)
{
    switch (s) {
    case Status::NewRacecourse: return u8("新たに開催場所、回を作成しました");
    case Status::NewMeeting: return u8("新たに開催回を追加しました");
    case Status::Filed: return u8("終わりました");
    case Status::AlreadyFiled: return u8("もう解凍してますよ");
    case Status::Failed: break;
    }
    return {};
}

Outcome completed(Status s) { return {s, statusText(s), {}}; }
Outcome failure(const QString& text) { return {Status::Failed, text, {}}; }

// The size of the text buffer the original handed to the module.
constexpr int BufferSize = 8000;
using LhaFunction = int (*)(const char*, char*, int);

// Has the module extract the archive into `folder`, which is the working directory for the two
// calls. *report gets the module's own text (what it refused and why).
bool extract(const QString& archivePath, const QString& folder, QString* report, QString* error)
{
    QLibrary module(install::lhaModulePath());
    const auto lha = reinterpret_cast<LhaFunction>(module.resolve("LHA"));
    if (!lha) {
        *error = u8("解凍モジュールを読み込めません (%1)").arg(module.errorString());
        return false;
    }
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(folder)) {
        *error = u8("作業フォルダ %1 に移れません").arg(folder);
        return false;
    }
    std::vector<char> buffer(BufferSize, '\0');
    lha("", buffer.data(), 0);
    const QByteArray command = "x " + QFile::encodeName(archivePath);
    lha(command.constData(), buffer.data(), BufferSize);
    QDir::setCurrent(previous);
    buffer.back() = '\0';
    *report = QString::fromUtf8(buffer.data()).trimmed();
    return true;
}

struct DayName {
    QString course, year, kai, nithi;
    QString base() const { return year + course + kai + nithi; }
};

// The header's texts become a folder and file names: they may hold no folder separator or control
// character, and the meeting number may not name the racecourse folder itself.
bool usable(const DayName& d)
{
    for (const QString* part : {&d.year, &d.kai, &d.nithi}) {
        if (part->isEmpty() || part->contains(u'/'))
            return false;
        for (QChar c : *part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
    }
    return d.kai != u".";
}

std::optional<DayName> readHeader(const QString& path, const Design& d)
{
    RecordFile f;
    if (!f.open(path) || f.eofAt(d.nithi.pos))
        return std::nullopt;
    DayName day{racecourseNameByNumber(f.number(d.course)), f.text(d.year), f.text(d.kai), f.text(d.nithi)};
    if (!usable(day))
        return std::nullopt;
    return day;
}

// Creates the racecourse and meeting folders that are missing and says which case it was.
std::optional<Status> prepareFolders(const DayName& day, QString* error)
{
    const QString course = root::racecourse(day.course);
    const QString meeting = root::meeting(day.course, day.kai);
    if (!fs::folderExists(course)) {
        if (!fs::createFolder(course)) {
            *error = u8("フォルダ %1 を作成できません").arg(course);
            return std::nullopt;
        }
        if (!fs::createFolder(meeting)) {
            QDir().rmdir(course); // an empty racecourse folder would offer a racecourse with no meeting
            *error = u8("フォルダ %1 を作成できません").arg(meeting);
            return std::nullopt;
        }
        return Status::NewRacecourse;
    }
    if (!fs::folderExists(meeting)) {
        if (!fs::createFolder(meeting)) {
            *error = u8("フォルダ %1 を作成できません").arg(meeting);
            return std::nullopt;
        }
        return Status::NewMeeting;
    }
    return Status::Filed;
}

// Moves every member or none: when a move fails, the members moved before go back.
Outcome moveAll(const QStringList& from, const QStringList& to, Status done)
{
    for (qsizetype i = 0; i < from.size(); ++i) {
        const fs::Move m = fs::moveNoReplace(from[i], to[i]);
        if (m.result == fs::MoveResult::Moved)
            continue;
        QString undoError;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const fs::Move back = fs::moveNoReplace(to[j], from[j]);
            if (back.result != fs::MoveResult::Moved)
                undoError += u8("\n%1 を元に戻せませんでした").arg(to[j]);
        }
        if (m.result == fs::MoveResult::TargetExists && undoError.isEmpty())
            return completed(Status::AlreadyFiled);
        const QString why = m.result == fs::MoveResult::TargetExists ? u8("同じ名前のファイルがあります") : m.error;
        return failure(u8("%1 を %2 へ移動できません: %3").arg(QFileInfo(from[i]).fileName(), to[i], why)
                       + undoError);
    }
    return completed(done);
}

} // namespace

QString pattern(Kind kind) { return QString::fromUtf8(design(kind).pattern); }

std::optional<Kind> kindOf(const QString& fileName)
{
    for (Kind k : {Kind::RaceData, Kind::Results}) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern(k)),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return k;
    }
    return std::nullopt;
}

Outcome fileArchive(Kind kind, const QString& archivePath, bool deleteArchive)
{
    const Design& d = design(kind);
    const QString archiveName = QFileInfo(archivePath).fileName();
    if (!QFileInfo(archivePath).isFile())
        return failure(u8("%1 がありません").arg(archivePath));
    const QString filedFolder = kind == Kind::RaceData ? root::kaisai() : root::seiseki();
    if (!fs::folderExists(filedFolder))
        return failure(u8("フォルダ %1 がありません").arg(filedFolder));

    // The members are extracted into a folder of their own inside the data root, so that nothing an
    // archive holds can land beside the program's files, and every leftover goes with the folder.
    QTemporaryDir staging(root::dir() + u".unpack-XXXXXX");
    if (!staging.isValid())
        return failure(u8("作業フォルダを作成できません (%1)").arg(staging.errorString()));
    const QString work = staging.path() + u'/';
    QString report, error;
    if (!extract(QFileInfo(archivePath).absoluteFilePath(), work, &report, &error))
        return failure(error);

    QStringList from;
    for (const Member& m : d.members) {
        from << work + QString::fromUtf8(m.extracted);
        if (!QFileInfo(from.last()).isFile())
            return failure(u8(d.foreign).arg(archiveName) + (report.isEmpty() ? QString() : u'\n' + report));
    }
    const auto day = readHeader(from.first(), d);
    if (!day)
        return failure(u8("%1 の先頭の開催場、年、回、日が読めません").arg(QString::fromUtf8(d.members.front().extracted)));

    const QString target = kind == Kind::RaceData ? root::meeting(day->course, day->kai) : root::seiseki();
    QStringList to;
    for (const Member& m : d.members)
        to << target + day->base() + QString::fromUtf8(m.suffix);

    Outcome outcome;
    if (std::any_of(to.cbegin(), to.cend(), [](const QString& t) { return fs::exists(t); })) {
        outcome = completed(Status::AlreadyFiled);
    } else {
        std::optional<Status> folders = Status::Filed;
        if (kind == Kind::RaceData)
            folders = prepareFolders(*day, &error);
        if (!folders)
            return failure(error);
        outcome = moveAll(from, to, *folders);
        if (outcome.failed())
            return outcome;
    }
    if (deleteArchive && !fs::remove(archivePath))
        outcome.deleteError = u8("%1 を消去できません").arg(archivePath);
    return outcome;
}

} // namespace ts::import
