# Checks the machine code of a built bundle that runs on the host's audio thread:
# AdapterAudioProcessor::setParameter and processBlock, their compiler-made clones, and
# the adapter's own functions they call directly. None of it may reach thread-local
# storage through __tls_get_addr: in a loaded module the C library sets up a thread's
# block on its first use from that thread, and may allocate to do so.
#   -DBINARY=<shared object>  -DOBJDUMP=<objdump>  -DNM=<nm>

cmake_minimum_required (VERSION 3.22)

if (NOT EXISTS "${BINARY}")
    message (FATAL_ERROR "No shared object at ${BINARY}")
endif()

# Symbol names hold brackets, parentheses and stars: they are compared as plain strings.
function (isAdapterCode name resultVariable)
    string (FIND "${name}" "AdapterAudioProcessor::" member)
    string (FIND "${name}" "(anonymous namespace)::" local)
    set (${resultVariable} FALSE PARENT_SCOPE)

    if (member EQUAL 0 OR local EQUAL 0)
        set (${resultVariable} TRUE PARENT_SCOPE)
    endif()
endfunction()

execute_process (COMMAND "${NM}" --demangle --defined-only --format=just-symbols "${BINARY}"
                 OUTPUT_VARIABLE symbolTable COMMAND_ERROR_IS_FATAL ANY)
string (REPLACE ";" "\\;" symbolTable "${symbolTable}")
string (REPLACE "\n" ";" symbols "${symbolTable}")

set (entries
    "AdapterAudioProcessor::setParameter(int, float)"
    "AdapterAudioProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)")

# Each entry and its clones ("... [clone .cold]"); every entry must be there, or the
# check would pass on a bundle it cannot read.
set (pending "")

foreach (entry IN LISTS entries)
    set (found FALSE)

    foreach (symbol IN LISTS symbols)
        string (FIND "${symbol}" "${entry}" at)

        if (at EQUAL 0)
            list (APPEND pending "${symbol}")
            set (found TRUE)
        endif()
    endforeach()

    if (NOT found)
        message (FATAL_ERROR "${BINARY} has no symbol ${entry}")
    endif()
endforeach()

set (checked "")

while (pending)
    list (POP_FRONT pending function)
    list (APPEND checked "${function}")
    execute_process (COMMAND "${OBJDUMP}" --disassemble=${function} --demangle --no-show-raw-insn "${BINARY}"
                     OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)

    string (FIND "${code}" "<${function}>:" header)

    if (header LESS 0)
        message (FATAL_ERROR "objdump shows no code of ${function}")
    endif()

    if (code MATCHES "__tls_get_addr")
        message (FATAL_ERROR "${function} calls __tls_get_addr:\n${code}")
    endif()

    string (REGEX MATCHALL "(call|j[a-z]+)[ \t]+[0-9a-f]+ <[^\n]*>" calls "${code}")

    foreach (call IN LISTS calls)
        string (REGEX REPLACE "^[^<]*<(.*)>$" "\\1" callee "${call}")
        string (REGEX REPLACE "\\+0x[0-9a-f]+$" "" callee "${callee}")
        isAdapterCode ("${callee}" isOurs)

        if (isOurs AND NOT callee IN_LIST checked AND NOT callee IN_LIST pending)
            list (APPEND pending "${callee}")
        endif()
    endforeach()
endwhile()

list (LENGTH checked count)
message (STATUS "No thread-local storage in ${count} functions: ${checked}")
