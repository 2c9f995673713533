#pragma once

/** The VST 2 dispatcher opcodes that tests look for in what a plug-in was sent, by
    their documented numbers. The tests compare the numbers a plug-in logged, so they
    need no VST 2 header of their own.
*/
namespace vst2opcodes
{
constexpr int effOpen            = 0;
constexpr int effClose           = 1;
constexpr int effSetProgram      = 2;
constexpr int effGetProgram      = 3;
constexpr int effGetParamName    = 8;
constexpr int effSetSampleRate   = 10;
constexpr int effSetBlockSize    = 11;
constexpr int effMainsChanged    = 12;
constexpr int effEditGetRect     = 13;
constexpr int effSetChunk        = 24;
constexpr int effCanBeAutomated  = 26;
constexpr int effSetBypass       = 44;
constexpr int effGetTailSize     = 52;
constexpr int effStartProcess    = 71;
} // namespace vst2opcodes
