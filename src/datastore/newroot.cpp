#include "datastore/newroot.h"

#include "datastore/settingsfile.h"
#include "platform/datatree.h"
#include "platform/newfile.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts::newroot {

namespace {

bool makeFolder(Report& r, const QString& name)
{
    const QString path = r.dir + name;
    if (QFileInfo(path).isDir()) {
        r.kept << name;
        return true;
    }
    if (!QDir().mkpath(path)) {
        r.error = u"フォルダ %1 を作れません"_s.arg(path);
        return false;
    }
    r.created << name;
    return true;
}

bool placeFile(Report& r, const QString& name, const QByteArray& bytes)
{
    fs::removeTemporaries(r.dir + name); // of a run that was killed
    const fs::Move m = fs::createNew(r.dir + name, bytes);
    switch (m.result) {
    case fs::MoveResult::Moved: r.created << name; return true;
    case fs::MoveResult::TargetExists: r.kept << name; return true;
    case fs::MoveResult::Failed: break;
    }
    r.error = u"%1 を作れません: %2"_s.arg(r.dir + name, m.error);
    return false;
}

bool copyFrom(Report& r, const QString& sourceDir, const char* fileName)
{
    const QString name = u8(fileName);
    if (fs::exists(r.dir + name)) {
        fs::removeTemporaries(r.dir + name); // of a run that was killed
        r.kept << name;
        return true;
    }
    QByteArray bytes;
    QString error;
    if (!fs::readFile(sourceDir + u'/' + name, 64 << 20, &bytes, &error)) {
        r.error = u"%1 を読めません: %2"_s.arg(sourceDir + u'/' + name, error);
        return false;
    }
    return placeFile(r, name, bytes);
}

bool settingsFile(Report& r, const char* iniName, const char* names, int padding)
{
    return placeFile(r, u8(iniName),
                     settings::encoded(u8(names), padding));
}
} // namespace

Report create(const QString& dir, const QString& sourceDir, const std::function<QString(const QString& dir)>& beforeWriting)
{
    Report r;
    const QString abs = QFileInfo(dir).absoluteFilePath();
    r.dir = abs.endsWith(u'/') ? abs : abs + u'/';
    if (QFileInfo(abs).exists() && !QFileInfo(abs).isDir()) {
        r.error = u"%1 はフォルダではありません"_s.arg(abs);
        return r;
    }
    if (!QFileInfo(abs).isDir()) {
        if (!QDir().mkpath(abs)) {
            r.error = u"フォルダ %1 を作れません"_s.arg(abs);
            return r;
        }
        r.createdFolder = true;
    }
    if (beforeWriting) {
        r.error = beforeWriting(r.dir);
        if (!r.ok())
            return r;
    }
    // The two filed-data folders are made at every start of the windowed program; making them here
    // lets turfscan-cli import file into a root it has just laid out.
    const std::function<bool()> steps[] = {
        [&] { return makeFolder(r, u"lzh/"_s); },
        [&] { return makeFolder(r, u"開催場/"_s); },
        [&] { return makeFolder(r, u"成績/"_s); },
        [&] { return copyFrom(r, sourceDir, StandardTimeName); },
        [&] { return copyFrom(r, sourceDir, JockeyFileName); },
        [&] { return copyFrom(r, sourceDir, TrainerFileName); },
        [&] { return copyFrom(r, sourceDir, HelpFileName); },
        [&] { return settingsFile(r, KishuIniName, JockeyFileName, settings::KishuPadding); },
        [&] { return settingsFile(r, ChouIniName, TrainerFileName, settings::ChouPadding); },
    };
    for (const auto& step : steps)
        if (!step())
            break;
    return r;
}

} // namespace ts::newroot
