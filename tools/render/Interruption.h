#pragma once

namespace korvel::render::interruption
{

// SIGINT and SIGTERM stop a render without leaving a partial file. The first one sets a flag that
// the render loop reads between blocks, so each worker gives up its file (and removes it) and the
// tool exits as the signal asks; a second one removes the files being written at once and exits.

// Installs the handlers; once, before the first file is written.
void install();

// The signal that asked to stop, or 0.
int signalReceived() noexcept;
inline bool requested() noexcept { return signalReceived() != 0; }

// 128 + the signal's number, as a shell reports a process the signal ended.
int exitStatus() noexcept;

// Prints the line saying the run stopped, unless the handler already has.
void report() noexcept;

// Marks a file for removal on a second signal. Returns its slot, or -1 when none is free or the
// path is too long (the file is then removed only the ordinary way).
int track (const char* path) noexcept;
void untrack (int slot) noexcept;

} // namespace korvel::render::interruption
