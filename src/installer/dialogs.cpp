/*
 * Turns constant tables of controls, texts and places into Qt widgets, scaling dialog units to
 * pixels by the metrics of the dialog's font. The base constructor creates the widgets and names
 * them by id; the derived constructors then find them by that id to put in the script's texts, so
 * tables, ids and casts have to agree. The button with id 1 and Enter outside a button both end in
 * the virtual okCommand, where one dialog stores the typed directory and another tests a file
 * before accepting.
 */
#include "dialogs.h"

#include "messages.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <span>

namespace ts::installer {

enum class Kind { Centred, Left, Edit, Button };

// Holds plain pointers, so the texts must outlive every dialog built from them; the literals used
// here do. They are read up to their terminating zero.
struct ControlTemplate {
    int id; // 0: a static text without one
    Kind kind;
    const char16_t* text;
    QRect place; // dialog units
};

struct DialogTemplate {
    const char* name;
    QRect place; // dialog units: position on the screen, size of the inner area
    const char16_t* caption;
    std::span<const ControlTemplate> controls;
};

namespace {

// Controls in template order, which is also the tab order.
constexpr ControlTemplate WaitControls[] = {
    {0, Kind::Centred, u"しばらくお待ち下さい", {0, 24, 96, 8}},
    {0, Kind::Centred, u"準備中です", {0, 8, 96, 8}},
};
// The ids tie these rows to the code: 300 and 302 have their "%s" filled by SetupDialog, and the
// text of 301 is overwritten there with the proposed directory.
constexpr ControlTemplate SetupControls[] = {
    {0, Kind::Left, u"インストールするするディレクトリィを指定して下さい", {5, 20, 222, 8}},
    {300, Kind::Left, u"%sのインストールを開始します", {5, 8, 222, 8}},
    {301, Kind::Edit, u"a:\\windows", {5, 40, 222, 12}},
    {0, Kind::Left, u"インストールを中止する場合は＜終了＞を 選択して下さい", {5, 76, 222, 8}},
    {1, Kind::Button, u"継続", {144, 92, 24, 14}},
    {2, Kind::Button, u"終了", {184, 92, 24, 14}},
    {302, Kind::Left, u"インストールには %s Ｋバイト必要です", {5, 60, 222, 8}},
};
// Array order does not decide the position: the first row sits at y 24, below 303 at y 8.
constexpr ControlTemplate ChangeControls[] = {
    {0, Kind::Centred, u"交換して下さい", {0, 24, 160, 8}},
    {303, Kind::Centred, u"ディスクを［%s］に", {0, 8, 160, 8}},
    {1, Kind::Button, u"了解", {32, 44, 32, 14}},
    {2, Kind::Button, u"中断", {96, 44, 32, 14}},
};

const DialogTemplate WaitTemplate{"WAITDLG", {126, 75, 94, 44}, u"インストール", WaitControls};
const DialogTemplate SetupTemplate{"SETUPDLG", {47, 47, 229, 110}, u"%sインストール", SetupControls};
const DialogTemplate ChangeTemplate{"CHANGEDLG", {17, 47, 160, 62}, u"%sインストール", ChangeControls};

QFont dialogFont()
{
    // The templates' fixed-pitch system font; a fixed-pitch Japanese face stands in for it.
    static const bool substituted = [] {
        // Tried in the order given when FixedSys itself is not installed; the static initializer
        // registers them once per process, before the first font is made.
        QFont::insertSubstitutions(QStringLiteral("FixedSys"), {QStringLiteral("IPAGothic"), QStringLiteral("monospace")});
        return true;
    }();
    Q_UNUSED(substituted);
    // A point size, so the pixel metrics follow the screen's resolution and the whole layout grows
    // with them.
    QFont font(QStringLiteral("FixedSys"), 14);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Dialog units from the font's average character: a quarter of its width, an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The 52 letters divided by 26 give twice the average width; adding 1 before halving
        // rounds to the nearest pixel. A total of 416 gives 16, then 17 / 2 = 8.
        m_baseX = (letters / 26 + 1) / 2;
        m_baseY = fm.height();
    }
    // Adding half the divisor rounds to nearest instead of down: with a base width of 7, 5 units
    // are 37 / 4 = 9 pixels, not 8.
    int x(int units) const { return (units * m_baseX + 2) / 4; }
    int y(int units) const { return (units * m_baseY + 4) / 8; }
    QRect rect(const QRect& units) const
    {
        return {x(units.x()), y(units.y()), x(units.width()), y(units.height())};
    }

private:
    int m_baseX = 0;
    int m_baseY = 0;
};

// Replaces the first "%s" and does not scan the inserted value, so percent signs in a script's
// text do no harm. A pattern without "%s" comes back unchanged.
QString formatted(const QString& pattern, const QString& value)
{
    QString text = pattern;
    const qsizetype at = text.indexOf(u"%s");
    return at < 0 ? text : text.replace(at, 2, value);
}

} // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& layout, const QString& appName, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QLatin1String(layout.name));
    setWindowTitle(formatted(QString::fromUtf16(layout.caption), appName));
    // Has to come before the units are measured and the children are created, as these inherit the
    // font the layout is computed from.
    setFont(dialogFont());
    const DialogUnits units(font());
    for (const ControlTemplate& c : layout.controls) {
        const QString text = QString::fromUtf16(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
        case Kind::Centred:
        case Kind::Left: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText); // the product name and disk label come from the script
            label->setAlignment((c.kind == Kind::Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            w = label;
            break;
        }
        case Kind::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setFocusPolicy(Qt::ClickFocus); // not a tab stop
            w = edit;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false); // no default button: Enter is handled below
            // The lambda runs at the click, long after construction, so the virtual call reaches
            // the derived class's okCommand.
            if (c.id == 1)
                connect(button, &QPushButton::clicked, this, [this] { okCommand(); });
            else
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
            w = button;
            break;
        }
        }
        // Texts with id 0 stay unnamed, so control() cannot find them.
        if (c.id != 0)
            w->setObjectName(QString::number(c.id));
        w->setGeometry(units.rect(c.place));
    }
    // The inner area without the window frame: with base 8 by 16, 229 by 110 units become 458 by
    // 220 pixels.
    setFixedSize(units.x(layout.place.width()), units.y(layout.place.height()));
    // Without an owner the primary screen serves; with no screen at all the origin falls back to
    // (0, 0).
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    move(origin + QPoint(units.x(layout.place.x()), units.y(layout.place.y())));
}

