// The segmented detail-tape keeper reads its own file's header back ("<serial>.bin": the range
// layout's COO keys, the stream layout's "ZEKTA" header and end) and takes in the readings the
// printer hands over; both are outside input once on the disk or on the line. Whatever the file
// and the readings hold, each of the keeper's operations must end with 0 or 1, never a crash, a
// hang or a read outside a buffer.
//
// The first input byte chooses the operation (bits 0..2), the layout (bit 3: stream), whether
// the day is open (bit 4) and the printer's COO (bits 5..7, added to 1); the rest is the file,
// then after "\n#--\n" the reading the printer answers, handed out in parts of the size its
// first byte chooses.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "filejobs/spread_backup.h"
#include "platform/fs.h"
#include "support/temp_dir.h"
#include "unit/jobs/keeper_test_printer.h"

namespace {

constexpr const char* kSerial = "TV051500000000000202";

class FuzzPrinter : public jobs::keepertest::KeeperTestPrinter {
public:
    std::string_view reading;

    int ReadPart(const std::string&, const std::string&, const std::string&, int, int requestType,
                 uint8_t* buffer, size_t capacity, int32_t& length, int32_t& more) override {
        if (requestType == 1) at_ = 0;
        // A reading that never ends is the printer's fault, not the keeper's: it is cut.
        if (++parts_ > 10000) return 1;
        const size_t step = reading.empty() ? 1 : 1 + static_cast<uint8_t>(reading[0]) % 200;
        const size_t n = std::min({step, capacity, reading.size() - at_});
        std::copy(reading.begin() + at_, reading.begin() + at_ + n, buffer);
        at_ += n;
        length = static_cast<int32_t>(n);
        more = at_ < reading.size() ? 1 : 0;
        return 0;
    }

private:
    size_t at_ = 0;
    int parts_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static testsupport::TempDir root("tavro-fuzz-keeper");
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find("\n#--\n");
    const std::string_view file = rest.substr(0, split);
    const std::string_view reading =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 5);

    // Only the keeper's own names are in the folder: nothing of a previous input stays.
    for (const std::string& name : platform::FolderEntries(root.Path()))
        platform::RemoveFile(root.Path() + "/" + name);
    if (std::FILE* f = std::fopen((root.Path() + "/" + kSerial + ".bin").c_str(), "wb")) {
        // An empty piece of the input may have no data pointer at all, which fwrite must not get.
        if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }

    FuzzPrinter printer;
    printer.serial = kSerial;
    printer.folder = root.Path();
    printer.stream = (mode & 8) != 0;
    printer.dayOpen = (mode & 16) != 0;
    printer.coo = 1 + (mode >> 5) * 37;
    printer.reading = reading;
    jobs::SpreadBackup keeper;
    keeper.Attach(&printer, true);
    int r = 0;
    switch (mode & 7) {
        case 0:
            r = keeper.CheckAtDayOpening();
            break;
        case 1:
            r = keeper.CheckBeforeReadingX();
            break;
        case 2:
            r = keeper.SyncRangeLayout();
            break;
        case 3:
            r = keeper.SyncStreamLayout();
            break;
        case 4:
            r = keeper.AdjustStreamLayout();
            break;
        case 5:
            r = keeper.CloseDay();
            break;
        default:
            r = keeper.DeleteFile();
            break;
    }
    if (r != 0 && r != 1) std::abort();
    return 0;
}
