#pragma once
// `tavro-emulator symbol-reader`: a two-dimensional symbol reader on a pseudo-terminal of its own,
// which sends the bytes of a file (its frames) to the host in chunks once the host opens the port,
// or nothing at all (an empty file: a silent reader).
//
//   tavro-emulator symbol-reader --link DIR/COMn --frames FILE [--chunk BYTES] [--pause-ms MS]
//                                [--ready-fd N]
//
// It runs until SIGTERM or SIGINT and then removes its link.

namespace emulator {

// argv[0] is "symbol-reader". 0 after a clean stop, 2 on bad arguments, 1 when the port or the
// file cannot be had.
int RunSymbolReaderCommand(int argc, char** argv);

}  // namespace emulator
