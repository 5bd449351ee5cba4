// The jockey and trainer lookup: input = "Kishu.ini" | "Chou.ini" | jockey file | trainer file |
// codes (four bytes each, as a race card holds them). The reference files are opened through the
// settings files as opening a race day does; every code is then looked up as the runner board and
// the jockey and trainer details window look it up.
#include "dataroot.h"
#include "fuzzsupport.h"

#include "analysis/prediction/prediction.h"
#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecourse.h"
#include "model/season.h"

using namespace ts;

namespace {

constexpr int MaxCodes = 16;

const QString& dataRoot()
{
    static const QString dir = [] {
        const QString d = fuzz::scratch() + u"root/";
        TS_FUZZ_CHECK(fuzz::setDataRoot(d));
        fuzz::write(d + QString::fromUtf8(StandardTimeName), model::standardTimeFile(model::realisticStandardTimes()));
        return root::dir();
    }();
    return dir;
}

// The details window: full name, affiliation, stable, graded-race wins and every statistics entry.
void readDetails(const FileTable& files, const people::Layout& l, const QByteArray& code)
{
    const bool trainer = &l == &people::Trainer;
    const RecordFile& f = files.at(trainer ? TrainerFileNo : JockeyFileNo);
    const std::optional<qint64> r = people::find(f, l, code);
    if (!r)
        return;
    TS_FUZZ_CHECK(*r % l.recordSize == 0 && *r + l.recordSize <= f.size());
    TS_FUZZ_CHECK(f.bytes(*r + l.code.pos, l.code.bytes) == code);
    people::fullName(f, l, *r);
    affiliationText(f.text(l.kind, *r));
    if (!trainer) {
        const QByteArray stable = f.raw(people::JockeyStable, *r);
        if (const auto t = people::find(files.at(TrainerFileNo), people::Trainer, stable))
            people::fullName(files.at(TrainerFileNo), people::Trainer, *t);
    }
    for (int w = 1; w <= 3; ++w) {
        const qint64 b = people::winBase(*r, l, w);
        racecourseNameOrEmpty(f.text(people::WinCourse, b));
        winGradeText(f.text(people::WinGrade, b));
        f.text(people::WinRaceName, b);
        f.text(people::WinHorse, b);
    }
    for (int block : {l.thisYearCourses, l.lastYearCourses, l.thisYearDistances, l.lastYearDistances}) {
        if (block == 0)
            continue;
        for (int k = 1; k <= (block == l.thisYearDistances || block == l.lastYearDistances ? 6 : 18); ++k) {
            const auto c = horse::counts(f, people::statsBase(*r, block, k));
            for (int n : c)
                TS_FUZZ_CHECK(n >= 0 && n <= 999);
            const int rate = prediction::topTwoRate(c[0], c[1], c[2], c[3]);
            TS_FUZZ_CHECK(rate >= 0 && rate <= 100);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString& dir = dataRoot();
    const auto part = fuzz::split(data, size, 5);
    fuzz::write(dir + QString::fromUtf8(KishuIniName), part[0]);
    fuzz::write(dir + QString::fromUtf8(ChouIniName), part[1]);
    fuzz::write(dir + u"kishu.dat", part[2]);
    fuzz::write(dir + u"chou.dat", part[3]);

    FileTable files;
    const openday::ReferenceResult opened = openday::openReferenceFiles(files);
    if (opened != openday::ReferenceResult::Opened) {
        TS_FUZZ_CHECK(!openday::message(opened).isEmpty());
        TS_FUZZ_CHECK(!files.isOpen(StandardTimeFileNo) && !files.isOpen(KishuIniNo) && !files.isOpen(ChouIniNo));
        return 0;
    }
    TS_FUZZ_CHECK(files.isOpen(JockeyFileNo) && files.isOpen(TrainerFileNo) && files.isOpen(StandardTimeFileNo));

    const QByteArrayView codes = part[4];
    for (qsizetype at = 0; at < codes.size() && at < 4 * MaxCodes; at += 4) {
        const QByteArray code = codes.sliced(at, std::min<qsizetype>(4, codes.size() - at)).toByteArray();
        TS_FUZZ_CHECK(!people::boardJockeyName(files.at(JockeyFileNo), code).isEmpty());
        const people::BoardTrainer t = people::boardTrainer(files.at(TrainerFileNo), code);
        TS_FUZZ_CHECK(!t.name.isEmpty() && t.affiliation.size() == 1);
        readDetails(files, people::Jockey, code);
        readDetails(files, people::Trainer, code);
    }
    return 0;
}
