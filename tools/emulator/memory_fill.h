#pragma once
// Fills the detail-tape memory quickly for benches: coupons played through the command table as
// a host would send them, with a reduction Z now and then, until the memory holds a given size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "commands.h"
#include "printer_state.h"

namespace emulator {

// false, with the reason, when a document is open or a command is refused.
bool FillDetailTape(const CommandTable& table, PrinterState& state, int64_t epochSeconds,
                    size_t bytes, std::string* error);

}  // namespace emulator
