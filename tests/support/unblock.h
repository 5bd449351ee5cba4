#pragma once
// Running a call that may block opening a FIFO, so that a test reports it instead of hanging.
#include <QString>
#include <QStringList>

#include <functional>

namespace ts::fixture {

struct Unblocked {
    bool returnedByItself = false;
    QStringList warnings; // Qt's warnings and messages emitted meanwhile
};

// Runs `call` on a thread of its own. When it has not returned after ten seconds (an open of a FIFO
// for reading waits for a writer), every FIFO of `fifos` is opened for writing and closed again,
// which lets it go on.
Unblocked runUnblocked(const std::function<void()>& call, const QStringList& fifos);

} // namespace ts::fixture
