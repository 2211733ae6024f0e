// The second command set's readings, printer control and data downloads: the
// reading texts and memory images come in blocks that the host fetches by enquiry.
//
// Settings: dkr_image_bytes (size of each memory image, default 10000), dkr_block_bytes (bytes
// a block carries, default 4096), dkr_mfd_parts (1: the detail-memory image is partitioned, its
// first block ends with '8'), dkr_reading_blocks (blocks of a reading's text, default 3).

#include <algorithm>
#include <string>

#include "commands.h"

namespace emulator {
namespace {

constexpr size_t kMaxBlockBytes = 36000;

// The blocks of an answer, each ending with the '|' of its one item.
DkrResult InBlocks(const std::string& bytes, size_t blockBytes) {
    DkrResult result;
    blockBytes = std::clamp<size_t>(blockBytes, 1, kMaxBlockBytes);
    for (size_t at = 0; at < bytes.size() || at == 0; at += blockBytes) {
        std::string block = bytes.substr(at, blockBytes) + "|";
        if (at == 0)
            result.data = std::move(block);
        else
            result.laterBlocks.push_back(std::move(block));
        if (bytes.empty()) break;
    }
    return result;
}

// An image whose bytes depend on their place and the command, so that a block out of order or
// lost shows in the file.
std::string ImageBytes(size_t size, uint8_t command) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + command + i / 251) & 0xFF);
    return bytes;
}

DkrResult Image(CommandContext& context, uint8_t command) {
    const PrinterState& s = context.state;
    std::string bytes =
        ImageBytes(static_cast<size_t>(s.GetInt("dkr_image_bytes", 10000)), command);
    const size_t blockBytes = static_cast<size_t>(s.GetInt("dkr_block_bytes", 4096));
    if (command == 0x68 && !bytes.empty()) {
        // The first block's last byte tells the host whether the image comes in parts.
        const size_t last = std::min(bytes.size(), blockBytes) - 1;
        bytes[last] = s.GetInt("dkr_mfd_parts", 0) == 1 ? '8' : '0';
    }
    return InBlocks(bytes, blockBytes);
}

DkrResult ReadingText(CommandContext& context, const char* title) {
    const int64_t blocks = std::max<int64_t>(1, context.state.GetInt("dkr_reading_blocks", 3));
    DkrResult result;
    for (int64_t i = 0; i < blocks; ++i) {
        std::string text = std::string(title) + " BLOCO " + std::to_string(i + 1) + "\n|";
        if (i == 0)
            result.data = std::move(text);
        else
            result.laterBlocks.push_back(std::move(text));
    }
    return result;
}

DkrResult Accepted(CommandContext&, const DkrRequest&) { return DkrResult{}; }

}  // namespace

void RegisterDkrDataCommands(CommandTable& table) {
    table.AddDkr(0x14, "reading X",
                 [](CommandContext& c, const DkrRequest&) { return ReadingText(c, "LEITURA X"); });
    table.AddDkr(0x16, "fiscal-memory report", [](CommandContext& c, const DkrRequest&) {
        return ReadingText(c, "LEITURA DA MEMORIA FISCAL");
    });
    for (uint8_t code : {0x23, 0x64, 0x06, 0x0B, 0x19})
        table.AddDkr(code, "accepted " + DkrCodeText(code), Accepted);
    for (uint8_t code : {0x66, 0x67, 0x68, 0x69, 0x96})
        table.AddDkr(code, "image " + DkrCodeText(code),
                     [code](CommandContext& c, const DkrRequest&) { return Image(c, code); });
    table.AddDkr(0x93, "command-set version", [](CommandContext&, const DkrRequest&) {
        DkrResult result;
        result.data = "0105|DKR-ECF 01.05|";
        return result;
    });
}

}  // namespace emulator
