// The library's run entry points behind RunLibrary, and the message of the
// library's last stop.
#pragma once

#include <QString>

#include "app/RunController.h"

namespace vorlantic {

// The library itself.
RunLibrary& QeltaRunLibrary();
// The message of the stop that ended the entry-point call just made; empty
// when the call ran to its end.
QString LibraryStopMessage();

}  // namespace vorlantic
