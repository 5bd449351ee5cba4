#pragma once
// The installer's three dialogs, built from their templates in dialog units: WAITDLG while the
// script's settings are read, SETUPDLG for the installation directory, CHANGEDLG for a disk change.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ts::installer {

struct DialogTemplate;

// A dialog laid out from its template; its controls carry their ids as object names ("301").
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    TemplateDialog(const DialogTemplate& layout, const QString& appName, QWidget* owner);
    QWidget* control(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The dialog's OK command (id 1), given by its first button and by Enter.
    virtual void okCommand() { accept(); }
    // Formats the "%s" of control `id` with `value`.
    void format(int id, const QString& value);
};

class WaitDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit WaitDialog(QWidget* owner);
};

class SetupDialog : public TemplateDialog {
    Q_OBJECT
public:
    SetupDialog(const QString& appName, const QString& directory, const QString& freeSize, QWidget* owner);
    QString directory() const { return m_directory; }

protected:
    void showEvent(QShowEvent* event) override;
    void okCommand() override;

private:
    QString m_directory;
};

class ChangeDialog : public TemplateDialog {
    Q_OBJECT
public:
    ChangeDialog(const QString& appName, const QString& label, const QString& proofPath, QWidget* owner);

protected:
    void okCommand() override;

private:
    QString m_proofPath;
};

} // namespace ts::installer
