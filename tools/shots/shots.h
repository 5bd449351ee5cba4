#pragma once
// Each area registers the windows it can show; the renderer opens each one on the demo data root,
// grabs it offscreen and saves <name>.png.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ts::shell {
class WindowFlow;
}

namespace ts::shots {

// The window flow of the shot being made; its files close and its windows go once the shot is saved.
shell::WindowFlow& flow();

struct Shot {
    QString name;                   // file stem: "Form14", "Form14-race1"
    std::function<QWidget*()> make; // shows the window in the state to grab; the renderer closes it
};

std::vector<Shot>& registry();

struct Register {
    Register(const char* name, std::function<QWidget*()> make)
    {
        registry().push_back({QString::fromUtf8(name), std::move(make)});
    }
};

} // namespace ts::shots
