#pragma once
// The demo data shipped with the program (the filed days, their results and a few archives waiting
// in lzh/) put into a data root, so that a new user has races to look at.
#include "datastore/newroot.h"

namespace ts::newroot {

// Copies the demo of `demoDir` (normally install::demoDir()) into the laid-out root `dir`. Only a
// root without filed days, results or archives takes it; files of an earlier, interrupted copy are
// kept. Nothing is replaced. The caller holds the root's writer lock.
Report addDemo(const QString& dir, const QString& demoDir);

} // namespace ts::newroot
