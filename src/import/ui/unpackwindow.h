#pragma once
// What the race-data (Form6) and results (Form9) unpacking windows share: a list of the archives in
// "lzh", the "消去?" check box, the "解凍" run on the filing core and the status line.
#include "import/filing.h"
#include "platform/ui/filelist.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ts::unpacking {

// "System" was a narrow single-size raster font whatever size was asked for; at its nominal 13.5
// points the substitute is too wide for an archive name in the list, so the lists use 10.5.
inline constexpr double SystemPoints = 10.5;

struct WindowDesign {
    ui::WindowDesign window; // with a canvas
    std::vector<ui::Spec> controls; // Label2, File1, Check1, Command1, Command2
    import::Kind kind;
};

class UnpackWindow : public QWidget {
    Q_OBJECT
public:
    QLabel* Label2 = nullptr;
    QListWidget* File1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    // Selects the listed archive of that name; false when the list does not hold it.
    bool select(const QString& name);

protected:
    UnpackWindow(const WindowDesign& design, QWidget* owner);

private:
    // One run on the selected archive; the window takes no input until it ends.
    void unpack();

    import::Kind m_kind;
    ui::FileList m_files;
};

} // namespace ts::unpacking
