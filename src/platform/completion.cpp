#include "platform/completion.h"

using namespace Qt::StringLiterals;

namespace ts::completion {

QString answer(Kind kind, const QStringList& candidates, const QString& prefix)
{
    QString text;
    switch (kind) {
    case Kind::Words: text = u"words\n"_s; break;
    case Kind::Directories: text = u"dirs\n"_s; break;
    case Kind::Files: text = u"files\n"_s; break;
    case Kind::Archives: text = u"archives\n"_s; break;
    }
    for (const QString& word : candidates)
        if (word.startsWith(prefix))
            text += word + u'\n';
    return text;
}

Line line(const QStringList& args)
{
    bool ok = false;
    const qsizetype index = args.value(0).toLongLong(&ok);
    if (!ok || index < 1 || index > args.size() - 1)
        return {{}, -1};
    return {args.mid(1), index};
}

} // namespace ts::completion
