#pragma once
// Fixtures for conversion tests: the scratch files, and the smallest record a
// local conversion needs.
#include <string>

#include "support/scratch_files.h"
#include "tlibrary/record.h"

namespace testsupport {

// isremote false, srcpic and tarpic; nothing else.
tlibrary::ConvertParams localParams(const std::string& source, const std::string& target);

}  // namespace testsupport