// Null when the template has no control with this id.
QWidget* TemplateDialog::control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Does nothing for an id that is missing or not a label. The label's current text is the pattern,
// so the first call uses up the "%s".
void TemplateDialog::format(int id, const QString& value)
{
    if (auto* label = qobject_cast<QLabel*>(control(id)))
        label->setText(formatted(label->text(), value));
}

void TemplateDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, elsewhere it gives the OK command, as the system's dialogs do.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the focused button 2 therefore cancels, rather than giving the OK command.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            okCommand();
        return;
    }
    // Leaves the other keys to QDialog, among them Escape, which rejects.
    QDialog::keyPressEvent(event);
}

WaitDialog::WaitDialog(QWidget* owner) : TemplateDialog(WaitTemplate, QString(), owner) {}

SetupDialog::SetupDialog(const QString& appName, const QString& directory, const QString& freeSize, QWidget* owner)
    : TemplateDialog(SetupTemplate, appName, owner), m_directory(directory)
{
    format(300, appName);
    format(302, freeSize);
    // The unchecked cast relies on 301 being a Kind::Edit row in SetupControls.
    static_cast<QLineEdit*>(control(301))->setText(directory);
}

void SetupDialog::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);
    // The field is no tab stop, so it gets the focus explicitly; with its text selected, typing
    // replaces the proposed directory at once.
    auto* field = static_cast<QLineEdit*>(control(301));
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void SetupDialog::okCommand()
{
    // Taken over before accept() ends exec(), since the caller reads directory() afterwards. The
    // text is not checked here, and on cancel m_directory keeps the proposed value.
    m_directory = static_cast<QLineEdit*>(control(301))->text();
    accept();
}

ChangeDialog::ChangeDialog(const QString& appName, const QString& label, const QString& proofPath, QWidget* owner)
    : TemplateDialog(ChangeTemplate, appName, owner), m_proofPath(proofPath)
{
    format(303, label);
}

void ChangeDialog::okCommand()
{
    // Being able to open the file for reading is the whole test for the right disk; a relative
    // path is taken from the current directory.
    QFile proof(m_proofPath);
    if (proof.open(QIODevice::ReadOnly)) {
        proof.close();
        accept();
        return;
    }
    // No accept() here: after the message the dialog stays open, so the user can change the disk
    // and try again or cancel.
    tell(QString::fromUtf8("ディスクが違います"), Icon::Question, this);
}

} // namespace ts::installer
