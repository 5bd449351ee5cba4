#pragma once
// Real LHA archives made with the system's `lha a`, the way users receive race data.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace ts::model {

struct Member {
    QString name;
    QByteArray bytes;
};

// Builds `archivePath` (replacing it) from `members`, written into a scratch folder first and
// stamped `stamp` so that the same members give the same archive. `lha a` is never run without
// members: with none it would empty the archive. False with *error set on failure.
bool makeLhaArchive(const QString& archivePath, const std::vector<Member>& members, const QDateTime& stamp,
                    QString* error = nullptr);

} // namespace ts::model
