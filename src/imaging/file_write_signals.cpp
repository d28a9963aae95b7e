/*
 * Makes writes past the file-size limit fail rather than raise SIGXFSZ.
 */
#include "imaging/file_write_signals.h"

#include <csignal>

namespace imaging {

void setFileWriteSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace imaging
