#pragma once

#include "CommandDeclaration.h"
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
Command makeCompareCommand();

/** The library inside a VST3 bundle for this platform (Contents/MacOS/<name> on macOS,
    Contents/<architecture>-linux/<name>.so on Linux).
*/
std::string getBundleBinaryPath (const std::string& bundlePath);

/** Fails with exitBundle unless the path is a directory holding the bundle's
    library for this platform.
*/
void checkBundle (const std::string& bundlePath);

} // namespace vst3host
