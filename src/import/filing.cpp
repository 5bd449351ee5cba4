#include "import/filing.h"

#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/recordfile.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace ts::import {

namespace {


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
    case Status::NewRacecourse: return u"新たに開催場所、回を作成しました"_s;
    case Status::NewMeeting: return u"新たに開催回を追加しました"_s;
    case Status::Filed: return u"終わりました"_s;
    case Status::AlreadyFiled: return u"もう解凍してますよ"_s;
    case Status::PartlyFiled: return u"欠けていたﾌｧｲﾙを補いました"_s;
    case Status::FiledDiffers: return u"解凍済みのﾌｧｲﾙと内容が違います"_s;
    case Status::Failed: break;
    }
    return {};
}

Outcome completed(Status s) { return {s, statusText(s), {}}; }
Outcome failure(const QString& text) { return {Status::Failed, text, {}}; }

// The size of the text buffer the original handed to the module.
constexpr int BufferSize = 8000;
using LhaFunction = int (*)(const char*, char*, int);

// Has the module extract the members of the archive at `archivePath` into `folder`, which is the
// working directory for the two calls; nothing else the archive holds is written. *report gets the
// module's own text (what it refused and why).
bool extract(const QString& archivePath, const Design& d, const QString& folder, QString* report, QString* error)
{
    QLibrary module(install::lhaModulePath());
    const auto lha = reinterpret_cast<LhaFunction>(module.resolve("LHA"));
    if (!lha) {
        *error = u"解凍モジュールを読み込めません (%1)"_s.arg(module.errorString());
        return false;
    }
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(folder)) {
        *error = u"作業フォルダ %1 に移れません"_s.arg(folder);
        return false;
    }
    std::vector<char> buffer(BufferSize, '\0');
    lha("", buffer.data(), 0);
    QByteArray command = "x " + QFile::encodeName(archivePath);
    for (const Member& m : d.members)
        command += '\n' + QByteArray(m.extracted);
    lha(command.constData(), buffer.data(), BufferSize);
    QDir::setCurrent(previous);
    buffer.back() = '\0';
    *report = u8(buffer.data()).trimmed();
    return true;
}

// The first line of a failed extraction says in words what the module's report says in detail:
// the report's line about the missing member, or about the archive as a whole.
QString extractionFailure(const Design& d, const QString& archiveName, const QString& missing, const QString& report)
{
    static const std::pair<const char*, const char*> MemberProblems[] = {
        {"damaged", "%1 が壊れていて、%2 を取り出せませんでした。"},
        {"too large", "%1 の %2 は大きすぎて、取り出せませんでした。"},
        {"not written", "%1 の %2 を書き出せませんでした。"},
        {"refused", "%1 の %2 は取り出せない種類のファイルです。"},
    };
    QString what;
    for (const QString& line : report.split(u'\n')) {
        const QString name = line.section(u": "_s, 0, 0);
        const QString kind = line.section(u": "_s, 1, 1);
        if (name.compare(missing, Qt::CaseInsensitive) == 0) {
            for (const auto& [k, text] : MemberProblems)
                if (kind == QLatin1String(k))
                    what = u8(text).arg(archiveName, missing);
            if (!what.isEmpty())
                break;
        } else if (name == u"archive" && kind == u"unreadable") {
            what = u"%1 は壊れているか、LHA のアーカイブではありません。"_s.arg(archiveName);
        }
    }
    if (what.isEmpty())
        what = u8(d.foreign).arg(archiveName);
    return report.isEmpty() ? what : what + u'\n' + report;
}

// Staging folders are the program's own: ".unpack-" and six letters or digits, in the data root.
constexpr const char* StagingPrefix = ".unpack-";

// The folder one run extracts into; it goes with everything left in it.
struct Staging {
    QString path;
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// The extracted file of the member's name, whatever the letter case the packer stored; the module
// writes at most one.
QString extractedAs(const QString& folder, const char* member)
{
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(QLatin1String(member), Qt::CaseInsensitive) == 0)
            return folder + f;
    return {};
}

// The module refused a second member of the name in another letter case: which one is the day's
// is not for the program to guess.
bool nameTwice(const QString& report, const char* member)
{
    for (const QString& line : report.split(u'\n'))
        if (line.section(u": "_s, 0, 0).compare(QLatin1String(member), Qt::CaseInsensitive) == 0
            && line.section(u": "_s, 2) == u"another member has this name")
            return true;
    return false;
}

