/*
 * Builds the ConvertParams for a local conversion from a source path and a target path.
 */
#include "support/conversion_fixtures.h"

namespace testsupport {

tlibrary::ConvertParams localParams(const std::string& source, const std::string& target) {
    return tlibrary::ConvertParams{{"isremote", false}, {"srcpic", source}, {"tarpic", target}};
}

}  // namespace testsupport
