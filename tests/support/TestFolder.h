#pragma once

#include <filesystem>
#include <string>

namespace testsupport
{

/** A folder of the running test's own below the root, named after its suite and test
    ("/" of parameterised names made "_"), with the part below it if one is given:
    emptied when asked for and left after the run, to look at. Tests run beside one
    another, so none shares another's folder.
*/
std::filesystem::path freshTestFolder (const std::filesystem::path& root, const std::string& part = {});

} // namespace testsupport
