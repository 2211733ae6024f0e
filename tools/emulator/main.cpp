// tavro-emulator: a fiscal printer on pseudo-terminals, for end-to-end tests and for trying the
// library without a printer.

#include <cstdio>
#include <cstring>
#include <string>

#include "emulator.h"
#include "journal_dump_writer_gen34.h"
#include "options.h"
#include "symbol_reader_feed.h"

#ifdef TAVRO_EMULATOR_HAS_JOURNAL_DUMP
#include "journal_dump_writer.h"
#endif

namespace {

// Printed only for journal-dump --help or -h; the options under "generation 3 and 4 only" are read
// by the writer that the --generation scan below picks.
const char kJournalDumpUsage[] =
    "usage: tavro-emulator journal-dump --out FILE [options]\n"
    "Writes a saved journal dump of made-up business days (layout in docs/image-formats.md).\n"
    "  --out FILE            the dump to write (required)\n"
    "  --generation N        1 or 2 (default 2); 3 or 4: the generation-3/4 writer\n"
    "  --serial TEXT         the printer's serial number (at most 20 characters)\n"
    "  --journal N           journal number, 1..15 (default 1)\n"
    "  --date DDMMYYYY       the first business day (default 05012026)\n"
    "  --days N              business days (default 1)\n"
    "  --coupons N           coupons a day (default 6)\n"
    "  --items N             items a coupon (default 3)\n"
    "  --long-items N        items of each day's first coupon (default 40)\n"
    "  --size-mib N          as many days as make the dump this large\n"
    "generation 3 and 4 only:\n"
    "  --numbered            the dump in its numbered block form (a whole-memory download)\n"
    "  --image FILE          also the same days as the printer's whole-memory image\n"
    "  --first-number N      the first document number, 1..999999 (default 1)\n"
    "  --help                this text\n";

}  // namespace

int main(int argc, char** argv) {
    // Any --help or -h after the sub-command wins before anything else is checked, so it prints
    // the usage and exits 0 even when other arguments are wrong.
    if (argc >= 2 && std::strcmp(argv[1], "journal-dump") == 0) {
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                std::fputs(kJournalDumpUsage, stdout);
                return 0;
            }
        // Each argument is looked at together with the one after it, and i + 1 < argc keeps a
        // trailing --generation from reading past argv. Any other generation value, or none, falls
        // through to the generation-1/2 writer.
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--generation") == 0 &&
                (std::strcmp(argv[i + 1], "3") == 0 || std::strcmp(argv[i + 1], "4") == 0))
                return RunGen34JournalDumpCommand(argc - 1, argv + 1);
#ifdef TAVRO_EMULATOR_HAS_JOURNAL_DUMP
        // The sub-command sees its own argument vector: argv[0] is "journal-dump".
        return RunJournalDumpCommand(argc - 1, argv + 1);
#else
        // Exit status 2, the same as an option error, when this build has no generation-1/2
        // writer.
        std::fprintf(stderr, "tavro-emulator: journal-dump is not part of this build\n");
        return 2;
#endif
    }
    if (argc >= 2 && std::strcmp(argv[1], "symbol-reader") == 0)
        return emulator::RunSymbolReaderCommand(argc - 1, argv + 1);
    emulator::Options options;
    std::string error;
    // A parse failure prints the reason and then the whole usage text to stderr, and exits 2.
    if (!emulator::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n%s", error.c_str(), emulator::UsageText());
        return 2;
    }
    // Help is honoured only after parsing succeeds, so an invalid option next to --help still ends
    // in the error above.
    if (options.help) {
        std::fputs(emulator::UsageText(), stdout);
        return 0;
    }
    // The emulator's own result becomes the exit status.
    return emulator::RunEmulator(options);
}