// The horse file holds one record for every runner of the card's races, in order; one of another
// length is another day's and would show other horses under the card.
bool belongTogether(const QString& cardPath, const QString& horsePath)
{
    RecordFile card;
    if (!card.open(cardPath))
        return false;
    qint64 runners = 0;
    for (int r = 1; r <= card::MaxRaces && !card.eofAt(card::raceBase(r) + card::Runners.pos + card::Runners.bytes - 1); ++r)
        runners += card::runnersOf(card, r);
    return QFileInfo(horsePath).size() == runners * horse::RecordSize;
}

// Takes back folders a failed run made (an empty racecourse folder would offer a racecourse with
// no meeting), the last made first.
void removeFolders(const QStringList& created)
{
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        QDir().rmdir(*it);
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

// Creates the racecourse and meeting folders that are missing and says which case it was;
// *created gets the folders made, last made last.
std::optional<Status> prepareFolders(const DayName& day, QStringList* created, QString* error)
{
    const QString course = root::racecourse(day.course);
    const QString meeting = root::meeting(day.course, day.kai);
    const Status status = !fs::folderExists(course) ? Status::NewRacecourse
        : !fs::folderExists(meeting)                ? Status::NewMeeting
                                                    : Status::Filed;
    QString why;
    for (const QString& folder : {course, meeting}) {
        if (fs::folderExists(folder))
            continue;
        if (!fs::createFolder(folder, &why)) {
            removeFolders(*created);
            *error = u"フォルダ %1 を作成できません (%2)"_s.arg(folder, why);
            return std::nullopt;
        }
        *created << folder;
    }
    return status;
}

enum class Filed { No, Same, Differs };
std::optional<Filed> compareFiled(const QString& member, const QString& target, QString* error);

// Moves every member or none: when a move fails, the members this run moved go back. A target that
// appeared since it was looked at counts as filed when it is the member byte for byte.
Outcome moveAll(const QStringList& from, const QStringList& to, Status done)
{
    std::vector<fs::Move> moved(std::size_t(from.size()), fs::Move{fs::MoveResult::Failed, {}});
    for (qsizetype i = 0; i < from.size(); ++i) {
        const fs::Move m = fs::moveNoReplace(from[i], to[i]);
        moved[std::size_t(i)] = m;
        if (m.result == fs::MoveResult::Moved)
            continue;
        QString why = m.error;
        std::optional<Filed> there;
        if (m.result == fs::MoveResult::TargetExists) {
            there = compareFiled(from[i], to[i], &why);
            if (there == Filed::Same)
                continue;
        }
        QString undoError;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const fs::Move& mine = moved[std::size_t(j)];
            if (mine.result != fs::MoveResult::Moved)
                continue;
            // Only a file this run put there goes back.
            if (!fs::isMoved(to[j], mine) || fs::moveNoReplace(to[j], from[j]).result != fs::MoveResult::Moved)
                undoError += u"\n%1 を元に戻せませんでした"_s.arg(to[j]);
        }
        if (there == Filed::Differs && undoError.isEmpty())
            return completed(Status::FiledDiffers);
        if (there == Filed::Differs)
            why = statusText(Status::FiledDiffers);
        return failure(u"%1 を %2 へ移動できません: %3"_s.arg(QFileInfo(from[i]).fileName(), to[i], why)
                       + undoError);
    }
    return completed(done);
}

// Whether `target` is there, and whether it is the extracted `member` byte for byte.
std::optional<Filed> compareFiled(const QString& member, const QString& target, QString* error)
{
    const QFileInfo t(target);
    if (!t.exists() && !t.isSymLink())
        return Filed::No;
    const QFileInfo m(member);
    if (t.isSymLink() || !t.isFile() || t.size() != m.size())
        return Filed::Differs;
    QByteArray memberBytes, filedBytes;
    QString why;
    if (!fs::readFile(member, m.size(), &memberBytes, &why) || !fs::readFile(target, m.size(), &filedBytes, &why)) {
        *error = u"%1 を読めません: %2"_s.arg(target, why);
        return std::nullopt;
    }
    return memberBytes == filedBytes ? Filed::Same : Filed::Differs;
}

} // namespace

QString pattern(Kind kind) { return u8(design(kind).pattern); }

