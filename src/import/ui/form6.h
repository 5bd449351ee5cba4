#pragma once
// "競走馬ﾌｧｲﾙ解凍": files a race-data archive ("9*.lzh") as the day's card and horse files.
#include "import/ui/unpackwindow.h"

namespace ts::unpacking {

class Form6 : public UnpackWindow {
    Q_OBJECT
public:
    explicit Form6(QWidget* owner = nullptr);
};

} // namespace ts::unpacking
