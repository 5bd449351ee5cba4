#pragma once
// The fixtures and the demo data build their records with the program's own record buffer.
#include "platform/recordbuffer.h"

namespace ts::model {
using ts::RecordBuffer;
} // namespace ts::model
