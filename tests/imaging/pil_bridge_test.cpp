// The Pillow bridge hands back all that python wrote, or fails saying why:
// the comparisons with the common imaging library rest on it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/pil_bridge.h"

namespace {

std::string failureOf(const std::string& script) {
    try {
        pil_bridge::runPython(script);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

TEST(PilBridge, HandsBackAllOfALargeOutput) {
    // As large as a picture's samples in hex; a stalled machine cut such
    // output short where the reader stopped once it saw python end.
    for (int run = 0; run < 3; ++run) {
        const std::string out = pil_bridge::runPython("import sys\nsys.stdout.write('0123456789' * 2400000 + 'end')\n");
        ASSERT_EQ(out.size(), 24000003u) << run;
        EXPECT_EQ(out.compare(out.size() - 13, 13, "0123456789end"), 0) << run;
    }
}

TEST(PilBridge, OutputThatEndsBeforeTheScriptIsAnError) {
    EXPECT_NE(failureOf("import os, sys\nsys.stdout.write('part')\nsys.stdout.flush()\nos._exit(0)\n").find("ended early"),
              std::string::npos);
    EXPECT_NE(failureOf("import sys\nsys.stderr.write('no PIL')\nsys.exit(3)\n").find("exit status 3): no PIL"),
              std::string::npos);
}

}  // namespace
