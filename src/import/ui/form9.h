#pragma once
// "成績ﾌｧｲﾙ解凍": files a results archive ("s*.lzh") as the day's results file.
#include "import/ui/unpackwindow.h"

namespace ts::unpacking {

class Form9 : public UnpackWindow {
    Q_OBJECT
public:
    explicit Form9(QWidget* owner = nullptr);
};

} // namespace ts::unpacking
