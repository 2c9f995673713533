/*
 * Passes the arguments, without the program's name, and the standard streams to runHost, whose
 * result becomes the exit code.
 */
#include "Host.h"

#include <iostream>

int main (int argc, char* argv[])
{
    return vst3host::runHost ({ argv + 1, argv + argc }, { std::cout, std::cerr });
}
