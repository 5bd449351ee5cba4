#include "shell/ui/form13.h"

#include "datastore/settingsfile.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts::shell {

namespace {
using namespace ui::colors;
using namespace ts::ui;

std::vector<Spec> controls()
{
    const FontSpec system{SystemFont, 13.5, true};
    return {
        {Kind::Label, u"Label1"_s, 150, 120, 3405, 315, u"騎手ﾌｧｲﾙﾃﾞｨﾚｸﾄﾘｰ"_s, system, {}, {}, Center},
        {Kind::Label, u"Label2"_s, 120, 990, 3435, 285, u"調教師ﾌｧｲﾙﾃﾞｨﾚｸﾄﾘｰ"_s, system, {}, {}, Center},
        {Kind::Label, u"Label3"_s, 60, 1740, 3915, 405, u"これらのﾌｧｲﾙの指定はフルパスで"_s, system, {}, {}, Center},
        {Kind::Edit, u"Text1"_s, 150, 480, 3405, 405, {}},
        {Kind::Edit, u"Text2"_s, 120, 1290, 3435, 405, {}},
        {Kind::Button, u"OK"_s, 3690, 270, 915, 645, u"OK"_s, {Mincho, 18, true}},
        {Kind::Button, u"CANCEL"_s, 3690, 1020, 915, 555, u"ｷｬﾝｾﾙ"_s, system},
    };
}

struct IniFile {
    int no;
    const char* name;
    int padding;
    const char* what; // for the messages
};
const IniFile kishuIni{KishuIniNo, KishuIniName, settings::KishuPadding, "騎手ﾌｧｲﾙ"};
const IniFile chouIni{ChouIniNo, ChouIniName, settings::ChouPadding, "調教師ﾌｧｲﾙ"};

QString iniPath(const IniFile& ini) { return root::dir() + u8(ini.name); }

// The first 40 characters of the settings file, read while it is open under its number; none when
// the file cannot be read.
std::optional<QString> readField(FileTable& files, const IniFile& ini)
{
    const QString path = iniPath(ini);
    if (!files.open(ini.no, path))
        return std::nullopt;
    auto field = settings::readField(path);
    files.close(ini.no);
    return field;
}

qsizetype pathChars(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return cp932::charCount(cp932::encode(text));
}

// A character of a path that CP932 cannot hold as it stands: it would be written as "?" (or as
// another character), and the path read back would name another file.
struct Unwritable {
    QString character; // empty when every character can be written
    char32_t code = 0;
};
Unwritable firstUnwritable(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString c = text.mid(i, pair ? 2 : 1);
        if (cp932::decode(cp932::encode(c)) != c)
            return {c, pair ? QChar::surrogateToUcs4(c[0], c[1]) : char32_t(c[0].unicode())};
        i += c.size();
    }
    return {};
}

} // namespace

Form13::Form13(FileTable& files, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_files(files)
{
    setUp(this, {u"Form13"_s, u"ﾃﾞｨﾚｸﾄﾘｰ設定画面"_s, 4680, 2175, {}, {}, Grey, Grey});

    const Controls c = build(this, controls());
    Label1 = c.get<QLabel>("Label1");
    Label2 = c.get<QLabel>("Label2");
    Label3 = c.get<QLabel>("Label3");
    Text1 = c.get<QLineEdit>("Text1");
    Text2 = c.get<QLineEdit>("Text2");
    OK = c.get<QPushButton>("OK");
    CANCEL = c.get<QPushButton>("CANCEL");

    // A missing settings file shows an empty box; OK then writes it.
    Text1->setText(readField(m_files, kishuIni).value_or(QString()));
    Text2->setText(readField(m_files, chouIni).value_or(QString()));
    Text1->setCursorPosition(0);
    Text2->setCursorPosition(0);
    Text1->setFocus();

    connect(OK, &QPushButton::clicked, this, &Form13::okPressed);
    connect(CANCEL, &QPushButton::clicked, this, &QWidget::close);
}

void Form13::okPressed()
{
    const std::pair<const IniFile*, QLineEdit*> boxes[] = {{&kishuIni, Text1}, {&chouIni, Text2}};
    std::vector<std::pair<const IniFile*, QString>> changed;
    for (const auto& [ini, box] : boxes)
        if (readField(m_files, *ini) != box->text()) // unchanged: the file is left as it is
            changed.emplace_back(ini, box->text());
    // Nothing is written while either path holds a character the settings file cannot store.
    for (const auto& [ini, text] : changed) {
        const Unwritable u = firstUnwritable(text);
        if (u.character.isEmpty())
            continue;
        const QString code = QString::number(u.code, 16).toUpper().rightJustified(4, u'0');
        warn(this, u"%1のﾊﾟｽに使えない文字「%2」(U+%3)があります。書き込みませんでした"_s
                       .arg(u8(ini->what), u.character, code));
        return;
    }
    bool written = true;
    for (const auto& [ini, text] : changed) {
        // Only the first 40 characters are read back, so a longer path would be cut when a day opens.
        if (pathChars(text) > settings::PathChars)
            warn(this, u"%1のﾊﾟｽが%2文字を超えています。先頭の%2文字しか読まれません"_s
                           .arg(u8(ini->what))
                           .arg(settings::PathChars));
        if (!settings::write(iniPath(*ini), text, ini->padding)) {
            warn(this, u"%1 を書き込めませんでした"_s.arg(iniPath(*ini)));
            written = false;
        }
    }
    // A failed write keeps the window open with what was typed.
    if (written)
        close();
}

} // namespace ts::shell
