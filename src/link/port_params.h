#pragma once
// The record with which a connection is opened.

#include <cstdint>

namespace printerlink {

struct PortParams {
    int16_t port = 0;      // 0: the USB printer; 1..255: serial port COM1..COM255
    int32_t speed = 0;     // bit/s: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
    int16_t parity = 'n';  // 'n'/'N' none; 'e'/'E'/'p'/'P' even; 'o'/'O'/'i'/'I' odd
    int16_t dataBits = 8;  // 7 or 8
    int16_t stopBits = 1;  // 1 or 2
};

}  // namespace printerlink
