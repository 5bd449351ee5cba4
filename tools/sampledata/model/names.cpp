#include "model/names.h"

#include <QStringList>

namespace ts::model {

namespace {

using names::Reading;

std::vector<QString> words(const char* spaceSeparated)
{
    std::vector<QString> out;
    for (const QString& w : QString::fromUtf8(spaceSeparated).split(u' ', Qt::SkipEmptyParts))
        out.push_back(w);
    return out;
}

const char* const WordsA =
    "ブルー レッド ゴールド シルバー ホワイト ブラック グリーン スター サン ムーン スカイ ウインド ハヤテ "
    "イナズマ ミラクル ドリーム ロイヤル キング クイーン プリンス ラッキー ハッピー スーパー マイティ ハルノ "
    "アキノ ミスター ミス ダンシング フライング ワンダー セイント グランド ノーブル ファイン クリスタル マリン "
    "オーシャン アイアン ビッグ リトル ヤング ベスト トップ ミスティ サニー スノー レイン フォレスト ファースト "
    "ニュー モーニング イブニング スプリング サマー オータム ウインター ホーリー マジカル シャイン エレガント "
    "ルナ ソレイユ テンザン ヤマト ミヤコ アサヒ ユウヒ ヒカリ ツバサ カゼノ ホシノ ユメノ ハナノ";
const char* const WordsB =
    "ボーイ ガール スター キング クイーン ロード ホープ パワー マジック フラッシュ ライト ソング ダンサー "
    "ランナー ブレイブ ハート ウイング アロー ジェット ストーム サンダー レディ ローズ リリー ヒーロー チャンプ "
    "ファイター エース ビート ドーン ナイト ウェーブ フェアリー メロディ ロマン ジョイ スピリット タイガー ホーク "
    "イーグル ファルコン カイザー ミスト オーラ ルビー パール ダイヤ クラウン ゲート ブリッジ タワー リバー "
    "レイク ヒル フィールド ガーデン パレス キャッスル トレイン ロケット コメット オリオン ペガサス ドラゴン "
    "ライオン ウルフ ベル アイリス シャトル ブレイヴ";
const char* const SireA = "ノーザン サザン イースタン ウエスタン グレート ハイランド ロング ダーク ブライト ゴールデン "
                          "シルバー ミッド オールド ワイルド";
const char* const SireB = "ブリーズ パレス キャップ テイル ランド プリンス ルーラー ヴィクター ノート アロー ストーン "
                          "ピーク ショア フォート";

const Reading Families[] = {
    {"田中", "ﾀﾅｶ"},   {"佐藤", "ｻﾄｳ"},     {"鈴木", "ｽｽﾞｷ"},   {"高橋", "ﾀｶﾊｼ"},   {"伊藤", "ｲﾄｳ"},
    {"渡辺", "ﾜﾀﾅﾍﾞ"}, {"山本", "ﾔﾏﾓﾄ"},   {"中村", "ﾅｶﾑﾗ"},   {"小林", "ｺﾊﾞﾔｼ"},  {"加藤", "ｶﾄｳ"},
    {"吉田", "ﾖｼﾀﾞ"},  {"山田", "ﾔﾏﾀﾞ"},   {"佐々木", "ｻｻｷ"},  {"山口", "ﾔﾏｸﾞﾁ"},  {"松本", "ﾏﾂﾓﾄ"},
    {"井上", "ｲﾉｳｴ"},  {"木村", "ｷﾑﾗ"},    {"林", "ﾊﾔｼ"},      {"清水", "ｼﾐｽﾞ"},   {"山崎", "ﾔﾏｻﾞｷ"},
    {"森", "ﾓﾘ"},      {"池田", "ｲｹﾀﾞ"},   {"橋本", "ﾊｼﾓﾄ"},   {"石川", "ｲｼｶﾜ"},   {"前田", "ﾏｴﾀﾞ"},
    {"藤田", "ﾌｼﾞﾀ"},  {"岡田", "ｵｶﾀﾞ"},   {"後藤", "ｺﾞﾄｳ"},   {"長谷川", "ﾊｾｶﾞﾜ"}, {"村上", "ﾑﾗｶﾐ"},
    {"近藤", "ｺﾝﾄﾞｳ"}, {"石井", "ｲｼｲ"},    {"坂本", "ｻｶﾓﾄ"},   {"遠藤", "ｴﾝﾄﾞｳ"},  {"青木", "ｱｵｷ"},
    {"藤井", "ﾌｼﾞｲ"},  {"西村", "ﾆｼﾑﾗ"},   {"福田", "ﾌｸﾀﾞ"},   {"太田", "ｵｵﾀ"},    {"三浦", "ﾐｳﾗ"},
    {"藤原", "ﾌｼﾞﾜﾗ"}, {"岡本", "ｵｶﾓﾄ"},   {"松田", "ﾏﾂﾀﾞ"},   {"中川", "ﾅｶｶﾞﾜ"},  {"中野", "ﾅｶﾉ"},
    {"原田", "ﾊﾗﾀﾞ"},  {"小野", "ｵﾉ"},     {"竹内", "ﾀｹｳﾁ"},   {"金子", "ｶﾈｺ"},    {"和田", "ﾜﾀﾞ"},
};
const Reading Givens[] = {
    {"一郎", "ｲﾁﾛｳ"}, {"健一", "ｹﾝｲﾁ"}, {"浩二", "ｺｳｼﾞ"}, {"誠", "ﾏｺﾄ"},   {"勝", "ﾏｻﾙ"},     {"隆", "ﾀｶｼ"},
    {"博", "ﾋﾛｼ"},    {"茂", "ｼｹﾞﾙ"},   {"修", "ｵｻﾑ"},    {"正人", "ﾏｻﾄ"}, {"和也", "ｶｽﾞﾔ"},  {"達也", "ﾀﾂﾔ"},
    {"直樹", "ﾅｵｷ"},  {"秀樹", "ﾋﾃﾞｷ"}, {"幸雄", "ﾕｷｵ"},  {"義男", "ﾖｼｵ"}, {"清", "ｷﾖｼ"},     {"実", "ﾐﾉﾙ"},
    {"進", "ｽｽﾑ"},    {"明", "ｱｷﾗ"},    {"昇", "ﾉﾎﾞﾙ"},   {"剛", "ﾂﾖｼ"},   {"聡", "ｻﾄｼ"},     {"学", "ﾏﾅﾌﾞ"},
    {"徹", "ﾄｵﾙ"},    {"敏彦", "ﾄｼﾋｺ"}, {"信一", "ｼﾝｲﾁ"}, {"光男", "ﾐﾂｵ"}, {"英雄", "ﾋﾃﾞｵ"},  {"大介", "ﾀﾞｲｽｹ"},
    {"雄一", "ﾕｳｲﾁ"}, {"勇", "ｲｻﾑ"},    {"哲也", "ﾃﾂﾔ"},  {"康之", "ﾔｽﾕｷ"}, {"悟", "ｻﾄﾙ"},    {"守", "ﾏﾓﾙ"},
    {"功", "ｲｻｵ"},    {"稔", "ﾐﾉﾙ"},    {"昭二", "ｼｮｳｼﾞ"}, {"邦夫", "ｸﾆｵ"},
};
// Invited riders and trainers: one piece of name, kind "3".
const Reading Invited[] = {
    {"Ｔ．マーロウ", "T.ﾏｰﾛｳ"}, {"Ｍ．ケリガン", "M.ｹﾘｶﾞﾝ"}, {"Ｄ．オルセン", "D.ｵﾙｾﾝ"},
    {"Ｊ．ヴァレリ", "J.ｳﾞｧﾚﾘ"}, {"Ｐ．ブラント", "P.ﾌﾞﾗﾝﾄ"},
};
const char* const InvitedTrainers[] = {"Ｒ．ハーディ", "Ｅ．ロッシ"};

const char* const GradedNames =
    "白鷺賞 月影記念 朱雀ステークス 銀杏賞 星雲賞 蒼穹記念 秋嶺ステークス 翠嶺賞 青嵐賞 玄武記念 白虎賞 "
    "飛燕ステークス 瑞穂賞 若葉賞";
const char* const SpecialNames =
    "秋風特別 白樺特別 紅葉特別 野分特別 山吹特別 初霜特別 稲穂特別 夕月特別 錦秋特別 桔梗特別 萩特別 "
    "芙蓉特別 鈴虫特別 竜胆特別 十六夜特別 名月特別 秋桜特別 月見特別 長月特別 神無月特別";
const char* const StakesNames =
    "富嶽ステークス 秋嶺ステークス 琥珀ステークス 瑠璃ステークス 翡翠ステークス 紫苑ステークス "
    "天狼ステークス 北斗ステークス 昴ステークス 銀河ステークス";

const char* const Trades = "商事 ファーム 牧場 レーシング 興産 物産";

// Full-width katakana and the half-width forms (dakuten and handakuten become a second character).
const char16_t FullKana[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
const char16_t HalfKana[] = u"ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
const char16_t Voiced[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
const char16_t VoicedBase[] = u"カキクケコサシスセソタチツテトハヒフヘホ";
const char16_t SemiVoiced[] = u"パピプペポ";
const char16_t SemiVoicedBase[] = u"ハヒフヘホ";

} // namespace

namespace names {
const std::vector<QString>& horseWordsA() { static const auto w = words(WordsA); return w; }
const std::vector<QString>& horseWordsB() { static const auto w = words(WordsB); return w; }
const std::vector<QString>& sireWordsA() { static const auto w = words(SireA); return w; }
const std::vector<QString>& sireWordsB() { static const auto w = words(SireB); return w; }
const std::vector<QString>& ownerTrades() { static const auto w = words(Trades); return w; }
const std::vector<QString>& gradedRaces() { static const auto w = words(GradedNames); return w; }
const std::vector<QString>& specialRaces() { static const auto w = words(SpecialNames); return w; }
const std::vector<QString>& stakesRaces() { static const auto w = words(StakesNames); return w; }
std::span<const Reading> families() { return Families; }
std::span<const Reading> givens() { return Givens; }
std::span<const Reading> invitedRiders() { return Invited; }
std::span<const char* const> invitedTrainers() { return InvitedTrainers; }
} // namespace names

QString halfWidth(const QString& text)
{
    const QStringView full(FullKana), half(HalfKana), voiced(Voiced), voicedBase(VoicedBase),
        semi(SemiVoiced), semiBase(SemiVoicedBase);
    QString out;
    for (const QChar c : text) {
        if (const qsizetype i = full.indexOf(c); i >= 0)
            out += half[i];
        else if (const qsizetype v = voiced.indexOf(c); v >= 0)
            out += QString(half[full.indexOf(voicedBase[v])]) + u'ﾞ';
        else if (const qsizetype s = semi.indexOf(c); s >= 0)
            out += QString(half[full.indexOf(semiBase[s])]) + u'ﾟ';
        else if (c == u'ヴ')
            out += u"ｳﾞ";
        else if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            out += QChar(c.unicode() - 0xFF01 + 0x21); // full-width letters, digits and signs
        else if (c == u'　')
            out += u' ';
        else
            out += c;
    }
    return out;
}

} // namespace ts::model
