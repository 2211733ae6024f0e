// The second command set's data commands read printer replies: the data query joins items (as
// texts, or as status words for 99/2), the block commands take each block's data part and follow
// the announced blocks, the command-set version fills its slots, FF reads erased memory. Whatever
// the printer answers, every reader stays inside its buffers and every loop ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_link_helpers.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"
#include "link/printer_link.h"
#include "platform/clock.h"

namespace {

namespace cat = printerlink::catalogue;

void Run(printerlink::PrinterCommand& command, int32_t index, printerlink::DkrEcfParams& params) {
    printerlink::DkrEcfReply reply;
    command.SetGroup(cat::kDkrEcfDataGroup);
    command.SetIndex(index);
    command.SetParams(&params);
    command.SetReply(&reply);
    int r = command.ExecuteDkrEcf(0);
    // A download goes on while blocks are announced, as the operations run it (bounded here).
    for (int block = 0; r == 0 && reply.more == 'S' && block < 8; ++block) {
        if (static_cast<size_t>(reply.dataLength) > reply.data.size()) __builtin_trap();
        params.newCommand = 0;
        r = command.ExecuteDkrEcf(0);
    }
    if (reply.data.size() > printerlink::kReplyDataCapacity) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    printerlink::PortFactory ports;
    ports.usb = [&]() { return std::make_unique<FuzzInputPort>(data, size, 7); };
    printerlink::PrinterLink link(clock, nullptr, ports);
    link.SetProtocolVariant(1);
    printerlink::PortParams usb;
    usb.port = 0;
    if (link.Open(usb) != printerlink::status::kSuccess) return 0;
    printerlink::PrinterCommand command(link);
    printerlink::DkrEcfParams params;
    params.text = {"99", "02"};
    Run(command, cat::kDkrEcfDataQuery, params);
    params = {};
    params.text = {"15", "04"};
    Run(command, cat::kDkrEcfDataQuery, params);
    for (int32_t index :
         {cat::kDkrEcfFiscalMemoryImage, cat::kDkrEcfCommandSetVersion, cat::kDkrEcfBlockFF}) {
        params = {};
        params.text = {"0", "1", "2"};
        Run(command, index, params);
    }
    (void)link.Close();
    return 0;
}
