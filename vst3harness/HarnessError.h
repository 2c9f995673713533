#pragma once

#include <stdexcept>
#include <string>

namespace vst3harness
{

/** Thrown when the harness cannot do what it was asked: a bundle that will not load,
    a class the factory will not create, a call the plug-in refuses where a host
    could not carry on.
*/
class HarnessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace vst3harness
