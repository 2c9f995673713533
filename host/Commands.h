#pragma once

#include "Command.h"
#include "CommandLine.h"

#include <string>
#include <vector>

namespace vst3host
{

/** Runs vst3-host with its arguments (without the program name) and returns the
    exit code; failures are reported on err.
*/
int runHost (const std::vector<std::string>& args, Output output);

/** The commands, each declared in its own file. */
Command makeInfoCommand();
Command makeRenderCommand();
Command makeStateCommand();
Command makeEditorCommand();
Command makeGenerateCommand();
Command makePlotCommand();

/** Fails with exitBundle unless the path is a directory holding the bundle's
    library for this platform.
*/
void checkBundle (const std::string& bundlePath);

} // namespace vst3host