void clearStaging()
{
    static const QRegularExpression name(u"^\\.unpack-[A-Za-z0-9]{6}$"_s);
    const QFileInfoList entries = QDir(root::dir()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries)
        if (!e.isSymLink() && name.match(e.fileName()).hasMatch())
            QDir(e.absoluteFilePath()).removeRecursively();
}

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
    // Read through the descriptor and deleted only while its name still denotes it: an archive put
    // in its place meanwhile is neither mixed into this run nor deleted unfiled.
    QString error;
    fs::HeldFile archive = fs::HeldFile::open(archivePath, &error);
    if (!archive.isOpen())
        return failure(fs::exists(archivePath)
                           ? u"%1 を読めません (%2)"_s.arg(archivePath, error)
                           : u"%1 がありません"_s.arg(archivePath));
    const QString filedFolder = kind == Kind::RaceData ? root::kaisai() : root::seiseki();
    if (!fs::folderExists(filedFolder))
        return failure(u"フォルダ %1 がありません"_s.arg(filedFolder));

    // The members are extracted into a folder of their own inside the data root, so that nothing an
    // archive holds can land beside the program's files, and every leftover goes with the folder.
    Staging staging;
    staging.path = fs::createUniqueFolder(root::dir() + QLatin1String(StagingPrefix) + u"XXXXXX", &error);
    if (staging.path.isEmpty())
        return failure(u"作業フォルダを作成できません (%1)"_s.arg(error));
    const QString work = staging.path + u'/';
    QString report;
    if (!extract(archive.readPath(), d, work, &report, &error))
        return failure(error);

    QStringList from;
    for (const Member& m : d.members) {
        if (nameTwice(report, m.extracted))
            return failure(u"%1 に %2 が大文字と小文字を違えて複数あります"_s.arg(archiveName, u8(m.extracted)));
        const QString found = extractedAs(work, m.extracted);
        if (found.isEmpty())
            return failure(extractionFailure(d, archiveName, u8(m.extracted), report));
        from << found;
    }
    const auto day = readHeader(from.first(), d);
    if (!day)
        return failure(u"%1 の先頭の開催場、年、回、日が読めません"_s.arg(u8(d.members.front().extracted)));
    if (kind == Kind::RaceData && !belongTogether(from[0], from[1]))
        return failure(u"%1: 出馬表と馬ﾌｧｲﾙが合いません (jra#umaj.dat の大きさが出走馬の数と違います)"_s.arg(archiveName));

    const QString target = kind == Kind::RaceData ? root::meeting(day->course, day->kai) : root::seiseki();
    QStringList to;
    for (const Member& m : d.members)
        to << target + day->base() + u8(m.suffix);

    // What is filed stays; only the files still missing move, and only when the ones there are the
    // archive's own. So a re-run after an interruption completes the day.
    QStringList moveFrom, moveTo;
    bool differs = false;
    for (qsizetype i = 0; i < from.size(); ++i) {
        const auto filed = compareFiled(from[i], to[i], &error);
        if (!filed)
            return failure(error);
        differs = differs || *filed == Filed::Differs;
        if (*filed == Filed::No) {
            moveFrom << from[i];
            moveTo << to[i];
        }
    }
    if (differs)
        return completed(Status::FiledDiffers);

    Outcome outcome = completed(Status::AlreadyFiled);
    if (!moveFrom.isEmpty()) {
        std::optional<Status> folders = Status::Filed;
        QStringList created;
        if (kind == Kind::RaceData)
            folders = prepareFolders(*day, &created, &error);
        if (!folders)
            return failure(error);
        outcome = moveAll(moveFrom, moveTo, moveFrom.size() == from.size() ? *folders : Status::PartlyFiled);
        if (!outcome.filed()) {
            removeFolders(created);
            return outcome;
        }
    }
    if (deleteArchive) {
        switch (archive.removeName(&error)) {
        case fs::HeldFile::Removal::Removed: break;
        case fs::HeldFile::Removal::Replaced:
            outcome.deleteError = u"解凍中に書庫が置き換えられました。%1 は消去せずに残します"_s.arg(archivePath);
            break;
        case fs::HeldFile::Removal::Failed:
            outcome.deleteError = u"%1 を消去できません (%2)"_s.arg(archivePath, error);
            break;
        }
    }
    return outcome;
}

} // namespace ts::import
