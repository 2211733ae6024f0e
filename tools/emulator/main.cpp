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

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "journal-dump") == 0) {
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--generation") == 0 &&
                (std::strcmp(argv[i + 1], "3") == 0 || std::strcmp(argv[i + 1], "4") == 0))
                return RunGen34JournalDumpCommand(argc - 1, argv + 1);
#ifdef TAVRO_EMULATOR_HAS_JOURNAL_DUMP
        // The sub-command sees its own argument vector: argv[0] is "journal-dump".
        return RunJournalDumpCommand(argc - 1, argv + 1);
#else
        std::fprintf(stderr, "tavro-emulator: journal-dump is not part of this build\n");
        return 2;
#endif
    }
    if (argc >= 2 && std::strcmp(argv[1], "symbol-reader") == 0)
        return emulator::RunSymbolReaderCommand(argc - 1, argv + 1);
    emulator::Options options;
    std::string error;
    if (!emulator::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tavro-emulator: %s\n%s", error.c_str(), emulator::UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(emulator::UsageText(), stdout);
        return 0;
    }
    return emulator::RunEmulator(options);
}
