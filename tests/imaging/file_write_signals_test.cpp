// The signal settings every program of ours that writes files starts with:
// under a file-size limit (ulimit -f) a write past it is an error that the
// writer reports and cleans up after, not the end of the process.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/atomic_file.h"
#include "imaging/file_write_signals.h"
#include "support/child_process.h"
#include "support/scratch_files.h"

using namespace imaging;
using testsupport::readText;
using testsupport::ScratchDir;

namespace {

TEST(FileWriteSignals, AWritePastAFileSizeLimitIsAnError) {
    ScratchDir dir;
    const std::string target = dir.path("out.bin");
    testsupport::writeText(target, "old");
    const std::string error = testsupport::runInChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_DFL);  // as a new process has it, whatever this one inherited
        setFileWriteSignals();
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
        try {
            AtomicFile file(target);
            const std::string bytes(4096, 'x');
            file.write(bytes.data(), bytes.size());
            file.commit();
            return "reported success";
        } catch (const FileWriteError& e) {
            return e.what();
        }
    });
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.bin"});
}

}  // namespace
