#pragma once

#include "CommandLine.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vst3host
{

/** Where a command writes: its report, and the progress and warnings for a person. */
struct Output
{
    std::ostream& out;
    std::ostream& err;
};

/** Runs vst3-host with its arguments (without the program name) and returns the
    exit code; failures are reported on err.
*/
int runHost (const std::vector<std::string>& args, Output output);

int runInfo (const std::vector<std::string>& args, Output output);
int runRender (const std::vector<std::string>& args, Output output);
int runState (const std::vector<std::string>& args, Output output);
int runEditor (const std::vector<std::string>& args, Output output);
int runGenerate (const std::vector<std::string>& args, Output output);
int runPlot (const std::vector<std::string>& args, Output output);

/** Fails with exitBundle unless the path is a directory holding the bundle's
    library for this platform.
*/
void checkBundle (const std::string& bundlePath);

} // namespace vst3host
