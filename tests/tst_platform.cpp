#include "platform/cp932.h"
#include "platform/recordfile.h"

#include <QTemporaryDir>
#include <QTest>

class TstPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cp932RoundTrip()
    {
        const QString s = QString::fromUtf8("東京ﾀｰﾌ①㎏\\~");
        const QByteArray b = ts::cp932::encode(s);
        QCOMPARE(ts::cp932::decode(b), s);
        QCOMPARE(b.right(2), QByteArray("\\~"));
    }
};

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
