#include "import/incoming.h"

#include "platform/datatree.h"
#include "platform/newfile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts::import {

namespace {

std::optional<QByteArray> contents(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
} // namespace

Incoming bringIn(const QString& path)
{
    const QFileInfo source(path);
    Incoming in{Arrival::Failed, kindOf(source.fileName()), source.fileName(), {}};
    if (!in.kind) {
        in.arrival = Arrival::NotAnArchive;
        in.text = u"%1 は競走馬データ (9*.lzh) でも成績データ (s*.lzh) でもありません。"_s.arg(in.name);
        return in;
    }
    const QString target = root::lzh() + in.name;
    if (source.isFile() && QFileInfo(target).canonicalFilePath() == source.canonicalFilePath()) {
        in.arrival = Arrival::AlreadyThere;
        return in;
    }
    const std::optional<QByteArray> bytes = contents(path);
    if (!bytes) {
        in.text = u"%1 を読めません。"_s.arg(source.absoluteFilePath());
        return in;
    }
    const fs::Move m = fs::createNew(target, *bytes);
    switch (m.result) {
    case fs::MoveResult::Moved:
        in.arrival = Arrival::Copied;
        break;
    case fs::MoveResult::TargetExists:
        if (contents(target) == bytes) {
            in.arrival = Arrival::AlreadyThere;
        } else {
            in.arrival = Arrival::NameTaken;
            in.text = u"lzh フォルダには同じ名前の別のファイル %1 があります。置き換えずに、lzh にある方を選んでおきます。"_s
                          .arg(in.name);
        }
        break;
    case fs::MoveResult::Failed:
        in.text = u"%1 を lzh フォルダにコピーできません: %2"_s.arg(in.name, m.error);
        break;
    }
    return in;
}

} // namespace ts::import
