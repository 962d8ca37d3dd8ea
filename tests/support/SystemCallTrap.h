#pragma once

#include <array>
#include <string>

// Catches every system call the calling thread makes, those made inline without the C library
// included. A seccomp filter on this thread alone turns each into a SIGSYS whose handler makes
// the call in its place (from the one instruction the filter lets through) and, while a
// recording runs, notes its number first. A call through the vDSO (clock_gettime) is no system
// call and passes unseen.
namespace korvel::test
{

// Installs the trap on the calling thread for the rest of its life: empty on success, otherwise
// why it could not (only x86-64 Linux is supported).
std::string installSystemCallTrap();
bool systemCallTrapInstalled() noexcept; // on the calling thread

struct SystemCallRecord
{
    int count = 0;
    std::array<long, 32> numbers {}; // the first ones, in order
};

void beginRecordingSystemCalls() noexcept;
SystemCallRecord endRecordingSystemCalls() noexcept;

// "futex", "write"..., or "system call N" for one without a name here.
std::string systemCallName (long number);

} // namespace korvel::test
